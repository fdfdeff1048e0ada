// The main window's commands: routing each to the pane or the controller that
// carries it, their enabling, the pane the commands go to (and its highlight), and
// the frame's own handlers.

#include "frame/MainFrame.h"

#include <QAction>
#include <QStatusBar>
#include <QToolBar>
#include <cstdlib>

#include "base/TextServices.h"
#include "frame/AboutDlg.h"
#include "frame/CommandTable.h"
#include "frame/ProductsDlg.h"
#include "frame/UpdateRules.h"
#include "model/PropertyRules.h"
#include "model/StringTable.h"
#include "props/XMLEditorView.h"
#include "qt/QtString.h"
#include "results/ProblemsPane.h"
#include "results/XPathPane.h"
#include "services/Clipboard.h"
#include "tree/FindDlg.h"
#include "tree/LeftView.h"

namespace {

// The selection of a pane without the focus is drawn in the inactive colours, so that
// the highlight shows which pane the commands go to. A view without the focus paints
// with the palette's Inactive group, so that group is the one set (the Active one too,
// for a pane that paints as active anyway). Where the style's inactive highlight is
// hardly the active one (the same, or a shade off, as some desktops' palettes have
// it), a pale blend of the highlight and the background is used instead.
QPalette PanePalette(const QPalette& base, bool focused)
{
    QPalette palette = base;
    if (focused)
        return palette;
    // Channels apart, summed: below this two highlights look alike.
    constexpr int kClearlyApart = 90;
    const QColor active = base.color(QPalette::Active, QPalette::Highlight);
    QColor highlight = base.color(QPalette::Inactive, QPalette::Highlight);
    QColor text = base.color(QPalette::Inactive, QPalette::HighlightedText);
    const int apart = std::abs(highlight.red() - active.red()) + std::abs(highlight.green() - active.green()) +
                      std::abs(highlight.blue() - active.blue());
    if (apart < kClearlyApart) {
        const QColor back = base.color(QPalette::Active, QPalette::Base);
        highlight = QColor((active.red() + 2 * back.red()) / 3, (active.green() + 2 * back.green()) / 3,
                           (active.blue() + 2 * back.blue()) / 3);
        text = base.color(QPalette::Active, QPalette::Text);
    }
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, highlight);
        palette.setColor(group, QPalette::HighlightedText, text);
    }
    return palette;
}

} // namespace

// --- commands: routing and enabling ----------------------------------------------------

void CMainFrame::OnCommand(int id)
{
    const CommandInfo* info = FindCommand(id);
    // The rule is evaluated once more just before the command runs: a command that it
    // disables now is dropped without a word, whatever its source.
    if (!info || !IsCommandEnabled(id))
        return;
    // An open value editor is committed first, as if it had lost the focus, so the
    // command sees the rows the user sees. Undo and Redo close it unwritten instead:
    // they go back from what was last done, and the rows are shown afresh after them.
    if (id == cmd::kEditUndo || id == cmd::kEditRedo) {
        m_pRight->CancelValueEdit();
        m_pLeft->CancelLabelEdit();
    } else
        m_pRight->CommitValueEdit();
    if (m_activePane == Pane::Tree && info->onTree)
        (m_pLeft->*info->onTree)();
    else if (m_activePane == Pane::Props && info->onProps)
        (m_pRight->*info->onProps)();
    else if (info->onFrame)
        (this->*info->onFrame)();
    ScheduleUpdate();
    emit commandExecuted(id);
}

UpdateContext CMainFrame::RuleContext() const
{
    UpdateContext context{m_tree, m_rows};
    context.remembersItem = m_pLeft && m_pLeft->RemembersItem();
    context.clipboardHasText = Clipboard().HasText();
    context.loading = IsDocumentBusy();
    context.canUndo = m_history.CanUndo();
    context.canRedo = m_history.CanRedo();
    if (m_pLeft)
        context.rememberedItem = m_pLeft->RememberedItem();
    context.xpathPaneShown = m_pXPathPane && IsBottomPaneShown(m_pXPathPane);
    context.xpathHits = m_pXPathPane ? m_pXPathPane->HitCount() : 0;
    context.problemsPaneShown = m_pProblemsPane && IsBottomPaneShown(m_pProblemsPane);
    context.problems = m_pProblemsPane ? m_pProblemsPane->ProblemCount() : 0;
    context.schemaChosen = m_pProblemsPane && m_pProblemsPane->HasChosenSchema();
    return context;
}

bool CMainFrame::IsDocumentBusy() const
{
    return m_controller.IsBusy() || (m_pXPathPane && m_pXPathPane->IsRunning()) ||
           (m_pProblemsPane && m_pProblemsPane->IsRunning());
}

bool CMainFrame::IsCommandEnabled(int id) const
{
    return ::IsCommandEnabled(id, RuleContext());
}

void CMainFrame::UpdateActions()
{
    m_updateTimer.stop();
    for (const auto& [id, action] : m_actions)
        action->setEnabled(IsCommandEnabled(id));
    for (const auto& [id, action] : m_keyActions)
        action->setEnabled(m_actions.at(id)->isEnabled());
    for (QAction* action : m_recentActions) {
        if (!action->isSeparator())
            action->setEnabled(IsCommandEnabled(action->data().toInt()));
    }
    UpdateUndoTexts();
    m_actions.at(cmd::kViewToolbar)->setChecked(!m_pToolBar->isHidden());
    m_actions.at(cmd::kViewStatusBar)->setChecked(!statusBar()->isHidden());
    m_actions.at(cmd::kViewXPathPane)->setChecked(m_pXPathPane && IsBottomPaneShown(m_pXPathPane));
    m_actions.at(cmd::kViewProblemsPane)->setChecked(m_pProblemsPane && IsBottomPaneShown(m_pProblemsPane));
    UpdateStatusPath();
}

void CMainFrame::ScheduleUpdate()
{
    // Whatever made the states change may have changed the selection's path too.
    m_bPathDirty = true;
    if (!m_updateTimer.isActive())
        m_updateTimer.start();
}

QAction* CMainFrame::GetAction(int id) const
{
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::SetActivePane(Pane pane, Qt::FocusReason reason)
{
    m_activePane = pane;
    UpdatePaneHighlight();
    QWidget* target = pane == Pane::Tree ? static_cast<QWidget*>(m_pLeft) : m_pRight;
    target->setFocus(reason);
}

void CMainFrame::OnFocusChanged(QWidget* now)
{
    // The active pane is the one that last got the focus (a click, F6, Shift+F6).
    if (!now || !m_pLeft)
        return;
    if (now == m_pLeft || m_pLeft->isAncestorOf(now))
        m_activePane = Pane::Tree;
    else if (now == m_pRight || m_pRight->isAncestorOf(now))
        m_activePane = Pane::Props;
    UpdatePaneHighlight();
}

void CMainFrame::UpdatePaneHighlight()
{
    const QPalette base = palette();
    m_pLeft->setPalette(PanePalette(base, m_activePane == Pane::Tree));
    m_pRight->setPalette(PanePalette(base, m_activePane == Pane::Props));
}

// --- frame handlers ----------------------------------------------------------------------

void CMainFrame::OnFileNew()
{
    m_controller.New();
}

void CMainFrame::OnFileOpen()
{
    m_controller.Open();
}

void CMainFrame::OnFileSave()
{
    m_controller.Save();
}

void CMainFrame::OnFileSaveAs()
{
    m_controller.SaveAs();
}

void CMainFrame::OnOpenRecentFile(int index)
{
    if (IsCommandEnabled(cmd::kFileMruFirst + index))
        m_controller.OpenRecentFile(index);
}

void CMainFrame::OnAppExit()
{
    close();
}

void CMainFrame::OnEditCut()
{
    m_pLeft->CutItem();
}

void CMainFrame::OnEditCopy()
{
    m_pLeft->CopyItem();
}

void CMainFrame::OnEditPaste()
{
    m_pLeft->PasteItem();
}

void CMainFrame::OnEditUndo()
{
    m_doc.Undo();
    UpdateTitle();
}

void CMainFrame::OnEditRedo()
{
    m_doc.Redo();
    UpdateTitle();
}

void CMainFrame::UpdateUndoTexts()
{
    // "&Undo Delete item"; plain "&Undo" when there is nothing to undo.
    const std::string undo = m_history.UndoName(), redo = m_history.RedoName();
    m_actions.at(cmd::kEditUndo)
        ->setText(ToQString(undo.empty() ? MenuTextOf(str::kMenuUndo) : text::Format(str::kMenuUndoStep, {undo})));
    m_actions.at(cmd::kEditRedo)
        ->setText(ToQString(redo.empty() ? MenuTextOf(str::kMenuRedo) : text::Format(str::kMenuRedoStep, {redo})));
}

void CMainFrame::OnDeleteProperty()
{
    m_pRight->DeleteSelectedProperties();
}

void CMainFrame::OnDeleteAllProperties()
{
    DeleteAllPropertyRows(&m_doc, m_rows);
}

void CMainFrame::OnParsePropertyString()
{
    m_pRight->ParsePropertyString();
}

void CMainFrame::OnDeleteItem()
{
    m_pLeft->DeleteSelectedItem();
}

void CMainFrame::OnInsertItem()
{
    m_pLeft->InsertNewItem();
}

void CMainFrame::OnExpandAll()
{
    m_pLeft->ExpandWholeTree();
}

void CMainFrame::OnCollapseAll()
{
    m_pLeft->CollapseWholeTree();
}

void CMainFrame::OnMoveItemUp()
{
    m_pLeft->MoveItemUp();
}

void CMainFrame::OnMoveItemDown()
{
    m_pLeft->MoveItemDown();
}

void CMainFrame::OnInsertComment()
{
    m_pLeft->InsertComment();
}

void CMainFrame::OnCommentOut()
{
    m_pLeft->OnCommentOut();
}

void CMainFrame::OnUncomment()
{
    m_pLeft->OnUncomment();
}

void CMainFrame::OnToggleComment()
{
    m_pLeft->OnToggleComment();
}

void CMainFrame::OnNextPane()
{
    SetActivePane(m_activePane == Pane::Tree ? Pane::Props : Pane::Tree, Qt::TabFocusReason);
}

void CMainFrame::OnPrevPane()
{
    // With two panes the previous one is the other one too.
    SetActivePane(m_activePane == Pane::Tree ? Pane::Props : Pane::Tree, Qt::BacktabFocusReason);
}

void CMainFrame::OnViewToolbar()
{
    m_pToolBar->setVisible(m_pToolBar->isHidden());
    UpdateActions();
}

void CMainFrame::OnViewStatusBar()
{
    statusBar()->setVisible(statusBar()->isHidden());
    UpdateActions();
}

void CMainFrame::OnFind()
{
    m_pFindDlg->show();
    m_pFindDlg->raise();
    m_pFindDlg->activateWindow();
    m_pFindDlg->FindEdit()->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::OnFindDlgFind()
{
    if (m_pXPathPane->IsRunning() || m_pProblemsPane->IsRunning())
        return; // selecting the hit would write a record the worker or the validation may read
    const CFindDlg& d = *m_pFindDlg;
    m_pLeft->FindString(d.m_strFind, d.m_nDirection, d.m_bItemNames, d.m_bItemValues, d.m_bProperties, d.m_bMatchCase,
                        d.m_bWholeWords);
}

void CMainFrame::OnAppAbout()
{
    CAboutDlg dlg(this);
    dlg.exec();
}

void CMainFrame::OnOtherProducts()
{
    CProductsDlg dlg(this);
    dlg.exec();
}

void CMainFrame::OnAddProperty()
{
    m_pRight->OnAddProperty();
}
