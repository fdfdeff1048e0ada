#pragma once
// The main window's layout as the user left it, kept in the settings profile beside
// the recent files (section "Window"): size, position and maximised state, the
// splitters (between the two panes, and above the bottom panes), whether the toolbar
// and the status bar are shown, and which bottom panes are, and which one in front. A
// first start has nothing kept: the window gets its initial size, made to fit the
// screen, and no bottom pane.

#include <QByteArray>
#include <QSize>

class CBottomPanes;
class QMainWindow;
class QSplitter;
class QWidget;

class CWindowLayout {
public:
    static constexpr char kSection[] = "Window";
    // The bottom panes' names (their object names), as the profile keeps them.
    static constexpr char kXPathPaneName[] = "XPath";
    static constexpr char kProblemsPaneName[] = "Problems";

    // What the layout keeps of the window.
    struct Parts {
        QSplitter& splitter; // between the tree pane and the property pane
        QSplitter& bottom;   // between the panes and the bottom panes
        QWidget& toolBar;
        QWidget& statusBar;
        CBottomPanes& bottomPanes;
    };

    // Restores what was kept; without it, sizes the window to initial, bounded by the
    // available area of its screen and centred there. Returns whether anything was kept.
    static bool Restore(QMainWindow& window, const Parts& parts, QSize initial);
    static void Save(const QMainWindow& window, const Parts& parts);
    // The initial size made to fit the available area (what Restore uses).
    static QSize FitToScreen(const QWidget& window, QSize initial);
};
