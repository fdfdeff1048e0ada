#pragma once
// The document: no data of its own. It fills the tree store from a file, saves
// the store as indented XML, and keeps the path and the modified flag.

#include <functional>
#include <string>
#include <string_view>

#include "model/ProgressSink.h"
#include "platform/TreeStore.h"
#include "platform/XmlParser.h"

class CXMLItem;
class IByteSink;

// Images of the tree pane's list.
enum TreeImage { kImageElementOpen = 0, kImageElementClosed = 1, kImageText = 2 };

// What the document asks of the panes. Without panes (the command line) nothing is asked.
class IDocumentPanes {
public:
    virtual ~IDocumentPanes() = default;
    // Writes the property pane's rows back into the item's record (before a save).
    virtual void StoreItemProperties(TreeItem item) = 0;
    // The item's record is being freed: forget any copy or cut remembered of it.
    virtual void ForgetRememberedItem(TreeItem item) = 0;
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

    // The record of an element item; nullptr for a text item or an invalid handle.
    static CXMLItem* GetItemRecord(const CTreeStore& tree, TreeItem item);

    // Lifecycle.
    const std::string& GetPathName() const { return m_strPathName; }
    void SetPathName(std::string path) { m_strPathName = std::move(path); }
    // "catalog.xml", or "Untitled" for a new document.
    std::string GetTitle() const;
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true);
    // Called whenever the modified flag changes (the window title shows it).
    void SetModifiedListener(std::function<void(bool)> listener) { m_onModifiedChanged = std::move(listener); }
    bool OnNewDocument();  // path and flag cleared, tree emptied
    void OnCloseDocument();  // tree emptied

    // Loading. LoadFromPath empties the tree and loads m_strPathName (nothing when empty).
    void LoadFromPath();
    // Loads the file into the tree, replacing what it holds; failures are shown through
    // Prompt() and leave it empty.
    bool LoadXMLFile(const std::string& path);
    // What the last load dropped (comments, processing instructions, the DOCTYPE,
    // CDATA markers); empty after New or a failed load.
    const XmlDroppedMarkup& GetDroppedMarkup() const { return m_dropped; }
    void SetDroppedMarkup(const XmlDroppedMarkup& dropped) { m_dropped = dropped; }
    // Frees every record, then deletes every item.
    void ClearTree();
    // Frees the records of the item and all its descendants, clearing their item data.
    // The caller deletes the items right after.
    void DeleteItemRecords(TreeItem item);

    // Saving. OnSaveDocument writes the tree atomically to path; on failure it says so
    // through Prompt(), leaves the old file as it was and returns false. On success the
    // path is set and the modified flag cleared.
    // progress, when given, hears the bytes written so far after each block.
    bool OnSaveDocument(const std::string& path, const SaveProgress& progress = {});
    // Storing: the selected element's rows are stored first, then SaveTree.
    void Serialize(IByteSink& sink);
    // Writes the first top-level item and its subtree. False when a write failed.
    bool SaveTree(IByteSink& sink);
    static void EscapeEntities(std::string& text);

private:
    CTreeStore& m_tree;
    IDocumentPanes* m_pPanes = nullptr;
    std::string m_strPathName;
    bool m_bModified = false;
    XmlDroppedMarkup m_dropped;
    std::function<void(bool)> m_onModifiedChanged;
};
