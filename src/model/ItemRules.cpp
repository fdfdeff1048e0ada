/*
 * Predicates on the tree store that change nothing, so a command and its menu entry can ask the
 * same question. Both moves go through MaySwap with the sibling on their side; the others test the
 * item's validity and kind.
 */
#include "model/ItemRules.h"

#include "model/XMLEditorDoc.h"

namespace {

// Whether item and its neighbour may change places.
bool MaySwap(const CTreeStore& tree, TreeItem item, TreeItem neighbour)
{
    if (!tree.IsValid(item) || !tree.IsValid(neighbour))
        return false;
    const TreeKind a = tree.GetItemKind(item), b = tree.GetItemKind(neighbour);
    // Refuses the pair in either order, so neither a move of the declaration down nor of the
    // element up gets past it. A comment may still change places with either.
    return !((a == TreeKind::Doctype && b == TreeKind::Element) || (a == TreeKind::Element && b == TreeKind::Doctype));
}

} // namespace

bool MayMoveUp(const CTreeStore& tree, TreeItem item)
{
    return MaySwap(tree, item, tree.GetPrevSiblingItem(item));
}

bool MayMoveDown(const CTreeStore& tree, TreeItem item)
{
    return MaySwap(tree, item, tree.GetNextSiblingItem(item));
}

bool MayPaste(const CTreeStore& tree, TreeItem source, TreeItem destination)
{
    return tree.IsValid(source) && tree.GetItemKind(source) != TreeKind::Doctype && tree.IsElement(destination);
}

bool MayInsertComment(const CTreeStore& tree, TreeItem item)
{
    return tree.IsValid(item);
}

bool MayCommentOut(const CTreeStore& tree, TreeItem item)
{
    // Commenting out the document element would leave the top level without its one element.
    return tree.IsValid(item) && tree.GetItemKind(item) != TreeKind::Comment &&
           item != CXMLEditorDoc::DocumentElement(tree);
}

bool MayUncomment(const CTreeStore& tree, TreeItem item)
{
    return tree.GetItemKind(item) == TreeKind::Comment;
}
