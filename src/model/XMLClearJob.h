#pragma once
// Empties the document's tree in steps, the way a cancelled load frees what it
// built: the records go in pre-order until each step's deadline, then the items all
// at once. A window steps it between its events, so New on a large document keeps
// the window alive. What the document keeps outside the tree (undo steps, detached
// subtrees) goes when the job starts.
//
// While the job lives, the tree is inside one batched update: its observers see one
// reset at the end, and nothing of the tree meanwhile.

#include <optional>

#include "model/XMLEditorDoc.h"
#include "store/TreeStore.h"

class CXMLClearJob {
public:
    using Clock = CXMLEditorDoc::Clock;

    explicit CXMLClearJob(CXMLEditorDoc& doc);
    // A job not yet over finishes at once.
    ~CXMLClearJob();
    CXMLClearJob(const CXMLClearJob&) = delete;
    CXMLClearJob& operator=(const CXMLClearJob&) = delete;

    // Frees records until the deadline (Clock::time_point::max(): all of them). True
    // when the tree is empty and the update over.
    bool Step(Clock::time_point deadline);
    bool IsOver() const { return !m_update; }

private:
    CXMLEditorDoc& m_doc;
    CTreeStore& m_tree;
    std::optional<CTreeStore::UpdateGuard> m_update;
    TreeItem m_freeNext;
};
