#pragma once
// The main window: toolbar, status bar (with the selection's path and the problems'
// count), the splitter with the tree pane on the left and the property pane on the
// right, the bottom panes (XPath, Problems) as tabs along the bottom, and the hidden
// Find dialog. It routes every command along the active
// pane and then itself, and enables the commands by one set of rules. The document
// and its life (new, open, save, close, the file on disk) are the document
// controller's (frame/DocumentController.h); the window shows them. The panes never
// call each other: the frame hands each what it needs.

#include <QMainWindow>
#include <QTimer>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frame/DocumentController.h"
#include "results/XPathContext.h"

class CBottomPanes;
class CElidedLabel;
class CFindDlg;
class CProblemsPane;
class CTreeChangeWatch;
class CXPathPane;
struct ResultTarget;
class CLeftView;
class CLoadProgress;
class CMenuStyle;
class CXMLEditorView;
struct UpdateContext;
class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;

class CMainFrame : public QMainWindow, private IDocumentWindow {
    Q_OBJECT
public:
    enum class Pane { Tree, Props };
    static constexpr int kInitialTreeWidth = 400;
    // The first window's size, before the layout is kept; made to fit the screen.
    static constexpr int kInitialWidth = 1000;
    static constexpr int kInitialHeight = 700;

    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    CLeftView* GetLeftPane() const { return m_pLeft; }
    CXMLEditorView* GetRightPane() const { return m_pRight; }
    CFindDlg* GetFindDialog() const { return m_pFindDlg; }
    QSplitter* GetSplitter() const { return m_pSplitter; }
    // Between the two panes above and the bottom panes.
    QSplitter* GetBottomSplitter() const { return m_pBottomSplitter; }
    // The bottom panes' tabs, and the panes.
    CBottomPanes* GetBottomPanes() const { return m_pBottomPanes; }
    CXPathPane* GetXPathPane() const { return m_pXPathPane; }
    CProblemsPane* GetProblemsPane() const { return m_pProblemsPane; }
    // The status bar's count of the problems (or "The document is valid.").
    QLabel* GetProblemCount() const { return m_pProblemCount; }
    // The status bar's path of the selection.
    CElidedLabel* GetPathPane() const { return m_pPathPane; }
    CXPathContext& GetXPath() { return m_xpath; }
    QToolBar* GetToolBar() const { return m_pToolBar; }
    CLoadProgress* GetLoadProgress() const { return m_pLoadProgress; }

    // --- the document, its life in the controller ---
    CDocumentController& GetDocumentController() { return m_controller; }
    CXMLEditorDoc& GetDocument() { return m_controller.Document(); }
    CTreeStore& GetTree() { return m_controller.Tree(); }
    CListRows& GetRows() { return m_controller.Rows(); }
    CRecentFileList& GetRecentFiles() { return m_controller.RecentFiles(); }
    CQtUndoHistory& GetUndoHistory() { return m_controller.UndoHistory(); }
    CFileWatch* GetFileWatch() { return &m_controller.FileWatch(); }
    // Opens a file without asking first; documentLoaded tells the outcome
    // (CDocumentController::OpenDocumentFile).
    bool OpenDocumentFile(const std::string& path) { return m_controller.OpenDocumentFile(path); }
    // Save (Save As without a path yet), and saving to path with the save's questions
    // and progress (CDocumentController::Save, SaveTo).
    bool DoFileSave() { return m_controller.Save(); }
    bool DoSave(const std::string& path) { return m_controller.SaveTo(path); }
    // A load or New's emptying of a large tree is under way: the document is not there yet.
    bool IsLoading() const { return m_controller.IsLoading(); }
    // Stops a load under way (Escape, the status bar's Cancel button); what was
    // loaded is freed in slices too, then documentLoaded(false).
    void CancelLoad() { m_controller.CancelLoad(); }
    // Closing frees nothing of the document: the program ends with the window
    // (CDocumentController::SetLeaveDocumentAtExit).
    void SetLeaveDocumentAtExit(bool leave) { m_controller.SetLeaveDocumentAtExit(leave); }

    // --- commands ---
    // Runs a command from the main menu, the toolbar or a key: dropped silently when its
    // rule disables it; otherwise served by the active pane's handler, else the frame's.
    void OnCommand(int id);
    bool IsCommandEnabled(int id) const;
    // Sets every action's enabled (and checked) state from the rules.
    void UpdateActions() override;
    QAction* GetAction(int id) const;
    const std::vector<QMenu*>& GetMenus() const { return m_menus; }
    Pane GetActivePane() const { return m_activePane; }
    // Gives the pane the focus; entering the property list by F6 or Shift+F6 (a Tab or
    // Backtab reason) selects its current row.
    void SetActivePane(Pane pane, Qt::FocusReason reason = Qt::OtherFocusReason);

    // Frame handlers (the command table points at them).
    void OnFileNew();
    void OnFileOpen();
    void OnFileSave();
    void OnFileSaveAs();
    void OnAppExit();
    void OnEditCut();
    void OnEditCopy();
    void OnEditPaste();
    void OnEditUndo();
    void OnEditRedo();
    void OnFind();
    void OnAddProperty();
    void OnDeleteProperty();
    void OnDeleteAllProperties();
    void OnParsePropertyString();
    void OnDeleteItem();
    void OnInsertItem();
    void OnExpandAll();
    void OnCollapseAll();
    void OnMoveItemUp();
    void OnMoveItemDown();
    void OnInsertComment();
    void OnCommentOut();
    void OnUncomment();
    void OnToggleComment();
    void OnNextPane();
    void OnPrevPane();
    void OnViewToolbar();
    void OnViewStatusBar();
    void OnOpenRecentFile(int index);
    void OnFindDlgFind(); // the Find dialog's Find button
    void OnFindXPath();
    void OnCopyXPath();
    void OnNextHit();
    void OnPreviousHit();
    void OnViewXPathPane();
    void OnValidate();
    void OnChooseSchema();
    void OnUseDocumentSchema();
    void OnNextProblem();
    void OnPreviousProblem();
    void OnViewProblemsPane();
    // The short path of the selected item (ending in /@name with a property row
    // selected), with the XPath pane's prefixes: what Copy XPath copies (fillTable:
    // the prefixes learnt from the document first, whatever its size).
    std::string SelectionPath(bool fillTable = false);
    void OnAppAbout();
    void OnOtherProducts();

    // The owner-drawn look of the main menu's popups (and of no other menu).
    CMenuStyle* GetMenuStyle() const { return m_pMenuStyle; }

signals:
    // A command passed its rule and was run by a handler along the route.
    void commandExecuted(int id);
    // A load has ended: loaded, failed (after its message) or cancelled.
    void documentLoaded(bool loaded);
    // New has emptied the document (a large tree in slices, after NewDocument returned).
    void documentCleared();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreatePanes();
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void ScheduleUpdate();
    void OnFocusChanged(QWidget* now);
    void UpdateLockIndicators(const QKeyEvent* event);
    void UpdatePaneHighlight();
    void UpdateUndoTexts();
    void OnLoadFinished(CDocumentLoader::Outcome outcome);
    UpdateContext RuleContext() const;
    // The document may be read by a worker or a validation now: nothing may change it.
    bool IsDocumentBusy() const;
    // A bottom pane shown (its tab in front) or hidden.
    void ShowBottomPane(QWidget* pane, bool shown);
    bool IsBottomPaneShown(const QWidget* pane) const;
    void ConnectProblemsPane();
    // A row of a bottom pane was followed: its item selected and revealed.
    void OnResultFollowed(const ResultTarget& target);
    // The status bar's Cancel button or Escape: a validation under way, else a load.
    void OnCancelRequested();
    void UpdateProblemCount();
    void OnDocumentChanged();
    void UpdateStatusPath();
    bool IsPaneInput(QObject* watched, QEvent* event) const;

    // What the document's life shows in the window (IDocumentWindow).
    void CommitEdits() override;
    void ClearPanes() override;
    void BeginTask(DocumentTask task, const std::string& message) override;
    void SetTaskProgress(double share, int64_t bytesRead) override;
    void EndTask(DocumentTask task) override;
    void UpdateTitle() override;
    void UpdateRecentFiles() override; // the File menu's entries

    // Declared first, destroyed last: the panes hold references to its document.
    CDocumentController m_controller;
    CTreeStore& m_tree;
    CListRows& m_rows;
    CXMLEditorDoc& m_doc;
    CQtUndoHistory& m_history;
    // The XPath engine's view of the document: the pane's, the status bar's path's.
    CXPathContext m_xpath;
    std::unique_ptr<CTreeChangeWatch> m_pChangeWatch;

    QSplitter* m_pBottomSplitter = nullptr;
    QSplitter* m_pSplitter = nullptr;
    CLeftView* m_pLeft = nullptr;
    CXMLEditorView* m_pRight = nullptr;
    CBottomPanes* m_pBottomPanes = nullptr;
    CXPathPane* m_pXPathPane = nullptr;
    CProblemsPane* m_pProblemsPane = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QLabel* m_pMessagePane = nullptr;
    CElidedLabel* m_pPathPane = nullptr;
    QLabel* m_pProblemCount = nullptr;
    QLabel* m_pIndicatorCaps = nullptr;
    QLabel* m_pIndicatorNum = nullptr;
    QLabel* m_pIndicatorScroll = nullptr;
    CLoadProgress* m_pLoadProgress = nullptr;
    CFindDlg* m_pFindDlg = nullptr;

    std::map<int, QAction*> m_actions;                  // one per command, in menus and the toolbar
    std::vector<std::pair<int, QAction*>> m_keyActions; // keys a menu item does not show
    std::vector<QMenu*> m_menus;
    CMenuStyle* m_pMenuStyle = nullptr;
    QMenu* m_pFileMenu = nullptr;
    std::vector<QAction*> m_recentActions; // the entries and their separator
    QTimer m_updateTimer;
    Pane m_activePane = Pane::Tree;
    bool m_bPathDirty = true; // the status bar's path is to be made again
};
