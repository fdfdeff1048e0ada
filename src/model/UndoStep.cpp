/*
 * Replays a recorded list of document edits in either direction, and frees the subtrees that the
 * list leaves outside the tree. Undo and Redo walk the same list through the document's own edit
 * calls, then restore the caret and the rows. Both set one flag, which the destructor reads to
 * tell which detached items belong to the step.
 */
#include "model/UndoStep.h"

#include "model/XMLEditorDoc.h"
#include "model/XMLItem.h"

// Both carets start equal, so a step that is never closed still has one for Redo to select.
CUndoStep::CUndoStep(CXMLEditorDoc& doc, std::string name, TreeItem caretBefore)
    : m_doc(doc), m_name(std::move(name)), m_caretBefore(caretBefore), m_caretAfter(caretBefore)
{
}

CUndoStep::~CUndoStep()
{
    // A subtree that is out of the tree in the step's present state, and was taken
    // out by it, is the step's to free: deleted items of a done step, inserted ones of
    // an undone step.
    CTreeStore& tree = m_doc.Tree();
    for (const Edit& e : m_edits) {
        const bool out = (e.kind == Kind::Detach && m_bDone) || (e.kind == Kind::Attach && !m_bDone);
        // A detached item that still has a parent hangs inside a larger detached subtree; only
        // roots are released here.
        if (out && tree.IsDetached(e.item) && !tree.GetParentItem(e.item))
            m_doc.ReleaseDetached(e.item);
    }
}

bool CUndoStep::Keeps(TreeItem item) const
{
    for (const Edit& e : m_edits) {
        if (e.kind == Kind::Detach && e.item == item)
            return true;
    }
    return false;
}

size_t CUndoStep::MemoryUsage() const
{
    size_t bytes = sizeof(*this) + m_name.capacity() + m_edits.capacity() * sizeof(Edit);
    for (const Edit& e : m_edits)
        bytes += e.labelFrom.capacity() + e.labelTo.capacity();
    for (const CRowsShown* rows : {&m_rowsBefore, &m_rowsAfter}) {
        bytes += rows->order.capacity() * sizeof(std::string) + rows->selected.capacity() * sizeof(int);
        for (const std::string& name : rows->order)
            bytes += name.capacity();
    }
    return bytes;
}

CUndoStep::Place CUndoStep::PlaceOf(const CTreeStore& tree, TreeItem item)
{
    return {tree.GetParentItem(item), tree.GetPrevSiblingItem(item)};
}

InsertPos CUndoStep::PosOf(const Place& place)
{
    return place.prev ? InsertPos::AfterItem(place.prev) : InsertPos::AtFirst();
}

void CUndoStep::Undo()
{
    CXMLEditorDoc::CReplay replay(m_doc);
    // Each place names the neighbours as they stood at that edit, so the order must be reversed.
    // With children A and B deleted in turn, both record no previous sibling; putting B back first
    // and then A, each in front, gives A, B again, while forward order would give B, A.
    for (auto it = m_edits.rbegin(); it != m_edits.rend(); ++it) {
        const Edit& e = *it;
        switch (e.kind) {
        case Kind::Attach:
            m_doc.DetachItem(e.item);
            break;
        case Kind::Detach:
            m_doc.AttachItem(e.item, e.from.parent, PosOf(e.from));
            break;
        case Kind::Move:
            m_doc.MoveItem(e.item, e.from.parent, PosOf(e.from));
            break;
        case Kind::Label:
            m_doc.SetItemLabel(e.item, e.labelFrom);
            break;
        case Kind::Properties:
            // The whole map is replaced, so properties the edit added disappear too; an item
            // without a record is skipped.
            if (CXMLItem* record = CXMLEditorDoc::GetItemRecord(m_doc.Tree(), e.item))
                record->m_mapProperties = e.propsFrom;
            break;
        }
    }
    m_bDone = false;
    Select(m_caretBefore);
    m_doc.SetReplayedRows(&m_rowsBefore);
}

void CUndoStep::Redo()
{
    CXMLEditorDoc::CReplay replay(m_doc);
    // Each target place counts on the edits before it: an item may go under a parent attached one
    // edit earlier.
    for (const Edit& e : m_edits) {
        switch (e.kind) {
        case Kind::Attach:
            m_doc.AttachItem(e.item, e.to.parent, PosOf(e.to));
            break;
        case Kind::Detach:
            m_doc.DetachItem(e.item);
            break;
        case Kind::Move:
            m_doc.MoveItem(e.item, e.to.parent, PosOf(e.to));
            break;
        case Kind::Label:
            m_doc.SetItemLabel(e.item, e.labelTo);
            break;
        case Kind::Properties:
            if (CXMLItem* record = CXMLEditorDoc::GetItemRecord(m_doc.Tree(), e.item))
                record->m_mapProperties = e.propsTo;
            break;
        }
    }
    m_bDone = true;
    Select(m_caretAfter);
    m_doc.SetReplayedRows(&m_rowsAfter);
}

void CUndoStep::Select(TreeItem item)
{
    // The item the step acted on, when it is in the tree in this state; otherwise
    // the caret stays where the edits left it.
    CTreeStore& tree = m_doc.Tree();
    // Validity is tested first, so IsDetached is not asked about an invalid handle.
    if (tree.IsValid(item) && !tree.IsDetached(item))
        tree.SelectItem(item);
}
