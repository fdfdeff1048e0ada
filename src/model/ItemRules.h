#pragma once
// When the item commands may act on an item, decided once for the commands and for
// their enabling: the top level holds one element (the document element), the
// comments and processing instructions around it and at most one document type
// declaration before it, and no command breaks that.

#include "store/TreeStore.h"

// Move item up or down: it has the sibling, and the document type declaration does
// not pass the document element.
bool MayMoveUp(const CTreeStore& tree, TreeItem item);
bool MayMoveDown(const CTreeStore& tree, TreeItem item);
// Paste source (copied or cut) into destination: an element, and never the document
// type declaration, which stands only at the top level.
bool MayPaste(const CTreeStore& tree, TreeItem source, TreeItem destination);
// Insert comment: beside or in any item.
bool MayInsertComment(const CTreeStore& tree, TreeItem item);
// Comment out: anything but a comment (its text holds "--") and the document element.
bool MayCommentOut(const CTreeStore& tree, TreeItem item);
// Uncomment: a comment.
bool MayUncomment(const CTreeStore& tree, TreeItem item);
