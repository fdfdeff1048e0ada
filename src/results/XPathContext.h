#pragma once
// The XPath engine's view of the window's document, shared by the XPath pane (its
// evaluations and result list), the status bar's path and Copy XPath: the records as
// the engine reads them, the prefix table (filled from the document, edited by the
// user) and the paths written with it. What the engine learns of the document (its
// namespace declarations, the positions the paths count) goes stale with any edit:
// MarkChanged notes that, cheaply, as often as the store reports; the next use
// forgets it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/XPathRecords.h"
#include "store/TreeStore.h"
#include "xpath/XPathPaths.h"
#include "xpath/XPathPrefixTable.h"

class CXPathContext {
public:
    // A document of at most this many items has its declarations learnt on the
    // window's thread (in a few milliseconds): see CanLearnHere.
    static constexpr size_t kLearnHereItems = 1000000;

    explicit CXPathContext(const CTreeStore& tree);
    CXPathContext(const CXPathContext&) = delete;
    CXPathContext& operator=(const CXPathContext&) = delete;

    const CTreeStore& Tree() const { return m_tree; }
    // The document as the engine reads it; a worker may evaluate against it while
    // nothing else uses the context.
    CXPathDocument& Doc();
    const CXPathPrefixTable& Prefixes() const { return m_prefixes; }
    CXPathPaths& Paths();

    // The document changed (an edit, an undo, a redo): what was learnt goes.
    void MarkChanged() { m_bChanged = true; }
    // A worker reads the document: what was learnt stays until it is done (nothing
    // should change meanwhile; a change reported all the same is taken in afterwards).
    void SetWorkerReading(bool reading) { m_bWorkerReading = reading; }
    // Another document (a load, New): the prefix table starts afresh too.
    void DocumentReplaced();
    // Whether the document's declarations are known (LearnDeclarations has run since
    // the last change); the table then holds them.
    bool DeclarationsLearnt();
    // Whether they are learnt quickly enough to do it here, on the window's thread
    // (a document of at most kLearnHereItems items); a larger one's on a worker.
    bool CanLearnHere() const;
    // How many items that is (tests make every document a large one).
    void SetLearnHereItems(size_t items) { m_nLearnHereItems = items; }
    // Learns them here, and completes the table with them.
    void LearnHere();
    // The declarations a worker learnt, and the table it completed with them.
    void TakeLearnt(CXPathPrefixTable prefixes);
    // The user's table.
    void SetPrefixes(std::vector<CXPathPrefixTable::Entry> entries);
    // Told whenever the table changes (learnt, edited, or emptied for another document).
    void SetPrefixesListener(std::function<void()> listener) { m_prefixesListener = std::move(listener); }

    // The short path of an item, ending in /@property when one is named, with the
    // table's prefixes; empty for a null item or one outside the tree (kept by an
    // undo step). A table not yet filled from this document is filled first where
    // that can be done here (always with fillTable: Copy XPath waits for it once);
    // after edits the table stays as it is (a namespace the edits brought in gets its
    // prefix with the next evaluation).
    std::string PathOf(TreeItem item, std::string_view property = {}, bool fillTable = false);

private:
    void Sync();
    void PrefixesChanged();

    const CTreeStore& m_tree;
    CXPathRecords m_records;
    CXPathPrefixTable m_prefixes;
    CXPathPaths m_paths;
    size_t m_nLearnHereItems = kLearnHereItems;
    bool m_bChanged = false;
    bool m_bWorkerReading = false;
    bool m_bLearnt = false;      // the declarations are known since the last change
    bool m_bTableFilled = false; // the table took this document's declarations once
    std::function<void()> m_prefixesListener;
};
