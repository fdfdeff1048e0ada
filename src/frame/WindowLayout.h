#pragma once
// The main window's layout as the user left it, kept in the settings profile beside
// the recent files (section "Window"): size, position and maximised state, the
// splitter, and whether the toolbar and the status bar are shown. A first start has
// nothing kept: the window gets its initial size, made to fit the screen.

#include <QByteArray>
#include <QSize>

class QMainWindow;
class QSplitter;
class QWidget;

class CWindowLayout {
public:
    static constexpr char kSection[] = "Window";

    // Restores what was kept; without it, sizes the window to initial, bounded by the
    // available area of its screen and centred there. Returns whether anything was kept.
    static bool Restore(QMainWindow& window, QSplitter& splitter, QWidget& toolBar, QWidget& statusBar, QSize initial);
    static void Save(const QMainWindow& window, const QSplitter& splitter, const QWidget& toolBar,
                     const QWidget& statusBar);
    // The initial size made to fit the available area (what Restore uses).
    static QSize FitToScreen(const QWidget& window, QSize initial);
};
