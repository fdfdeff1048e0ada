/*
 * Steps through the tree in pre-order, holding only the current item and its ancestors and asking
 * the tree for the next link on each call.
 */
#include "store/TreeWalk.h"

#include <algorithm>

// A root that is no longer valid gives an empty walk, not the whole tree.
CTreeWalk::CTreeWalk(const CTreeStore& tree, TreeItem root)
    : m_tree(tree), m_root(root), m_first(root ? (tree.IsValid(root) ? root : TreeItem()) : tree.GetRootItem())
{
}

CTreeWalk CTreeWalk::StartingAt(const CTreeStore& tree, TreeItem item)
{
    CTreeWalk walk(tree, {});
    walk.m_first = tree.IsValid(item) ? item : TreeItem();
    // With the ancestors stacked, Depth is right and the walk goes on past item to its ancestors'
    // next siblings.
    for (TreeItem p = tree.GetParentItem(walk.m_first); p; p = tree.GetParentItem(p))
        walk.m_stack.push_back(p);
    std::reverse(walk.m_stack.begin(), walk.m_stack.end());
    return walk;
}

TreeItem CTreeWalk::Next()
{
    if (!m_started) {
        m_started = true;
        m_cur = m_first;
        return m_cur;
    }
    if (!m_cur)
        return {};
    // An item returned on leaving has had its children visited, so going down again would never
    // end.
    if (!m_leaving && !m_skip) {
        if (const TreeItem child = m_tree.GetChildItem(m_cur)) {
            m_stack.push_back(m_cur);
            m_cur = child;
            return m_cur;
        }
    }
    m_skip = false;
    m_leaving = false;
    // m_cur is done: its next sibling, or else its parent is done.
    for (;;) {
        if (m_root && m_stack.empty()) {
            m_cur = {}; // the root's siblings are not part of the walk
            return {};
        }
        if (const TreeItem next = m_tree.GetNextSiblingItem(m_cur)) {
            m_cur = next;
            return m_cur;
        }
        if (m_stack.empty()) {
            m_cur = {};
            return {};
        }
        m_cur = m_stack.back();
        m_stack.pop_back();
        if (m_reportLeaving) {
            m_leaving = true;
            return m_cur;
        }
    }
}
