/*
 * Takes subtrees out of the tree, keeps them aside and puts them back, or moves them in one step,
 * by relinking their slots instead of copying items. A subtree set aside has kDetached on all its
 * slots, and its root has parent 0; that pair is how the root is recognised later. Detaching,
 * attaching and moving check their arguments and count rows while the links are still whole, then
 * tell the observers, relink and tell them again, so the row numbers in a report describe the
 * lists before the change.
 */
#include "store/TreeStore.h"

#include "store/TreeStoreFlags.h"

#include <algorithm>
#include <utility>

using namespace treestore;

// --- detached subtrees and moves ---------------------------------------------------

bool CTreeStore::Reported(uint32_t parent) const
{
    return Notifying() && !(m_slots[parent].flags & kDetached);
}

void CTreeStore::MarkDetached(uint32_t root, bool detached)
{
    // Pre-order over the subtree with the links alone.
    uint32_t cur = root;
    for (;;) {
        Slot& s = m_slots[cur];
        s.flags = detached ? (s.flags | kDetached) : (s.flags & static_cast<uint8_t>(~kDetached));
        if (s.first) {
            cur = s.first;
            continue;
        }
        // The climb stops at root, whose own next is not followed, so siblings of root keep their
        // flags.
        while (cur != root && !m_slots[cur].next)
            cur = m_slots[cur].parent;
        if (cur == root)
            return;
        cur = m_slots[cur].next;
    }
}

TreeItem CTreeStore::InsertDetachedItem(std::string_view label, int image, int selectedImage)
{
    // Made at the top level without a report, then taken out of the sibling list.
    BreakOrder();
    const int depth = m_updateDepth;
    m_updateDepth = 1; // nothing is reported for it
    const TreeItem item = InsertItem(label, image, selectedImage, {}, InsertPos::AtLast());
    m_updateDepth = depth;
    const uint32_t i = LiveSlot(item);
    if (!i)
        return {};
    // The item was inserted last, so its row is the new count less one: the fifth top-level item
    // stands in row 4.
    Unlink(i, m_slots[0].childCount - 1, m_slots[0].indexed);
    m_slots[i].flags |= kDetached;
    return item;
}

bool CTreeStore::IsDetached(TreeItem item) const
{
    const uint32_t i = LiveSlot(item);
    return i && (m_slots[i].flags & kDetached);
}

bool CTreeStore::DetachItem(TreeItem item)
{
    const uint32_t i = LiveSlot(item);
    if (!i || (m_slots[i].flags & kDetached)) {
        StaleNote("DetachItem");
        return false;
    }
    const uint32_t p = m_slots[i].parent;
    const bool notify = Reported(p);
    const uint32_t row = (notify || m_slots[p].indexed) ? RowOf(i) : 0;
    if (notify) {
        const TreeItem parentItem = Handle(p);
        m_observers.Notify([&](ITreeObserver& o) { o.OnBeginRemove(parentItem, static_cast<int>(row)); });
    }
    const TreeItem oldCaret = Handle(m_caret);
    const Slot& s = m_slots[i];
    const uint32_t prev = PrevSibling(i);
    // Chosen while the links still stand: the next sibling, else the previous, else the parent,
    // which is 0 for a lone top-level item and leaves no caret.
    const uint32_t successor = s.next ? s.next : prev ? prev : p;
    bool caretInside = false;
    for (uint32_t c = m_caret; c && !caretInside; c = m_slots[c].parent)
        caretInside = c == i;
    BreakOrder(); // the detached slots stay, out of the tree
    Unlink(i, row, m_slots[p].indexed);
    MarkDetached(i, true);
    if (notify)
        m_observers.Notify([](ITreeObserver& o) { o.OnEndRemove(); });
    if (caretInside) {
        m_caret = successor;
        ReportCaret(oldCaret);
    }
    return true;
}

bool CTreeStore::AttachItem(TreeItem item, TreeItem parent, InsertPos pos)
{
    const uint32_t i = LiveSlot(item);
    uint32_t p = 0;
    // A null parent leaves p at 0, the top level, while a stale one is refused instead of being
    // taken for it.
    if (!i || !(m_slots[i].flags & kDetached) || m_slots[i].parent != 0 || (parent && !(p = LiveSlot(parent)))) {
        StaleNote("AttachItem");
        return false;
    }
    if (m_slots[p].flags & kDetached)
        return false; // only into the tree itself
    uint32_t after = 0;
    if (pos.kind == InsertPos::Last) {
        after = LastChild(p);
    } else if (pos.kind == InsertPos::After) {
        after = LiveSlot(pos.after);
        // Detached roots have parent 0 as top-level items do, so the parent alone does not tell
        // them apart.
        if (!after || m_slots[after].parent != p || (m_slots[after].flags & kDetached))
            return false;
    }
    const bool notify = Reported(p);
    uint32_t row = m_slots[p].childCount;
    // Appending needs no count, as the row is childCount; after the first of three children it is
    // 0 + 1 = 1.
    if (after != LastChild(p) && (notify || m_slots[p].indexed))
        row = after ? RowOf(after) + 1 : 0;
    ReserveChildRoom(p); // before the report, as for an insertion
    if (notify) {
        const TreeItem parentItem = Handle(p);
        m_observers.Notify([&](ITreeObserver& o) { o.OnBeginInsert(parentItem, static_cast<int>(row)); });
    }
    MarkDetached(i, false);
    Link(i, p, after, row);
    BreakOrder();
    if (notify)
        m_observers.Notify([&](ITreeObserver& o) { o.OnEndInsert(item); });
    return true;
}

bool CTreeStore::FreeDetachedItem(TreeItem item)
{
    const uint32_t i = LiveSlot(item);
    if (!i || !(m_slots[i].flags & kDetached) || m_slots[i].parent != 0) {
        StaleNote("FreeDetachedItem");
        return false;
    }
    FreeSubtree(i);
    return true;
}

bool CTreeStore::MoveItem(TreeItem item, TreeItem parent, InsertPos pos)
{
    const uint32_t i = LiveSlot(item);
    uint32_t p = 0;
    if (!i || (m_slots[i].flags & kDetached) || (parent && !(p = LiveSlot(parent)))) {
        StaleNote("MoveItem");
        return false;
    }
    // Starting at p itself also catches a move into the item; linking it below itself would cut a
    // loop off from the tree.
    for (uint32_t a = p; a; a = m_slots[a].parent) {
        if (a == i)
            return false; // into its own subtree
    }
    if (m_slots[p].flags & kDetached)
        return false;
    uint32_t after = 0;
    if (pos.kind == InsertPos::Last) {
        after = LastChild(p);
    } else if (pos.kind == InsertPos::After) {
        after = LiveSlot(pos.after);
        if (!after || m_slots[after].parent != p)
            return false;
    }
    const uint32_t oldParent = m_slots[i].parent;
    // An item placed after itself must end here, since unlinking would take away its own anchor.
    if (after == i || (oldParent == p && PrevSibling(i) == after))
        return true; // it already stands there
    const uint32_t srcRow = RowOf(i);
    const uint32_t dstRow = after ? RowOf(after) + 1 : 0; // counted before the move
    if (oldParent != p)
        ReserveChildRoom(p); // before the report: nothing fails once the item is unlinked
    const bool notify = Notifying();
    if (notify) {
        const TreeItem from = Handle(oldParent), to = Handle(p);
        m_observers.Notify(
            [&](ITreeObserver& o) { o.OnBeginMove(from, static_cast<int>(srcRow), to, static_cast<int>(dstRow)); });
    }
    BreakOrder();
    Unlink(i, srcRow, m_slots[oldParent].indexed);
    // In A, B, C, D, moving A after C gives srcRow 0 and dstRow 3, but with A unlinked the place
    // is row 2. Moving D after A keeps dstRow 1, as D stood behind that place.
    const uint32_t newRow = (oldParent == p && srcRow < dstRow) ? dstRow - 1 : dstRow;
    Link(i, p, after, newRow);
    if (notify)
        m_observers.Notify([&](ITreeObserver& o) { o.OnEndMove(item); });
    return true;
}
