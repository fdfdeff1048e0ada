#pragma once
// The main window: toolbar, status bar, the splitter with the tree pane on the left
// and the property pane on the right, and the hidden Find dialog. It owns the
// document with its tree store and property rows, carries the document's life
// (new, open, save, close), routes every command along the active pane and then
// itself, and enables the commands by one set of rules.

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frame/DocumentLoader.h"
#include "frame/RecentFileList.h"
#include "model/XMLEditorDoc.h"
#include "qt/QtUndoHistory.h"
#include "store/ListRows.h"
#include "store/TreeStore.h"

class CFileWatch;
class CFindDlg;
class CMenuStyle;
class CLeftView;
class CLoadProgress;
class CXMLEditorView;
class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;

class CMainFrame : public QMainWindow {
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
    QToolBar* GetToolBar() const { return m_pToolBar; }
    CXMLEditorDoc& GetDocument() { return m_doc; }
    CTreeStore& GetTree() { return m_tree; }
    CListRows& GetRows() { return m_rows; }
    CRecentFileList& GetRecentFiles() { return m_recentFiles; }
    CQtUndoHistory& GetUndoHistory() { return m_history; }
    CFileWatch* GetFileWatch() const { return m_pFileWatch; }

    // --- document lifecycle ---
    // Opens a file without asking first (the callers ask). A small file is loaded
    // before this returns; a larger one loads while the event loop runs (IsLoading),
    // with the progress in the status bar, and documentLoaded tells the outcome. A
    // file that cannot be loaded, or a load that is cancelled, leaves an empty,
    // untitled document; false when that is known at once.
    bool OpenDocumentFile(const std::string& path);
    // The program ends once this window has closed: closing then frees nothing of the
    // document, and the frame's end leaves it to the system (the memory of a large
    // document comes back in one go, where freeing its records one by one takes a good
    // part of a second). Kept reachable, so leak checkers see it as in use; a later
    // frame's kept document replaces it.
    void SetLeaveDocumentAtExit(bool leave) { m_bLeaveDocumentAtExit = leave; }
    // A load or New's emptying of a large tree is under way: the document is not there yet.
    bool IsLoading() const { return m_pLoader && m_pLoader->IsLoading(); }
    // Stops a load under way (Escape, the status bar's Cancel button); what was
    // loaded is freed in slices too, then documentLoaded(false).
    void CancelLoad();
    CLoadProgress* GetLoadProgress() const { return m_pLoadProgress; }
    // Asks whether to save a modified document: false when the user cancelled or the
    // save failed, so the new, open or close must not go on.
    bool SaveModified();
    bool DoFileSave();   // Save; Save As when there is no path yet
    bool DoFileSaveAs(); // asks for the path
    bool DoSave(const std::string& path);

    // --- commands ---
    // Runs a command from the main menu, the toolbar or a key: dropped silently when its
    // rule disables it; otherwise served by the active pane's handler, else the frame's.
    void OnCommand(int id);
    bool IsCommandEnabled(int id) const;
    // Sets every action's enabled (and checked) state from the rules.
    void UpdateActions();
    QAction* GetAction(int id) const;
    const std::vector<QMenu*>& GetMenus() const { return m_menus; }
    Pane GetActivePane() const { return m_activePane; }
    void SetActivePane(Pane pane);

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
    void OnNextPane();
    void OnPrevPane();
    void OnViewToolbar();
    void OnViewStatusBar();
    void OnOpenRecentFile(int index);
    void OnFindDlgFind(); // the Find dialog's Find button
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
    void RebuildRecentFileMenu();
    void UpdateTitle();
    void ScheduleUpdate();
    void OnFocusChanged(QWidget* now);
    void UpdateLockIndicators(const QKeyEvent* event);
    void NewDocument(); // after the question
    void UpdatePaneHighlight();
    std::string StartFolder() const; // where File Open starts
    bool NothingToSave();            // says so for an empty document
    bool SaveWithProgress(const std::string& path);
    void OnLoadEnding();
    void OnLoadFinished(CDocumentLoader::Outcome outcome);
    void UpdateUndoTexts();
    // The watched file: changed by another program (asks whether to reload), gone
    // (says so; the document counts as modified).
    void OnFileChangedOnDisk();
    void OnFileRemoved();

    // The store and the document on the heap, so that at the program's end they can
    // be left to the system (SetLeaveDocumentAtExit).
    struct CDocumentParts {
        CTreeStore tree;
        CXMLEditorDoc doc{tree};
    };
    static void KeepUntilExit(std::unique_ptr<CDocumentParts> parts);

    // Declared first, destroyed last: the panes hold references to them.
    std::unique_ptr<CDocumentParts> m_pParts;
    CTreeStore& m_tree;
    CListRows m_rows;
    CXMLEditorDoc& m_doc;
    // After the document: its steps free what they keep through it.
    CQtUndoHistory m_history;
    CRecentFileList m_recentFiles;
    // Refers to the document and the tree pane's tracker: stopped before they go.
    std::unique_ptr<CDocumentLoader> m_pLoader;

    QSplitter* m_pSplitter = nullptr;
    CLeftView* m_pLeft = nullptr;
    CXMLEditorView* m_pRight = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QLabel* m_pMessagePane = nullptr;
    QLabel* m_pIndicatorCaps = nullptr;
    QLabel* m_pIndicatorNum = nullptr;
    QLabel* m_pIndicatorScroll = nullptr;
    CLoadProgress* m_pLoadProgress = nullptr;
    CFindDlg* m_pFindDlg = nullptr;
    CFileWatch* m_pFileWatch = nullptr;
    bool m_bAskingReload = false; // the reload question is open

    std::map<int, QAction*> m_actions;                  // one per command, in menus and the toolbar
    std::vector<std::pair<int, QAction*>> m_keyActions; // keys a menu item does not show
    std::vector<QMenu*> m_menus;
    CMenuStyle* m_pMenuStyle = nullptr;
    QMenu* m_pFileMenu = nullptr;
    std::vector<QAction*> m_recentActions; // the entries and their separator
    QTimer m_updateTimer;
    Pane m_activePane = Pane::Tree;
    bool m_bSaving = false; // a save runs (it lets the window paint meanwhile)
    bool m_bLeaveDocumentAtExit = false;
    bool m_bClosed = false; // a close was accepted
};
