#pragma once
// What dropping the selected property rows onto an element of the tree does: plain
// C++ over the rows and the document's edit operations, so it runs without a window.

#include "store/TreeStore.h"

class CListRows;
class CXMLEditorDoc;

class CPropertyDrop {
public:
    CPropertyDrop(CXMLEditorDoc& doc, CListRows& rows);

    // The item on the tree row under the mouse is a target when it is an element other
    // than source, the element whose properties the rows show: dropping the rows back
    // onto it would only ask to overwrite each of them and then, as a move, lose them.
    TreeItem FindDropTarget(TreeItem hitItem, TreeItem source) const;

    // Writes every selected row into target's record, asking before each name it has
    // already (the answer Yes overwrites); without copy the rows written there then leave
    // the list (a declined one stays). The rows are stored into source first. False when
    // target is no target.
    bool Drop(TreeItem source, TreeItem target, bool copy);

private:
    CXMLEditorDoc& m_doc;
    CListRows& m_rows;
};
