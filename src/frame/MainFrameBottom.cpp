// The main window's part in the bottom panes: showing and hiding them, following
// their rows to their items, holding the panes' input back while the XPath pane's
// worker or a validation reads the document; the XPath pane's commands, Copy XPath
// and the status bar's path of the selection; validation, the choice of schema, the
// Problems pane's commands and the status bar's count.

#include <QApplication>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSplitter>
#include <algorithm>

#include "frame/CommandTable.h"
#include "frame/LoadProgress.h"
#include "frame/MainFrame.h"
#include "model/StringTable.h"
#include "props/XMLEditorView.h"
#include "qt/ListRowsModel.h"
#include "qt/QtString.h"
#include "results/BottomPanes.h"
#include "results/ProblemsPane.h"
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
    // While the XPath pane's worker or a validation reads the document, the tree and
    // property panes take no input: a click could select an item, which writes its rows
    // back into a record, or edit one. (They stay enabled, so a quick run does not
    // flash them grey.) During a validation the XPath pane takes none either: an
    // evaluation would read the document beside it.
    if (!m_pXPathPane || !watched->isWidgetType())
        return false;
    const bool validating = m_pProblemsPane && m_pProblemsPane->IsRunning();
    if (!m_pXPathPane->IsRunning() && !validating)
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
    if (widget == m_pSplitter || m_pSplitter->isAncestorOf(widget))
        return true;
    return validating && (widget == m_pXPathPane || m_pXPathPane->isAncestorOf(widget));
}

// --- the bottom panes --------------------------------------------------------------------

bool CMainFrame::IsBottomPaneShown(const QWidget* pane) const
{
    return m_pBottomPanes && m_pBottomPanes->IsShown(pane);
}

void CMainFrame::ShowBottomPane(QWidget* pane, bool shown)
{
    if (shown == IsBottomPaneShown(pane) && (!shown || m_pBottomPanes->Current() == pane))
        return;
    if (!shown) {
        const QWidget* focus = QApplication::focusWidget();
        const bool hadFocus = focus && pane->isAncestorOf(focus);
        m_pBottomPanes->SetShown(pane, false); // an XPath evaluation under way stops
        if (hadFocus)
            SetActivePane(m_activePane);
    } else {
        m_pBottomPanes->SetShown(pane, true);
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

void CMainFrame::OnResultFollowed(const ResultTarget& target)
{
    // Not while the document is read (the other pane's run): the selection writes rows
    // back into a record. A row whose item has gone since the list was made leads nowhere.
    if (IsDocumentBusy() || !m_tree.IsValid(target.item) || m_tree.IsDetached(target.item)) {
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
    m_pProblemsPane->OnDocumentChanged();
    ScheduleUpdate();
}

// --- the XPath pane and the selection's path ---------------------------------------------

void CMainFrame::OnFindXPath()
{
    // Shows the pane with the focus in its field; pressed there, hides it again.
    const QWidget* focus = QApplication::focusWidget();
    if (!m_pXPathPane->isHidden() && focus && m_pXPathPane->isAncestorOf(focus)) {
        ShowBottomPane(m_pXPathPane, false);
        return;
    }
    ShowBottomPane(m_pXPathPane, true);
    m_pXPathPane->FocusExpression();
}

void CMainFrame::OnViewXPathPane()
{
    const bool show = !IsBottomPaneShown(m_pXPathPane);
    ShowBottomPane(m_pXPathPane, show);
    if (show)
        m_pXPathPane->FocusExpression();
}

void CMainFrame::OnNextHit()
{
    m_pBottomPanes->SetCurrent(m_pXPathPane);
    m_pXPathPane->Step(1);
}

void CMainFrame::OnPreviousHit()
{
    m_pBottomPanes->SetCurrent(m_pXPathPane);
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

void CMainFrame::UpdateStatusPath()
{
    // Not while the document is not there or a worker reads it; afterwards.
    if (!m_bPathDirty || IsDocumentBusy())
        return;
    m_bPathDirty = false;
    m_pPathPane->SetFullText(ToQString(SelectionPath()));
}

// --- validation and the Problems pane ------------------------------------------------------

void CMainFrame::ConnectProblemsPane()
{
    m_pProblemsPane->SetDocumentPath([this] { return m_doc.GetPathName(); });
    connect(m_pProblemsPane, &CProblemsPane::followed, this, &CMainFrame::OnResultFollowed);
    // A validation shows its progress in the status bar, where Cancel (and Escape) stop
    // it; the commands wait meanwhile, visibly so once it has run for half a second.
    connect(m_pProblemsPane, &CProblemsPane::runningChanged, this, [this](bool running) {
        if (running) {
            m_pLoadProgress->Begin(true, ToQString(str::kCancelValidationTip));
            return;
        }
        m_pLoadProgress->End();
        UpdateActions();
    });
    connect(m_pProblemsPane, &CProblemsPane::runSlow, this, &CMainFrame::UpdateActions);
    connect(m_pProblemsPane, &CProblemsPane::progress, this,
            [this](double share) { m_pLoadProgress->SetProgress(share); });
    connect(m_pProblemsPane, &CProblemsPane::outcomeChanged, this, [this] {
        UpdateProblemCount();
        ScheduleUpdate();
    });
    // Its buttons are the commands, under their rules.
    connect(m_pProblemsPane, &CProblemsPane::validateRequested, this, [this] { OnCommand(cmd::kValidate); });
    connect(m_pProblemsPane, &CProblemsPane::chooseSchemaRequested, this, [this] { OnCommand(cmd::kChooseSchema); });
    connect(m_pProblemsPane, &CProblemsPane::documentSchemaRequested, this,
            [this] { OnCommand(cmd::kUseDocumentSchema); });
}

void CMainFrame::OnValidate()
{
    ShowBottomPane(m_pProblemsPane, true);
    m_pProblemsPane->Validate();
}

void CMainFrame::OnChooseSchema()
{
    ShowBottomPane(m_pProblemsPane, true);
    m_pProblemsPane->ChooseSchema();
}

void CMainFrame::OnUseDocumentSchema()
{
    ShowBottomPane(m_pProblemsPane, true);
    m_pProblemsPane->UseDocumentSchema();
}

void CMainFrame::OnNextProblem()
{
    m_pBottomPanes->SetCurrent(m_pProblemsPane);
    m_pProblemsPane->Step(1);
}

void CMainFrame::OnPreviousProblem()
{
    m_pBottomPanes->SetCurrent(m_pProblemsPane);
    m_pProblemsPane->Step(-1);
}

void CMainFrame::OnViewProblemsPane()
{
    ShowBottomPane(m_pProblemsPane, !IsBottomPaneShown(m_pProblemsPane));
}

void CMainFrame::OnCancelRequested()
{
    if (m_pProblemsPane->IsRunning())
        m_pProblemsPane->Cancel();
    else
        CancelLoad();
}

void CMainFrame::UpdateProblemCount()
{
    const QString text = m_pProblemsPane->StatusText();
    m_pProblemCount->setText(text);
    m_pProblemCount->setVisible(!text.isEmpty());
}
