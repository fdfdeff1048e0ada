// The document's edit operations: the only code that changes the tree or a record
// on a user's command.

#include "model/XMLEditorDoc.h"

#include <memory>

#include "model/UndoStep.h"
#include "model/XMLItem.h"
#include "services/UndoHistory.h"
#include "store/TreeWalk.h"

using Kind = CUndoStep::Kind;

bool CXMLEditorDoc::Tracking(TreeItem item) const
{
    // A subtree built with InsertDetached is therefore filled without any recording; the later
    // AttachItem notes it once, as a whole.
    return m_nReplaying == 0 && !m_tree.IsDetached(item);
}

CUndoStep* CXMLEditorDoc::Recording()
{
    if (m_pStep)
        return m_pStep.get();
    // An edit that no step records cannot be undone: the steps before it no longer
    // fit, and no state the history could reach is the saved one any more.
    if (!m_pHistory) {
        m_bModified = true;
        return nullptr;
    }
    if (m_pHistory->Count() > 0)
        m_pHistory->Clear();
    // Done even when the history holds no steps: the unrecorded edit has still moved the document
    // away from its saved state.
    m_pHistory->ResetClean();
    return nullptr;
}

void CXMLEditorDoc::BeginStep(std::string_view name)
{
    // Only the outermost scope makes a step. Inner ones just raise the depth, though the first
    // with a name fills in a missing one: an outer "" with an inner "Paste" gives a step called
    // "Paste".
    if (m_nStepDepth++ > 0) {
        if (m_pStep && m_pStep->GetName().empty())
            m_pStep->SetName(std::string(name));
        return;
    }
    if (m_pHistory && m_nReplaying == 0) {
        // Selection and rows are read here, before the command has changed anything; EndStep reads
        // them again for the state after it.
        m_pStep = std::make_unique<CUndoStep>(*this, std::string(name), m_tree.GetSelectedItem());
        if (m_pPanes)
            m_pStep->SetRowsBefore(m_pPanes->RowsShown());
    }
}

void CXMLEditorDoc::EndStep()
{
    // An EndStep without a matching BeginStep is ignored. With two scopes open the first call only
    // lowers the depth from 2 to 1; the second reaches 0 and closes the step.
    if (m_nStepDepth == 0 || --m_nStepDepth > 0)
        return;
    // The rows are part of the step: what the user sees is what the record holds.
    if (m_pStep && m_pPanes)
        m_pPanes->StoreItemProperties(m_tree.GetSelectedItem());
    // Taken out of m_pStep only after the panes have written their rows. Recording looks at
    // m_pStep, not at the depth, so a changed row still lands in this step; with m_pStep already
    // null it would count as an edit outside any step and clear the history. A step that stayed
    // empty is freed on return and never pushed.
    std::unique_ptr<CUndoStep> step = std::move(m_pStep);
    if (!step || step->Empty() || !m_pHistory)
        return;
    step->Close(m_tree.GetSelectedItem(), m_pPanes ? m_pPanes->RowsShown() : CRowsShown{});
    m_pHistory->Push(std::move(step));
}

bool CXMLEditorDoc::Undo()
{
    return Replay(true);
}

bool CXMLEditorDoc::Redo()
{
    return Replay(false);
}

bool CXMLEditorDoc::Replay(bool undo)
{
    // An open step holds edits the history does not have yet, so replaying older steps beneath it
    // would meet a tree they do not fit. The replay counter likewise bars a replay from within a
    // replay.
    if (!m_pHistory || m_nStepDepth > 0 || m_nReplaying > 0)
        return false;
    if (!(undo ? m_pHistory->CanUndo() : m_pHistory->CanRedo()))
        return false;
    if (m_pPanes)
        m_pPanes->StoreItemProperties(m_tree.GetSelectedItem());
    // Rows that differed from their record were an edit outside any step, which has
    // just cleared the history.
    if (!(undo ? m_pHistory->CanUndo() : m_pHistory->CanRedo()))
        return false;
    if (m_pPanes)
        m_pPanes->BeginReplay();
    // A step may point this at its own rows while it replays. It is reset before, so that a step
    // naming none gives EndReplay empty rows, and after, so that no pointer into a step outlives
    // the replay.
    m_pReplayedRows = nullptr;
    if (undo)
        m_pHistory->Undo();
    else
        m_pHistory->Redo();
    if (m_pPanes)
        m_pPanes->EndReplay(m_pReplayedRows ? *m_pReplayedRows : CRowsShown{});
    m_pReplayedRows = nullptr;
    return true;
}

void CXMLEditorDoc::ClearHistory()
{
    if (m_pHistory)
        m_pHistory->Clear();
}

TreeItem CXMLEditorDoc::InsertElement(TreeItem parent, InsertPos pos, std::string_view name, std::string_view value)
{
    // The record first: should the insertion fail, no element is left without one.
    auto record = std::make_unique<CXMLItem>();
    const TreeItem item = m_tree.InsertItem(name, kImageElementClosed, kImageElementOpen, parent, pos);
    if (!item)
        return {};
    // Ownership passes from the unique_ptr to the item's data word; from now on
    // DeleteItemRecordsUntil is what frees the record. The name is kept as the item's label, not
    // in the record.
    m_tree.SetItemData(item, reinterpret_cast<uintptr_t>(record.release()));
    // Noted before the text is inserted, so the step gets the parent before the child that needs
    // it.
    NoteInserted(item);
    if (!value.empty())
        InsertText(item, InsertPos::AtLast(), value);
    return item;
}

TreeItem CXMLEditorDoc::InsertText(TreeItem parent, InsertPos pos, std::string_view text)
{
    if (text.empty())
        return {}; // a text item is never empty: the file would have no text there
    const TreeItem item = m_tree.InsertItem(text, kImageText, kImageText, parent, pos);
    if (item) {
        m_tree.SetBold(item, true);
        NoteInserted(item);
    }
    return item;
}

TreeItem CXMLEditorDoc::InsertMarkup(TreeItem parent, InsertPos pos, TreeKind kind, std::string_view label)
{
    // An element would need a record, which this method does not make; InsertElement does.
    if (kind == TreeKind::Element)
        return {};
    const int image = ImageOf(kind);
    const TreeItem item = m_tree.InsertItem(label, image, image, parent, pos);
    if (item) {
        m_tree.SetItemKind(item, kind);
        m_tree.SetBold(item, kind == TreeKind::Text || kind == TreeKind::Cdata);
        NoteInserted(item);
    }
    return item;
}

// The push_back at the end must not fail, or the new item would be in neither the tree nor
// m_detached and nothing would free it. Growth is by doubling plus 8, so that not every call
// reallocates: an empty list gets room for at least 8, a full one of 8 for at least 24.
TreeItem CXMLEditorDoc::InsertDetached(TreeKind kind, std::string_view label)
{
    // Room to keep it first, and an element's record: nothing can fail once it is made.
    if (m_detached.size() == m_detached.capacity())
        m_detached.reserve(2 * m_detached.size() + 8);
    std::unique_ptr<CXMLItem> record;
    if (kind == TreeKind::Element)
        record = std::make_unique<CXMLItem>();
    const int image = ImageOf(kind);
    const TreeItem item = record ? m_tree.InsertDetachedItem(label, kImageElementClosed, kImageElementOpen)
                                 : m_tree.InsertDetachedItem(label, image, image);
    if (!item)
        return {};
    if (record) {
        m_tree.SetItemData(item, reinterpret_cast<uintptr_t>(record.release()));
    } else {
        m_tree.SetItemKind(item, kind);
        m_tree.SetBold(item, m_tree.IsTextItem(item));
    }
    m_detached.push_back(item);
    return item;
}

TreeItem CXMLEditorDoc::InsertCopyOf(TreeItem source, TreeItem parent)
{
    if (!m_tree.IsValid(source))
        return {};
    const std::string_view label = m_tree.GetItemText(source);
    const int image = m_tree.GetItemImage(source), selImage = m_tree.GetItemSelectedImage(source);
    // The record's copy first, as for a new element.
    std::unique_ptr<CXMLItem> record;
    if (const CXMLItem* original = GetItemRecord(m_tree, source))
        record = std::make_unique<CXMLItem>(*original);
    const TreeItem item = parent ? m_tree.InsertItem(label, image, selImage, parent, InsertPos::AtLast())
                                 : m_tree.InsertDetachedItem(label, image, selImage);
    if (!item)
        return {};
    if (record) {
        m_tree.SetItemData(item, reinterpret_cast<uintptr_t>(record.release()));
    } else {
        m_tree.SetItemKind(item, m_tree.GetItemKind(source));
        m_tree.SetBold(item, m_tree.IsTextItem(item) || m_tree.IsBold(source)); // text is bold
    }
    // Records nothing for a detached copy or one placed under a detached parent, since Tracking is
    // false for both.
    NoteInserted(item);
    return item;
}

void CXMLEditorDoc::NoteInserted(TreeItem item)
{
    if (!Tracking(item))
        return;
    // An insertion has only a place to go to, none it came from. The place is read now that the
    // item stands there.
    if (CUndoStep* step = Recording())
        step->Add({Kind::Attach, item, {}, CUndoStep::PlaceOf(m_tree, item), {}, {}, {}, {}});
}

void CXMLEditorDoc::DeleteItem(TreeItem item)
{
    if (!m_tree.IsValid(item))
        return;
    // Recorded, a delete keeps the subtree in its step.
    if (Tracking(item) && Recording()) {
        DetachItem(item);
        return;
    }
    DeleteItemRecords(item);
    m_tree.DeleteItem(item);
}

bool CXMLEditorDoc::DetachItem(TreeItem item)
{
    if (!m_tree.IsValid(item) || m_tree.IsDetached(item))
        return false;
    if (m_pPanes) {
        CTreeWalk walk(m_tree, item);
        while (const TreeItem current = walk.Next())
            m_pPanes->ForgetRememberedItem(current);
    }
    // Both must be read before the store detaches the item: afterwards Tracking would be false and
    // the old place could no longer be read.
    const bool tracking = Tracking(item);
    const CUndoStep::Place from = CUndoStep::PlaceOf(m_tree, item);
    if (!m_tree.DetachItem(item))
        return false;
    // Listed even when a step also keeps it, so that ReleaseKeptItems can find whatever is still
    // outside the tree.
    m_detached.push_back(item);
    if (tracking) {
        if (CUndoStep* step = Recording())
            step->Add({Kind::Detach, item, from, {}, {}, {}, {}, {}});
    }
    return true;
}

bool CXMLEditorDoc::AttachItem(TreeItem detached, TreeItem parent, InsertPos pos)
{
    // On failure the item stays in m_detached and so remains the document's to release.
    if (!m_tree.AttachItem(detached, parent, pos))
        return false;
    std::erase(m_detached, detached);
    NoteInserted(detached);
    return true;
}

void CXMLEditorDoc::ReleaseDetached(TreeItem detached)
{
    // A subtree that the open step took out of the tree is the step's to free.
    if (m_pStep && m_pStep->Keeps(detached))
        return;
    // Erased before the check below, so a handle that no longer names a detached item still leaves
    // the list.
    std::erase(m_detached, detached);
    if (!m_tree.IsDetached(detached))
        return;
    DeleteItemRecords(detached);
    m_tree.FreeDetachedItem(detached);
}

bool CXMLEditorDoc::MoveItem(TreeItem item, TreeItem parent, InsertPos pos)
{
    const bool tracking = Tracking(item);
    const CUndoStep::Place from = CUndoStep::PlaceOf(m_tree, item);
    if (!m_tree.MoveItem(item, parent, pos))
        return false;
    const CUndoStep::Place to = CUndoStep::PlaceOf(m_tree, item);
    // Dropping an item where it already stands succeeds but is no edit: no step entry, and outside
    // a step the history survives.
    if (tracking && !(from == to)) {
        if (CUndoStep* step = Recording())
            step->Add({Kind::Move, item, from, to, {}, {}, {}, {}});
    }
    return true;
}

bool CXMLEditorDoc::SetItemLabel(TreeItem item, std::string_view label)
{
    if (!m_tree.IsValid(item))
        return false;
    // An unchanged label returns before Recording is reached, which outside a step would discard
    // the whole history for nothing.
    if (m_tree.GetItemText(item) == label)
        return true;
    if (label.empty() && m_tree.IsTextItem(item))
        return false; // saved, an empty text would be no text at all
    // Copied into a string of its own, because the store's text is about to be replaced and the
    // step needs the old one.
    std::string before(m_tree.GetItemText(item));
    if (!m_tree.SetItemText(item, label))
        return false;
    if (Tracking(item)) {
        if (CUndoStep* step = Recording())
            step->Add({Kind::Label, item, {}, {}, std::move(before), std::string(label), {}, {}});
    }
    return true;
}

bool CXMLEditorDoc::SetItemProperties(TreeItem item, std::vector<CPropertyMap::Entry>& properties)
{
    CXMLItem* record = GetItemRecord(m_tree, item);
    if (!record)
        return false;
    if (!Tracking(item)) {
        record->AssignProperties(properties, false);
        return true;
    }
    // Writing back rows that show the record unchanged is no edit.
    CPropertyMap before = record->m_mapProperties;
    // The comparison has to follow the assignment, because duplicates are dropped on the way in.
    // Rows a=1 and a=2 written to a record holding only a=1 leave it as it was, so nothing is
    // recorded.
    record->AssignProperties(properties, false);
    if (before == record->m_mapProperties)
        return true;
    if (CUndoStep* step = Recording())
        step->Add({Kind::Properties, item, {}, {}, {}, {}, std::move(before), record->m_mapProperties});
    return true;
}

bool CXMLEditorDoc::SetItemProperty(TreeItem item, std::string_view name, std::string_view value, bool overwrite)
{
    CXMLItem* record = GetItemRecord(m_tree, item);
    if (!record)
        return false;
    // No step will need the earlier properties here, so the copy of the map is spared.
    if (!Tracking(item))
        return record->SetProperty(name, value, overwrite);
    CPropertyMap before = record->m_mapProperties;
    if (!record->SetProperty(name, value, overwrite))
        return false;
    // Overwriting a property with the value it already has counts as written, yet records nothing.
    if (before == record->m_mapProperties)
        return true;
    if (CUndoStep* step = Recording())
        step->Add({Kind::Properties, item, {}, {}, {}, {}, std::move(before), record->m_mapProperties});
    return true;
}

void CXMLEditorDoc::SetSubtreeExpanded(TreeItem item, bool expanded, int maxDepth)
{
    // Items without children keep their flag: nothing of it shows.
    CTreeWalk walk(m_tree, item);
    const TreeExpand code = expanded ? TreeExpand::Expand : TreeExpand::Collapse;
    while (const TreeItem current = walk.Next()) {
        // With maxDepth 1 only the starting item itself changes. Everything below a skipped item
        // is deeper still, so its whole subtree can be passed over.
        if (walk.Depth() >= maxDepth) {
            walk.SkipChildren();
            continue;
        }
        // Expansion is never passed to Recording: it adds nothing to a step and does not mark the
        // document modified.
        if (m_tree.ItemHasChildren(current))
            m_tree.Expand(current, code);
    }
}
