#pragma once
// The one walk over a subtree of the store: pre-order, with the open ancestors on
// an explicit stack, so a document nested any number of levels deep never becomes
// the call stack's depth. Serves the search, copying a subtree, expanding and
// collapsing everything, releasing records and the writer.

#include <vector>

#include "store/TreeStore.h"

class CTreeWalk {
public:
    // Walks root and its subtree; a null root walks the whole tree (every top-level
    // item and everything below it).
    CTreeWalk(const CTreeStore& tree, TreeItem root);
    // Walks the whole tree in document order, starting with item (its ancestors count
    // as already entered).
    static CTreeWalk StartingAt(const CTreeStore& tree, TreeItem item);

    // The next item, null at the end. With ReportLeaving on, an item whose children
    // were visited is returned once more after them, with Leaving() true.
    TreeItem Next();
    bool Leaving() const { return m_leaving; }
    // Levels below the walk's root (or below the top level) of the item last returned.
    int Depth() const { return static_cast<int>(m_stack.size()); }
    // The children of the item last returned are not visited.
    void SkipChildren() { m_skip = true; }
    void ReportLeaving(bool on) { m_reportLeaving = on; }

private:
    const CTreeStore& m_tree;
    TreeItem m_root;               // null: the whole tree
    TreeItem m_first;              // what the first Next returns
    TreeItem m_cur;                // the item last returned
    std::vector<TreeItem> m_stack; // ancestors of m_cur inside the walk, outermost first
    bool m_started = false;
    bool m_leaving = false;
    bool m_skip = false;
    bool m_reportLeaving = false;
};
