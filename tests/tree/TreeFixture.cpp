/*
 * Holds the fixture's text snapshot of a document, the write-back of the fake panes' rows to the
 * selected item, and a loop that builds deep chains.
 */
#include "tree/TreeFixture.h"

#include "support/TestSupport.h"

namespace treetest {

std::string UndoDoc::State()
{
    CStringSink sink;
    doc.SaveTree(sink);
    return sink.m_bytes + "--\n" + Dump();
}

void CFakePanes::StoreItemProperties(TreeItem item)
{
    if (m_hasRows && item == m_doc->Tree().GetSelectedItem()) {
        std::vector<CPropertyMap::Entry> rows = m_rows;
        m_doc->SetItemProperties(item, rows);
    }
}

TreeItem BuildChain(CXMLEditorDoc& doc, int depth, TreeItem parent)
{
    TreeItem top, item = parent;
    for (int i = 0; i < depth; ++i) {
        item = doc.InsertElement(item, InsertPos::AtLast(), "d");
        // True only in the first round; depth 0 returns the default item.
        if (!top)
            top = item;
    }
    return top;
}

} // namespace treetest
