#pragma once
// The life of the window's document: New, Open and the load's outcome, Save and Save
// As with the save's progress, the question before changes are dropped, closing, a
// dropped file, and the file on disk, watched for another program's changes (the
// reload question) and for its going away. The controller owns the document (the
// store, the records, the property rows, the undo history) and the recent-file list;
// the window it is shown in (IDocumentWindow) shows what goes on.

#include <QObject>
#include <cstdint>
#include <memory>
#include <string>

#include "frame/DocumentLoader.h"
#include "frame/FileWatch.h"
#include "frame/RecentFileList.h"
#include "model/XMLEditorDoc.h"
#include "qt/QtUndoHistory.h"
#include "store/ListRows.h"
#include "store/TreeStore.h"

// What runs while the event loop does: a load, New's emptying of a large tree, a save.
enum class DocumentTask { Load, Clear, Save };

// What the document's life asks of the window that shows it.
class IDocumentWindow {
public:
    virtual ~IDocumentWindow() = default;
    // An edit still open in a pane is written, so that its change counts.
    virtual void CommitEdits() = 0;
    // The panes let go of everything they show of the document: its tree is replaced.
    virtual void ClearPanes() = 0;
    // A task begins: the window shows it (message: the status bar's text, or none)
    // and its progress (a share, 0 to 1, or negative when it cannot be told; then the
    // bytes read so far where they are known, else negative) until it ends. Only a
    // load can be cancelled (CancelLoad).
    virtual void BeginTask(DocumentTask task, const std::string& message) = 0;
    virtual void SetTaskProgress(double share, int64_t bytesRead = -1) = 0;
    virtual void EndTask(DocumentTask task) = 0;
    // The document's name or modified state, the commands' states, the recent files.
    virtual void UpdateTitle() = 0;
    virtual void UpdateActions() = 0;
    virtual void UpdateRecentFiles() = 0;
};

class CDocumentController : public QObject {
    Q_OBJECT
public:
    // An empty, untitled document; the window makes its panes over it.
    explicit CDocumentController(IDocumentWindow& window);
    ~CDocumentController() override;

    // Before the panes go: a load under way stops, and nothing is reported from here on.
    void DisconnectPanes();

    CTreeStore& Tree() { return m_pParts->tree; }
    const CTreeStore& Tree() const { return m_pParts->tree; }
    CXMLEditorDoc& Document() { return m_pParts->doc; }
    CListRows& Rows() { return m_rows; }
    const CListRows& Rows() const { return m_rows; }
    CQtUndoHistory& UndoHistory() { return m_history; }
    const CQtUndoHistory& UndoHistory() const { return m_history; }
    CRecentFileList& RecentFiles() { return m_recentFiles; }
    CFileWatch& FileWatch() { return m_fileWatch; }

    // --- the user's commands, each with its questions ---
    // File New: asks about changes, then empties the document (a large tree in slices).
    void New();
    // File Open: the file dialog (in the document's folder, else the last file's), the
    // question about changes, then OpenDocumentFile.
    void Open();
    // An entry of the recent-file list; a file that cannot be loaded leaves the list.
    void OpenRecentFile(int index);
    // A file dropped on the window, opened once the drop itself is over.
    void OpenDropped(const std::string& path);
    // Save (Save As when there is no path yet) and Save As: false when nothing was
    // written (nothing to save, a question answered No or Cancel, a failure).
    bool Save();
    bool SaveAs();
    // Saves to path, asking first about markup the format drops and about a file that
    // another program changed; the save shows its progress.
    bool SaveTo(const std::string& path);
    // Asks whether to save a modified document: false when the user cancelled or the
    // save failed, so the new, open or close must not go on.
    bool SaveModified();

    // --- opening and the load's outcome ---
    // Opens a file without asking first (the callers ask). A small file is loaded
    // before this returns; a larger one loads while the event loop runs (IsLoading),
    // with its progress in the window, and loadFinished tells the outcome. The file
    // loads into a second document: the one open before stays as it is (its tree, its
    // selection, its history, its modified state) until the new one is whole, and a
    // file that cannot be loaded, or a load that is cancelled, leaves it so. False
    // when the load failed at once.
    bool OpenDocumentFile(const std::string& path);
    // The document's file once more from disk, without asking (the watch asks first).
    void Reload();
    // A load or New's emptying of a large tree is under way: the document is not there yet.
    bool IsLoading() const { return m_pLoader && m_pLoader->IsLoading(); }
    // A load, an emptying or a save is under way: the commands that need the document wait.
    bool IsBusy() const { return IsLoading() || m_bSaving; }
    bool IsSaving() const { return m_bSaving; }
    // Stops a load under way (Escape, the status bar's Cancel button); what was
    // loaded is freed in slices too, then loadFinished(Cancelled). The document open
    // before is as it was.
    void CancelLoad();

    // --- closing ---
    // Whether the window may close: never while a save runs; otherwise after the
    // question about changes (none while a load runs: nothing of it is worth one).
    bool QueryClose();
    // The window has closed: the watch and a load stop, and the document is freed, or
    // left to the system when the program ends with the window (SetLeaveDocumentAtExit).
    void Close();
    // The program ends once the window has closed: closing then frees nothing of the
    // document, and the controller's end leaves it to the system (the memory of a large
    // document comes back in one go, where freeing its records one by one takes a good
    // part of a second). Kept reachable, so leak checkers see it as in use; a later
    // controller's kept document replaces it.
    void SetLeaveDocumentAtExit(bool leave) { m_bLeaveDocumentAtExit = leave; }

signals:
    // A load has ended (loaded, failed after its message, or cancelled), or New has
    // emptied the document (Cleared; a large tree after New returned).
    void loadFinished(CDocumentLoader::Outcome outcome);

private:
    void NewDocument();   // after the question
    bool NothingToSave(); // says so for an empty document
    bool SaveWithProgress(const std::string& path);
    std::string StartFolder() const; // where File Open starts
    void OnLoadEnding();
    void OnLoadFinished(CDocumentLoader::Outcome outcome);
    // The watched file: changed by another program (asks whether to reload), gone
    // (says so; the document counts as modified). While another file loads, the
    // report waits for the load's end: it is made if the document stays.
    void OnFileChangedOnDisk();
    void OnFileRemoved();
    enum class WatchReport { None, Changed, Removed };

    // The store and the document on the heap, so that at the program's end they can
    // be left to the system (SetLeaveDocumentAtExit).
    struct CDocumentParts {
        CTreeStore tree;
        CXMLEditorDoc doc{tree};
    };
    static void KeepUntilExit(std::unique_ptr<CDocumentParts> parts, std::unique_ptr<CDocumentParts> incoming);

    IDocumentWindow& m_window;
    std::unique_ptr<CDocumentParts> m_pParts;
    // What a file loads into until it is whole, then swapped with m_pParts; afterwards
    // it holds the tree swapped out until that is freed (CDocumentLoader::ReleaseIncoming).
    std::unique_ptr<CDocumentParts> m_pIncoming;
    CListRows m_rows;
    // After the document: its steps free what they keep through it.
    CQtUndoHistory m_history;
    CRecentFileList m_recentFiles;
    CFileWatch m_fileWatch;
    // Refers to the document: stopped before it goes.
    std::unique_ptr<CDocumentLoader> m_pLoader;
    DocumentTask m_loaderTask = DocumentTask::Load; // what the loader runs, Load or Clear
    bool m_bSaving = false;                         // a save runs (it lets the window paint meanwhile)
    bool m_bAskingReload = false;                   // the reload question is open
    WatchReport m_heldReport = WatchReport::None;   // made while a file loaded, for after it
    bool m_bLeaveDocumentAtExit = false;
    bool m_bClosed = false; // a close was accepted
};
