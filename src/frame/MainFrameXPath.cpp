// The main window's part in the XPath pane: showing and hiding it, following its
// rows to their items, holding the panes' input back while its worker reads the
// document, Copy XPath and the status bar's path of the selection.

#include <QApplication>
#include <QEvent>
#include <QItemSelectionModel>
#include <QSplitter>
#include <algorithm>

#include "frame/MainFrame.h"
#include "props/XMLEditorView.h"
#include "qt/ListRowsModel.h"
#include "qt/QtString.h"
#include "results/XPathPane.h"
#include "services/Clipboard.h"
#include "tree/LeftView.h"
#include "widgets/ElidedLabel.h"

namespace {

// The bottom pane's height when it is first shown, and the least it gets then.
constexpr int kInitialBottomHeight = 220;
constexpr int kMinBottomHeight = 60;

} // namespace

bool CMainFrame::IsPaneInput(QObject* watched, QEvent* event) const
{
    // While the XPath pane's worker reads the document, the tree and property panes
    // take no input: a click could select an item, which writes its rows back into a
    // record, or edit one. (They stay enabled, so a quick evaluation does not flash
    // them grey.)
    if (!m_pXPathPane || !m_pXPathPane->IsRunning() || !watched->isWidgetType())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        break;
    default:
        return false;
    }
    const auto* widget = static_cast<QWidget*>(watched);
    return widget == m_pSplitter || m_pSplitter->isAncestorOf(widget);
}

// --- the XPath pane and the selection's path ---------------------------------------------

void CMainFrame::ShowXPathPane(bool shown)
{
    if (shown == !m_pXPathPane->isHidden())
        return;
    if (!shown) {
        const QWidget* focus = QApplication::focusWidget();
        const bool hadFocus = focus && m_pXPathPane->isAncestorOf(focus);
        m_pXPathPane->hide(); // a run under way stops
        if (hadFocus)
            SetActivePane(m_activePane);
    } else {
        m_pXPathPane->show();
        // A pane never shown yet (or dragged shut) gets a useful height.
        const QList<int> sizes = m_pBottomSplitter->sizes();
        if (sizes.size() == 2 && sizes[1] < kMinBottomHeight) {
            const int total = sizes[0] + sizes[1];
            const int bottom = std::min(kInitialBottomHeight, total / 2);
            m_pBottomSplitter->setSizes({total - bottom, bottom});
        }
    }
    UpdateActions();
}

void CMainFrame::OnFindXPath()
{
    // Shows the pane with the focus in its field; pressed there, hides it again.
    const QWidget* focus = QApplication::focusWidget();
    if (!m_pXPathPane->isHidden() && focus && m_pXPathPane->isAncestorOf(focus)) {
        ShowXPathPane(false);
        return;
    }
    ShowXPathPane(true);
    m_pXPathPane->FocusExpression();
}

void CMainFrame::OnViewXPathPane()
{
    const bool show = m_pXPathPane->isHidden();
    ShowXPathPane(show);
    if (show)
        m_pXPathPane->FocusExpression();
}

void CMainFrame::OnNextHit()
{
    m_pXPathPane->Step(1);
}

void CMainFrame::OnPreviousHit()
{
    m_pXPathPane->Step(-1);
}

std::string CMainFrame::SelectionPath(bool fillTable)
{
    const int row = m_rows.GetNextSelected();
    return m_xpath.PathOf(m_tree.GetSelectedItem(), row >= 0 ? m_rows.GetItemText(row, 0) : std::string(), fillTable);
}

void CMainFrame::OnCopyXPath()
{
    const std::string path = SelectionPath(true);
    if (!path.empty())
        Clipboard().SetText(path);
}

void CMainFrame::OnXPathFollowed(const ResultTarget& target)
{
    // A row whose item has gone since the list was made leads nowhere.
    if (!m_tree.IsValid(target.item) || m_tree.IsDetached(target.item)) {
        QApplication::beep();
        return;
    }
    m_pLeft->SelectAndReveal(target.item);
    // For an attribute, its row in the property pane; for anything else no row.
    m_rows.ClearSelection();
    if (target.property.empty())
        return;
    for (int row = 0; row < m_rows.GetItemCount(); ++row) {
        if (m_rows.GetItemText(row, 0) == target.property) {
            m_rows.SetSelected(row, true);
            const QModelIndex index = m_pRight->Model()->index(row, 0);
            m_pRight->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            m_pRight->scrollTo(index);
            return;
        }
    }
}

void CMainFrame::OnDocumentChanged()
{
    m_pXPathPane->OnDocumentChanged();
    ScheduleUpdate();
}

void CMainFrame::UpdateStatusPath()
{
    // Not while the document is not there or a worker reads it; afterwards.
    if (!m_bPathDirty || IsDocumentBusy())
        return;
    m_bPathDirty = false;
    m_pPathPane->SetFullText(ToQString(SelectionPath()));
}
