/*
 * Stacks bottom panes in one layout and lets a tab bar pick which of them is visible. A pane's
 * tab, its entry in m_panes and its flag in m_shown share one index, so a tab number from the bar
 * serves as a pane number. m_current is that index for the pane in front, or -1 with none shown.
 * Changes from code set m_current, move the bar with its signals blocked, then call ShowCurrent
 * and emit changed; a click on a tab comes in through currentChanged and ends the same way.
 */
#include "results/BottomPanes.h"

#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

CBottomPanes::CBottomPanes(QWidget* parent) : QWidget(parent)
{
    m_pTabs = new QTabBar(this);
    m_pTabs->setDocumentMode(true);
    m_pTabs->setExpanding(false);
    m_pTabs->setTabsClosable(true);
    m_pTabs->setFocusPolicy(Qt::NoFocus);
    m_pLayout = new QVBoxLayout(this);
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->setSpacing(0);
    m_pLayout->addWidget(m_pTabs);
    connect(m_pTabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index < 0 || index >= static_cast<int>(m_panes.size()) || !m_shown[index] || index == m_current)
            return;
        m_current = index;
        ShowCurrent();
        emit changed();
    });
    connect(m_pTabs, &QTabBar::tabCloseRequested, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(m_panes.size()))
            emit closeRequested(m_panes[index]);
    });
    hide();
}

int CBottomPanes::IndexOf(const QWidget* pane) const
{
    for (size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i] == pane)
            return static_cast<int>(i);
    }
    return -1;
}

void CBottomPanes::AddPane(QWidget* pane, const QString& title)
{
    pane->setParent(this);
    pane->hide();
    m_pLayout->addWidget(pane, 1);
    m_panes.push_back(pane);
    m_shown.push_back(false);
    // A first tab becomes current at once and the bar would signal it, though no pane is shown
    // yet.
    const QSignalBlocker quiet(m_pTabs);
    const int tab = m_pTabs->addTab(title);
    m_pTabs->setTabVisible(tab, false);
}

void CBottomPanes::SetShown(QWidget* pane, bool shown)
{
    const int i = IndexOf(pane);
    // Showing a pane that is shown but behind another still goes on, to bring it to the front;
    // hiding one already hidden ends here.
    if (i < 0 || (m_shown[i] == shown && (!shown || m_current == i)))
        return;
    m_shown[i] = shown;
    if (shown) {
        m_current = i;
    } else if (m_current == i) {
        // With panes 0, 1 and 2 shown and 2 in front, hiding 2 brings 0 forward, the lowest index
        // left, not its neighbour 1.
        m_current = -1;
        for (size_t j = 0; j < m_shown.size() && m_current < 0; ++j) {
            if (m_shown[j])
                m_current = static_cast<int>(j);
        }
    }
    {
        // Hiding the current tab makes the bar pick another itself; its signal must not overrule
        // the m_current settled above.
        const QSignalBlocker quiet(m_pTabs);
        m_pTabs->setTabVisible(i, shown);
        if (m_current >= 0)
            m_pTabs->setCurrentIndex(m_current);
    }
    ShowCurrent();
    emit changed();
}

bool CBottomPanes::IsShown(const QWidget* pane) const
{
    const int i = IndexOf(pane);
    return i >= 0 && m_shown[i];
}

void CBottomPanes::SetCurrent(QWidget* pane)
{
    const int i = IndexOf(pane);
    if (i < 0 || !m_shown[i] || i == m_current)
        return;
    m_current = i;
    {
        const QSignalBlocker quiet(m_pTabs);
        m_pTabs->setCurrentIndex(i);
    }
    ShowCurrent();
    emit changed();
}

QWidget* CBottomPanes::Current() const
{
    return m_current >= 0 ? m_panes[m_current] : nullptr;
}

void CBottomPanes::ShowCurrent()
{
    // The one out of sight first, so that the focus leaves it before the other shows.
    for (size_t j = 0; j < m_panes.size(); ++j) {
        if (static_cast<int>(j) != m_current)
            m_panes[j]->hide();
    }
    setVisible(m_current >= 0);
    if (m_current >= 0)
        m_panes[m_current]->show();
}

QStringList CBottomPanes::ShownNames() const
{
    QStringList names;
    for (size_t j = 0; j < m_panes.size(); ++j) {
        if (m_shown[j])
            names << m_panes[j]->objectName();
    }
    return names;
}

QString CBottomPanes::CurrentName() const
{
    return m_current >= 0 ? m_panes[m_current]->objectName() : QString();
}

// SetShown puts the pane it shows in front, so the wanted one waits for a second pass. A pane not
// in names is left as it is, and if current is not in names the last match in pane order ends in
// front.
void CBottomPanes::ShowNamed(const QStringList& names, const QString& current)
{
    for (QWidget* pane : m_panes) {
        if (names.contains(pane->objectName()) && pane->objectName() != current)
            SetShown(pane, true);
    }
    for (QWidget* pane : m_panes) {
        if (names.contains(pane->objectName()) && pane->objectName() == current)
            SetShown(pane, true);
    }
}
