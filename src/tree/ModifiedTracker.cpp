/*
 * Listens to the tree store and the property rows at once and turns each content report into one
 * call of Changed, which flags the document.
 */
#include "tree/ModifiedTracker.h"

#include "model/XMLEditorDoc.h"

CModifiedTracker::CModifiedTracker(CTreeStore& tree, CListRows& rows, CXMLEditorDoc& doc)
    : m_tree(tree), m_rows(rows), m_doc(doc)
{
    m_tree.AddObserver(this);
    m_rows.AddObserver(this);
}

CModifiedTracker::~CModifiedTracker()
{
    m_rows.RemoveObserver(this);
    m_tree.RemoveObserver(this);
}

void CModifiedTracker::Changed()
{
    // A count, not a flag, so Suppress scopes can nest: when the inner of two ends, 1 is left and
    // marking stays off.
    if (m_nSuppress == 0)
        m_doc.SetModifiedFlag(true);
}

void CModifiedTracker::OnEndInsert(TreeItem)
{
    Changed();
}
void CModifiedTracker::OnEndRemove()
{
    Changed();
}
void CModifiedTracker::OnEndMove(TreeItem)
{
    Changed();
}

void CModifiedTracker::OnEndReset()
{
    Changed();
}
void CModifiedTracker::OnItemChanged(TreeItem)
{
    Changed();
}
void CModifiedTracker::OnEndInsert()
{
    Changed();
}
void CModifiedTracker::OnRowChanged(int)
{
    Changed();
}
