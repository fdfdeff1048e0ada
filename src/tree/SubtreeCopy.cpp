/*
 * Walks the source in document order, hangs each copy under the latest copy one level up, and
 * attaches the finished subtree last.
 */
#include "tree/SubtreeCopy.h"

#include <vector>

#include "model/XMLEditorDoc.h"
#include "store/TreeWalk.h"

TreeItem CopySubtree(CXMLEditorDoc& doc, TreeItem parent, TreeItem source, InsertPos pos)
{
    CTreeStore& tree = doc.Tree();
    if (!tree.IsValid(source) || (parent && !tree.IsValid(parent)))
        return {};
    for (TreeItem a = parent; a; a = tree.GetParentItem(a)) {
        if (a == source)
            return {};
    }
    // copies[d]: the copy of the item last seen at depth d, the parent for depth d + 1.
    std::vector<TreeItem> copies;
    CTreeWalk walk(tree, source);
    while (const TreeItem item = walk.Next()) {
        const size_t depth = static_cast<size_t>(walk.Depth());
        // Drops the entries of deeper branches: after depths 0, 1, 2, another item at depth 1
        // leaves only copies[0], its parent.
        copies.resize(depth);
        const TreeItem copy = doc.InsertCopyOf(item, depth ? copies.back() : TreeItem());
        if (!copy)
            break;
        copies.push_back(copy);
    }
    if (copies.empty())
        return {};
    const TreeItem root = copies.front();
    if (!doc.AttachItem(root, parent, pos)) {
        // A refused copy has no place in the tree, so it is released here.
        doc.ReleaseDetached(root);
        return {};
    }
    return root;
}
