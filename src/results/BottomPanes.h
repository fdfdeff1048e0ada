#pragma once
// The window's bottom: the bottom panes as the tabs of one bar, each shown or hidden
// on its own (the window's commands, or its tab's close button), the one in front on
// the screen. Tabs rather than panes one above the other: each list keeps the whole
// height and width of the bottom, which its long paths and messages need, and the
// tab says which list the keys step through. A pane that is not shown, or whose tab
// is behind another's, is hidden, so it knows it is out of sight; with no pane shown
// the bar goes too.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

class QTabBar;
class QVBoxLayout;

class CBottomPanes : public QWidget {
    Q_OBJECT
public:
    explicit CBottomPanes(QWidget* parent = nullptr);

    // A pane (its object name names it in the profile) and its tab's text; not shown.
    void AddPane(QWidget* pane, const QString& title);
    // Shown: its tab appears, in front. Hidden: the tab goes; the first other shown
    // pane comes to the front.
    void SetShown(QWidget* pane, bool shown);
    bool IsShown(const QWidget* pane) const;
    // A shown pane's tab to the front.
    void SetCurrent(QWidget* pane);
    // The pane in front; null when none is shown.
    QWidget* Current() const;
    // What the profile keeps: the names of the panes shown, and of the one in front.
    QStringList ShownNames() const;
    QString CurrentName() const;
    void ShowNamed(const QStringList& names, const QString& current);
    QTabBar* TabBar() const { return m_pTabs; }

signals:
    // The user closed a pane's tab: the window hides it.
    void closeRequested(QWidget* pane);
    // A pane was shown or hidden, or another one came to the front.
    void changed();

private:
    int IndexOf(const QWidget* pane) const;
    void ShowCurrent();

    QTabBar* m_pTabs;
    QVBoxLayout* m_pLayout;
    std::vector<QWidget*> m_panes;
    std::vector<bool> m_shown;
    int m_current = -1;
};
