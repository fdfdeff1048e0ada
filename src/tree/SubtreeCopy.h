#pragma once
// The deep copy of a subtree that moving, dropping and pasting build on.

#include "store/TreeStore.h"

class CXMLEditorDoc;

// Copies source with its whole subtree (labels, images, bold state, a deep copy of
// every record, the order) and puts the copy under parent (null: the top level) at
// pos, collapsed and not selected. The copy is built apart from the tree and joins
// it in one step, so a view hears of one new row. Returns the copy, or null when
// source is not valid or parent lies inside source's own subtree.
TreeItem CopySubtree(CXMLEditorDoc& doc, TreeItem parent, TreeItem source, InsertPos pos);
