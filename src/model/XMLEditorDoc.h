#pragma once
// The document: no data of its own. It fills the tree store from a file, saves
// the store as indented XML, keeps the path and records the edits for undo.

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/DroppedMarkupText.h"
#include "model/ProgressSink.h"
#include "model/PropertyMap.h"
#include "store/TreeStore.h"
#include "xml/XmlParser.h"

class CUndoStep;
class CXMLItem;
class IByteSink;
class IUndoHistory;

// Images of the tree pane's list: an element's two, then one for each other kind.
enum TreeImage {
    kImageElementOpen = 0,
    kImageElementClosed = 1,
    kImageText = 2,
    kImageCdata = 3,
    kImageComment = 4,
    kImageProcessingInstruction = 5,
    kImageDoctype = 6,
};

// How the property pane shows an element's rows: the element, the rows' names in their
// order where it is not the record's byte order (empty: that order), and the rows
// selected. An undo step keeps the rows as they were before its command and after it.
struct CRowsShown {
    TreeItem item;
    std::vector<std::string> order;
    std::vector<int> selected;
};

// What the document asks of the panes. Without panes (the command line) nothing is asked.
class IDocumentPanes {
public:
    virtual ~IDocumentPanes() = default;
    // Writes the property pane's rows back into the item's record (before a save).
    virtual void StoreItemProperties(TreeItem item) = 0;
    // The item's record is being freed: forget any copy or cut remembered of it.
    virtual void ForgetRememberedItem(TreeItem item) = 0;
    // The rows as the pane shows them now.
    virtual CRowsShown RowsShown() const { return {}; }
    // Around an undo or redo: the rows are written back first and then held (the
    // replayed edits may change any record), and shown afresh for the selected item
    // at the end, which the tree pane then reveals; as rows says, where they are the
    // selected item's.
    virtual void BeginReplay() {}
    virtual void EndReplay(const CRowsShown& /*rows*/) {}
};

class CXMLEditorDoc {
public:
    explicit CXMLEditorDoc(CTreeStore& tree);
    ~CXMLEditorDoc();
    CXMLEditorDoc(const CXMLEditorDoc&) = delete;
    CXMLEditorDoc& operator=(const CXMLEditorDoc&) = delete;

    CTreeStore& Tree() { return m_tree; }
    void SetPanes(IDocumentPanes* panes) { m_pPanes = panes; }
    IDocumentPanes* Panes() const { return m_pPanes; }
    // Has the panes write the property rows back into item's record (nothing without panes).
    void StoreItemProperties(TreeItem item)
    {
        if (m_pPanes)
            m_pPanes->StoreItemProperties(item);
    }

    // The record of an element item; nullptr for any other item or an invalid handle.
    static CXMLItem* GetItemRecord(const CTreeStore& tree, TreeItem item);
    // The image of an item of the kind (an element's: closed).
    static int ImageOf(TreeKind kind);
    // The first element at the top level (the document element); null when there is none.
    static TreeItem DocumentElement(const CTreeStore& tree);

    // Lifecycle.
    const std::string& GetPathName() const { return m_strPathName; }
    void SetPathName(std::string path) { m_strPathName = std::move(path); }
    // "catalog.xml", or "Untitled" for a new document.
    std::string GetTitle() const;
    // Modified: the document differs from the file it was saved to or loaded from. With
    // an undo history that is exactly when the history is not at its clean state, so
    // every edit (each records a step) marks it, and undoing back to the saved state
    // clears it; the history tells of every change. Without one (the command line), any
    // edit marks it until the next save.
    bool IsModified() const;
    // false: the state now is the saved one (New, Open, Save). true: no state is, not
    // even one that undo could reach (the file on disk is gone).
    void SetModifiedFlag(bool modified = true);
    bool OnNewDocument();   // path and flag cleared, tree emptied
    void OnCloseDocument(); // tree emptied

    // Loading. LoadFromPath empties the tree and loads m_strPathName (nothing when empty).
    void LoadFromPath();
    // Loads the file into the tree, replacing what it holds; failures are shown through
    // Prompt() and leave it empty.
    bool LoadXMLFile(const std::string& path);
    // What the last load dropped (the markers of CDATA sections in mixed text); empty
    // after New or a failed load, and once the user has agreed to save without it
    // (ConfirmDroppedMarkup).
    const DroppedMarkup& GetDroppedMarkup() const { return m_dropped; }
    void SetDroppedMarkup(const DroppedMarkup& dropped) { m_dropped = dropped; }
    // Frees every record, then deletes every item.
    void ClearTree();
    // Frees the records of the item and all its descendants, clearing their item data.
    // The caller deletes the items right after.
    void DeleteItemRecords(TreeItem item);
    // The same in steps that end at a deadline (checked every thousand items or so;
    // Clock::time_point::max(): in one go, as the calls above do):
    // frees the records of scope's subtree (null: of the whole tree) in pre-order from
    // next on and leaves next where it stopped. Start with next = scope, or the first
    // top-level item for the whole tree. True when all are freed (next is then null).
    // The items stay; the caller deletes them after the last step.
    using Clock = std::chrono::steady_clock;
    bool DeleteItemRecordsUntil(TreeItem scope, TreeItem& next, Clock::time_point deadline);
    // What the document keeps outside the tree goes: the undo steps, the step being
    // recorded, and the detached subtrees (ClearTree's first part).
    void ReleaseKeptItems();
    // Exchanges the two documents' trees (in constant time, CTreeStore::SwapContents),
    // paths and dropped markup. What each keeps outside its tree belongs to the tree
    // it came from and is released first (ReleaseKeptItems). The window loads a file
    // into a second document and swaps it in once it has loaded; the records of the
    // tree swapped out are the other document's to free.
    void SwapContents(CXMLEditorDoc& other);

    // Edit operations. Every change that a command makes to the tree or to a record
    // goes through these, so that each command can later be recorded as one step.
    // An element: a record (name, value, no properties) and the label name, images 1
    // and 0; with a value, a bold text item below it as its only child.
    TreeItem InsertElement(TreeItem parent, InsertPos pos, std::string_view name, std::string_view value = {});
    // A text item: bold, image 2, no record. A text item is never empty: none for an
    // empty text (a saved file would hold no text there, and its load no item).
    TreeItem InsertText(TreeItem parent, InsertPos pos, std::string_view text);
    // A CDATA section, comment, processing instruction or document type declaration
    // (kind), labelled as TreeKind says: no record, its kind's image; a CDATA item is
    // bold, as text is.
    TreeItem InsertMarkup(TreeItem parent, InsertPos pos, TreeKind kind, std::string_view label);
    // A new item apart from the tree, to be filled and then attached (AttachItem) or
    // released (ReleaseDetached): an element with an empty record, or an item of
    // another kind as InsertText and InsertMarkup make them.
    TreeItem InsertDetached(TreeKind kind, std::string_view label);
    // A copy of source alone (label, kind, images, bold state, a deep copy of its
    // record), under parent as its last child, or detached when parent is null.
    TreeItem InsertCopyOf(TreeItem source, TreeItem parent);
    // Deletes the item with its subtree in two steps: DeleteItemRecords, then the items.
    void DeleteItem(TreeItem item);
    // Takes the item with its subtree out of the tree without freeing anything, so it
    // can be put back as it was (AttachItem) or freed later (ReleaseDetached; ClearTree
    // releases whatever is still kept). Copied or cut items inside are forgotten.
    // False for an invalid item.
    bool DetachItem(TreeItem item);
    bool AttachItem(TreeItem detached, TreeItem parent, InsertPos pos);
    // Frees a detached subtree: records first, then the items.
    void ReleaseDetached(TreeItem detached);
    // Moves the item with its subtree inside the store (one row move for the view).
    bool MoveItem(TreeItem item, TreeItem parent, InsertPos pos);
    // False for an invalid item, and for an empty label on a text item (see InsertText).
    bool SetItemLabel(TreeItem item, std::string_view label);
    // Replaces an element's properties (of equal names the first wins). The vector
    // is used as scratch space. False for a text item.
    bool SetItemProperties(TreeItem item, std::vector<CPropertyMap::Entry>& properties);
    // Sets one property of an element; an existing name keeps its value unless
    // overwrite is set. False when nothing was written (a text item, or the name exists).
    bool SetItemProperty(TreeItem item, std::string_view name, std::string_view value, bool overwrite);
    // Expands or collapses the item and every item below it that has children (a null
    // item: the whole tree), in one walk; items maxDepth or more levels below item (or
    // below the top level) are left as they are.
    void SetSubtreeExpanded(TreeItem item, bool expanded, int maxDepth = std::numeric_limits<int>::max());

    // Undo and redo. With a history set, the edit operations inside a step (CEditStep,
    // model/EditStep.h) are recorded as one undo step, pushed when the outermost scope
    // ends (after the rows of the selected element were written back). A delete then
    // only detaches: the step keeps the subtree. An edit outside any step cannot be
    // undone, so it clears the history (the steps before it no longer fit) and leaves
    // it without a clean state: the document stays modified until it is saved. Edits
    // inside a detached subtree are not recorded: it counts when it joins the tree.
    void SetUndoHistory(IUndoHistory* history) { m_pHistory = history; }
    IUndoHistory* UndoHistory() const { return m_pHistory; }
    void BeginStep(std::string_view name);
    void EndStep();
    bool InStep() const { return m_nStepDepth > 0; }
    // The last step done, undone and redone (false when there is none).
    bool Undo();
    bool Redo();
    // Deletes every step (New, Open, a reload), freeing what they kept.
    void ClearHistory();
    // A step being undone or redone names the rows to show afterwards (its own, from
    // before or after its command); they must outlive the replay.
    void SetReplayedRows(const CRowsShown* rows) { m_pReplayedRows = rows; }
    // While one lives, the edit operations record nothing (steps replaying themselves).
    class CReplay {
    public:
        explicit CReplay(CXMLEditorDoc& doc) : m_doc(doc) { ++m_doc.m_nReplaying; }
        ~CReplay() { --m_doc.m_nReplaying; }
        CReplay(const CReplay&) = delete;
        CReplay& operator=(const CReplay&) = delete;

    private:
        CXMLEditorDoc& m_doc;
    };

    // Saving. OnSaveDocument writes the tree atomically to path (a pipe or a device is
    // written directly); on failure, or when the text would not fit on the disk, it says
    // so through Prompt(), leaves the old file as it was and returns false. On success
    // the path is set and the modified flag cleared.
    // progress, when given, hears the bytes written so far after each block.
    bool OnSaveDocument(const std::string& path, const SaveProgress& progress = {});
    // Before the editor's first save of a document whose load dropped markup: asks
    // through Prompt() whether to save without it. Yes (true) is not asked again for
    // this document; No (false) stops the save. True at once when nothing was dropped.
    bool ConfirmDroppedMarkup();
    // Storing: the selected element's rows are stored first, then SaveTree.
    void Serialize(IByteSink& sink);
    // Writes the first top-level item and its subtree. False when a write failed.
    bool SaveTree(IByteSink& sink);
    // The number of bytes SaveTree would write, counted without building them; tick,
    // when given, is called every few thousand lines (a window paints meanwhile).
    uint64_t SavedSize(const std::function<void()>& tick = {}) const;
    // At least SavedSize, counted about twice as fast (texts as if fully escaped).
    uint64_t SavedSizeBound(const std::function<void()>& tick = {}) const;
    static void EscapeEntities(std::string& text);
    // The text the save writes for item and its subtree where it stands, its first
    // line's indentation and its last line end left out, line ends as LF: what
    // Comment out makes a comment of.
    std::string SavedText(TreeItem item) const;
    // Whether an element's content is kept exactly: its own xml:space="preserve", or
    // its nearest ancestor's that says xml:space (null: the top level, which is not).
    static bool IsContentPreserved(const CTreeStore& tree, TreeItem element);

private:
    void StorePaneRows();
    // Whether an edit of item counts (no step is replaying, the item is in the tree).
    bool Tracking(TreeItem item) const;
    // The open step, to record an edit that is being made. Outside a step (or without a
    // history) null: the edit cannot be undone, so the history is cleared and the
    // document marked modified for good.
    CUndoStep* Recording();
    void NoteInserted(TreeItem item); // records an item that has just joined the tree
    bool Replay(bool undo);

    CTreeStore& m_tree;
    IDocumentPanes* m_pPanes = nullptr;
    std::string m_strPathName;
    bool m_bModified = false; // without a history: edited since the last save
    DroppedMarkup m_dropped;
    std::vector<TreeItem> m_detached; // kept by DetachItem, until attached or released
    IUndoHistory* m_pHistory = nullptr;
    std::unique_ptr<CUndoStep> m_pStep; // the step being recorded
    int m_nStepDepth = 0;
    int m_nReplaying = 0;
    const CRowsShown* m_pReplayedRows = nullptr; // during a replay
};
