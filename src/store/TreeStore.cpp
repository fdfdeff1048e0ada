#include "store/TreeStore.h"

#include "store/TreeStoreFlags.h"

#include "base/AllocationFault.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

using namespace treestore;

// ---------------------------------------------------------------------------
// Store

CTreeStore::CTreeStore()
{
    static_assert(sizeof(void*) != 8 || sizeof(Slot) == 48, "a slot should stay at 48 bytes");
}

CTreeStore::~CTreeStore() = default;

void CTreeStore::StaleNote(const char* what) const
{
#ifndef NDEBUG
    // Says so in debug builds, a few times per store, without stopping.
    if (m_staleNotes < 8) {
        ++m_staleNotes;
        std::fprintf(stderr, "CTreeStore::%s: null or stale item\n", what);
    }
#else
    (void)what;
#endif
}

void CTreeStore::AddObserver(ITreeObserver* observer)
{
    m_observers.Add(observer);
}

void CTreeStore::RemoveObserver(ITreeObserver* observer)
{
    m_observers.Remove(observer);
}

// --- positional access -----------------------------------------------------

CTreeStore::ChildIndex& CTreeStore::IndexFor(uint32_t parent) const
{
    const Slot& ps = m_slots[parent];
    if (ps.indexed && m_lastIndex && m_lastIndexParent == parent)
        return *m_lastIndex;
    ChildIndex& ci = m_indexes[parent];
    m_lastIndexParent = parent;
    m_lastIndex = &ci;
    if (!ps.indexed) {
        ci.items.clear();
        ci.items.reserve(ps.childCount);
        uint32_t row = 0;
        for (uint32_t c = ps.first; c; c = m_slots[c].next) {
            ci.items.push_back(c);
            m_slots[c].row = row++;
        }
        ci.validRows = row;
        ps.indexed = true;
    }
    return ci;
}

uint32_t CTreeStore::RowOf(uint32_t index) const
{
    const Slot& s = m_slots[index];
    const Slot& ps = m_slots[s.parent];
    if (ps.first == index)
        return 0;
    if (m_slots[ps.first].prev == index)
        return ps.childCount - 1; // the last child
    if (!ps.indexed && ps.childCount <= kSmallParent) {
        uint32_t row = 0;
        for (uint32_t c = ps.first; c != index; c = m_slots[c].next)
            ++row;
        return row;
    }
    ChildIndex& ci = IndexFor(s.parent);
    if (s.row < ci.validRows && ci.items[s.row] == index)
        return s.row;
    // Renumber only up to the item asked for: after an edit in a long list a view
    // asks for rows near it, so the cost follows the distance, not the list length.
    const uint32_t n = static_cast<uint32_t>(ci.items.size());
    for (uint32_t r = ci.validRows; r < n; ++r) {
        const uint32_t c = ci.items[r];
        m_slots[c].row = r;
        if (c == index) {
            ci.validRows = r + 1;
            return r;
        }
    }
    ci.validRows = n; // not reached while the index matches the sibling list
    return s.row;
}

uint32_t CTreeStore::ChildAt(uint32_t parent, uint32_t row) const
{
    const Slot& ps = m_slots[parent];
    if (row >= ps.childCount)
        return 0;
    if (row == 0)
        return ps.first;
    if (row == ps.childCount - 1)
        return m_slots[ps.first].prev; // the last child
    if (!ps.indexed && ps.childCount <= kSmallParent) {
        uint32_t c = ps.first;
        while (row--)
            c = m_slots[c].next;
        return c;
    }
    return IndexFor(parent).items[row];
}

int CTreeStore::GetRow(TreeItem item) const
{
    const uint32_t i = LiveSlot(item);
    if (!i || ((m_slots[i].flags & kDetached) && m_slots[i].parent == 0))
        return -1; // a detached subtree's root has no row anywhere
    return static_cast<int>(RowOf(i));
}

// --- structure ---------------------------------------------------------------

// Takes the item out of its parent's sibling list (and index) / puts it in after
// `after` (0: first) at `row`. Inline: inserting is the loader's hot path.
void CTreeStore::Unlink(uint32_t index, uint32_t row, bool indexed)
{
    Slot& s = m_slots[index];
    Slot& ps = m_slots[s.parent];
    // The first child's prev is the last child: whoever follows in either place takes it over.
    if (ps.first == index)
        ps.first = s.next;
    else
        m_slots[s.prev].next = s.next;
    if (s.next)
        m_slots[s.next].prev = s.prev;
    else if (ps.first)
        m_slots[ps.first].prev = s.prev; // it was the last child
    --ps.childCount;
    if (indexed) {
        ChildIndex& ci = IndexFor(s.parent);
        ci.items.erase(ci.items.begin() + row);
        ci.validRows = std::min(ci.validRows, row);
    }
    s.parent = 0;
    s.prev = 0;
    s.next = 0;
}

void CTreeStore::Link(uint32_t index, uint32_t parent, uint32_t after, uint32_t row)
{
    Slot& s = m_slots[index];
    Slot& ps = m_slots[parent];
    const uint32_t first = ps.first;
    const uint32_t last = first ? m_slots[first].prev : 0;
    const bool atEnd = after == last;
    s.parent = parent;
    if (!after) {
        // The new first child: it takes over the link to the last child.
        s.prev = first ? last : index;
        s.next = first;
        if (first)
            m_slots[first].prev = index;
        ps.first = index;
    } else {
        s.prev = after;
        s.next = m_slots[after].next;
        m_slots[after].next = index;
        m_slots[s.next ? s.next : first].prev = index;
    }
    ++ps.childCount;
    if (ps.indexed) {
        ChildIndex& ci = IndexFor(parent); // room reserved by the caller
        if (atEnd && ci.validRows == ci.items.size()) {
            s.row = static_cast<uint32_t>(ci.items.size());
            ++ci.validRows;
            ci.items.push_back(index);
        } else {
            ci.items.insert(ci.items.begin() + row, index);
            ci.validRows = std::min(ci.validRows, row);
        }
    }
}

// Room for one more entry in an indexed parent's child index, so that Link cannot
// fail: an insertion, an attachment or a move calls it before it reports. Inline:
// the loader's parents have no index.
void CTreeStore::ReserveChildRoom(uint32_t parent)
{
    if (m_slots[parent].indexed)
        GrowChildIndex(parent);
}

void CTreeStore::GrowChildIndex(uint32_t parent)
{
    std::vector<uint32_t>& items = IndexFor(parent).items;
    if (items.size() < items.capacity())
        return;
    CAllocationFault::Check();
    items.reserve(std::max<size_t>(16, items.capacity() * 2));
}

TreeItem CTreeStore::InsertItem(std::string_view label, int image, int selectedImage, TreeItem parent, InsertPos pos)
{
    return InsertItem(label, image, selectedImage, parent, pos, TreeLabel::Own);
}

TreeItem CTreeStore::InsertItem(std::string_view label, int image, int selectedImage, TreeItem parent, InsertPos pos,
                                TreeLabel kind)
{
    uint32_t p = 0;
    if (parent && !(p = LiveSlot(parent))) {
        StaleNote("InsertItem");
        return {};
    }
    uint32_t after = 0; // 0: in front of the first child
    switch (pos.kind) {
    case InsertPos::First:
        break;
    case InsertPos::Last:
        after = LastChild(p);
        break;
    case InsertPos::After:
        after = LiveSlot(pos.after);
        if (!after || m_slots[after].parent != p)
            return {};
        break;
    default:
        return {};
    }
    if (!FitsImage(image) || !FitsImage(selectedImage) || !FitsLabel(label))
        return {};
    if (!m_freeHead && m_slots.size() >= std::numeric_limits<uint32_t>::max())
        return {};

    const bool atEnd = after == LastChild(p);
    const bool notify = Reported(p);
    // The new item's row, needed only for a report or to keep an index in step;
    // appending (the loader's case) never computes it.
    uint32_t row = m_slots[p].childCount;
    if (!atEnd && (notify || m_slots[p].indexed))
        row = after ? RowOf(after) + 1 : 0;

    // What can fail comes before the report, so that a throw leaves the store as it
    // was and the views told nothing: room in the parent's child index, the slot,
    // then the label's text (should that fail, the slot goes back). The slot is
    // taken first so that writing it overlaps the label's lookup.
    ReserveChildRoom(p);
    const bool reused = m_freeHead != 0;
    uint32_t i;
    if (reused) {
        i = m_freeHead;
        m_freeHead = m_slots[i].next;
        m_slots[i] = Slot();
    } else {
        i = static_cast<uint32_t>(m_slots.size());
        m_slots.emplace_back();
    }
    try {
        m_slots[i].label = kind == TreeLabel::Shared ? m_labels.Intern(label) : m_labels.Store(label);
    } catch (...) {
        if (reused) {
            m_slots[i].next = m_freeHead;
            m_freeHead = i;
        } else {
            m_slots.pop_back();
        }
        throw;
    }
    Slot& s = m_slots[i];
    s.gen = m_nextGen++;
    if (m_nextGen == 0)
        m_nextGen = 1;
    s.flags = m_slots[p].flags & kDetached;
    s.image = static_cast<int8_t>(image);
    s.selImage = static_cast<int8_t>(selectedImage);

    const TreeItem item = Handle(i);
    if (notify) {
        const TreeItem parentItem = Handle(p);
        m_observers.Notify([&](ITreeObserver& o) { o.OnBeginInsert(parentItem, static_cast<int>(row)); });
    }
    Link(i, p, after, row);
    ++m_live;
    if (m_inOrder)
        TrackOrder(i, p, !reused && atEnd);
    if (notify)
        m_observers.Notify([&](ITreeObserver& o) { o.OnEndInsert(item); });
    return item;
}

// Slot numbers follow document order while every item joined the tree as the new
// last item in document order in a slot of its own: the last child of an item on
// the path down to the last item (a load appends so). The path is kept as a stack
// and a flag on its slots; any other insertion, a move or an attach ends the order
// until the store is emptied. Deleting keeps it: the remaining slots keep their order.
void CTreeStore::TrackOrder(uint32_t index, uint32_t parent, bool appended)
{
    if (!appended || (m_slots[parent].flags & kDetached) || (parent && !(m_slots[parent].flags & kRightmost))) {
        BreakOrder();
        return;
    }
    while (!m_rightmost.empty() && m_rightmost.back() != parent) {
        m_slots[m_rightmost.back()].flags &= static_cast<uint8_t>(~kRightmost);
        m_rightmost.pop_back();
    }
    m_slots[index].flags |= kRightmost;
    m_rightmost.push_back(index);
}

void CTreeStore::BreakOrder()
{
    for (const uint32_t i : m_rightmost)
        m_slots[i].flags &= static_cast<uint8_t>(~kRightmost);
    m_rightmost = {};
    m_inOrder = false;
}

bool CTreeStore::FreeSubtree(uint32_t root)
{
    // Post-order without a stack: go down to a leaf, free it, continue with its next
    // sibling or, after the last one, with its parent, which is then a leaf.
    bool caretInside = false;
    uint32_t cur = root;
    for (;;) {
        while (m_slots[cur].first)
            cur = m_slots[cur].first;
        Slot& s = m_slots[cur];
        const uint32_t next = s.next;
        const uint32_t parent = s.parent;
        if (s.indexed) {
            m_indexes.erase(cur);
            s.indexed = false;
            if (m_lastIndexParent == cur)
                m_lastIndex = nullptr;
        }
        if (s.flags & kExpanded)
            --m_expandedCount;
        if (cur == m_caret)
            caretInside = true;
        s.gen = 0;
        s.data = 0;
        s.label = nullptr;
        s.flags = 0;
        s.next = m_freeHead;
        m_freeHead = cur;
        --m_live;
        if (cur == root)
            break;
        if (next) {
            cur = next;
        } else {
            m_slots[parent].first = 0;
            cur = parent;
        }
    }
    return caretInside;
}

bool CTreeStore::DeleteItem(TreeItem item)
{
    const uint32_t i = LiveSlot(item);
    if (!i) {
        StaleNote("DeleteItem");
        return false;
    }
    const uint32_t p = m_slots[i].parent;
    if (p == 0 && (m_slots[i].flags & kDetached)) {
        FreeSubtree(i); // a detached subtree's root is in no sibling list
        return true;
    }
    const bool notify = Reported(p);
    // The row first: RowOf may build the parent's index, which must then lose the slot.
    const uint32_t row = (notify || m_slots[p].indexed) ? RowOf(i) : 0;
    const bool indexed = m_slots[p].indexed;
    if (notify) {
        const TreeItem parentItem = Handle(p);
        m_observers.Notify([&](ITreeObserver& o) { o.OnBeginRemove(parentItem, static_cast<int>(row)); });
    }

    const TreeItem oldCaret = Handle(m_caret);
    const Slot& s = m_slots[i];
    const uint32_t prev = PrevSibling(i);
    const uint32_t successor = s.next ? s.next : prev ? prev : p;
    Unlink(i, row, indexed);
    const bool caretInside = FreeSubtree(i);

    if (notify)
        m_observers.Notify([](ITreeObserver& o) { o.OnEndRemove(); });
    if (caretInside) {
        m_caret = successor;
        ReportCaret(oldCaret);
    }
    return true;
}

void CTreeStore::DeleteAllItems()
{
    const TreeItem oldCaret = Handle(m_caret);
    const bool notify = Notifying();
    if (notify)
        m_observers.Notify([](ITreeObserver& o) { o.OnBeginReset(); });
    // Generations are store-wide stamps, so the slots can go: no new item will
    // carry the stamp of an old handle.
    m_slots.Reset();
    m_indexes = {};
    m_lastIndex = nullptr;
    m_labels.Reset();
    m_freeHead = 0;
    m_rightmost = {};
    m_inOrder = true;
    m_live = 0;
    m_expandedCount = 0;
    m_caret = 0;
    if (notify)
        m_observers.Notify([](ITreeObserver& o) { o.OnEndReset(); });
    if (oldCaret)
        ReportCaret(oldCaret);
}

void CTreeStore::SwapContents(CTreeStore& other)
{
    if (&other == this)
        return;
    const TreeItem oldCaret = Handle(m_caret);
    const TreeItem otherOldCaret = other.Handle(other.m_caret);
    const bool notify = Notifying();
    const bool otherNotify = other.Notifying();
    if (notify)
        m_observers.Notify([](ITreeObserver& o) { o.OnBeginReset(); });
    if (otherNotify)
        other.m_observers.Notify([](ITreeObserver& o) { o.OnBeginReset(); });
    m_slots.Swap(other.m_slots);
    std::swap(m_indexes, other.m_indexes); // the nodes stay put: the last index used goes along
    std::swap(m_lastIndexParent, other.m_lastIndexParent);
    std::swap(m_lastIndex, other.m_lastIndex);
    m_labels.Swap(other.m_labels);
    std::swap(m_freeHead, other.m_freeHead);
    std::swap(m_inOrder, other.m_inOrder);
    std::swap(m_rightmost, other.m_rightmost);
    std::swap(m_live, other.m_live);
    std::swap(m_expandedCount, other.m_expandedCount);
    std::swap(m_caret, other.m_caret);
    // Generations are store-wide stamps: neither store makes one the other has used.
    m_nextGen = other.m_nextGen = std::max(m_nextGen, other.m_nextGen);
    if (notify)
        ReportReplaced(oldCaret);
    if (otherNotify)
        other.ReportReplaced(otherOldCaret);
}

void CTreeStore::ReportReplaced(TreeItem oldCaret)
{
    m_observers.Notify([](ITreeObserver& o) { o.OnEndReset(); });
    ReportExpandedItems();
    if (oldCaret || m_caret)
        ReportCaret(oldCaret);
}

size_t CTreeStore::GetCount() const
{
    return m_live;
}

// --- item attributes ---------------------------------------------------------

std::string_view CTreeStore::GetItemText(TreeItem item) const
{
    const uint32_t i = LiveSlot(item);
    return i ? CLabelArena::View(m_slots[i].label) : std::string_view();
}

bool CTreeStore::SetItemText(TreeItem item, std::string_view label)
{
    const uint32_t i = LiveSlot(item);
    if (!i) {
        StaleNote("SetItemText");
        return false;
    }
    if (!FitsLabel(label))
        return false;
    // The old text stays in the arena (until the store is emptied), so views of it
    // handed out earlier stay readable.
    m_slots[i].label = m_labels.Store(label);
    if (Reported(i))
        m_observers.Notify([&](ITreeObserver& o) { o.OnItemChanged(item); });
    return true;
}

int CTreeStore::GetItemImage(TreeItem item) const
{
    const uint32_t i = LiveSlot(item);
    return i ? m_slots[i].image : -1;
}

int CTreeStore::GetItemSelectedImage(TreeItem item) const
{
    const uint32_t i = LiveSlot(item);
    return i ? m_slots[i].selImage : -1;
}

bool CTreeStore::SetItemImage(TreeItem item, int image, int selectedImage)
{
    const uint32_t i = LiveSlot(item);
    if (!i) {
        StaleNote("SetItemImage");
        return false;
    }
    if (!FitsImage(image) || !FitsImage(selectedImage))
        return false;
    m_slots[i].image = static_cast<int8_t>(image);
    m_slots[i].selImage = static_cast<int8_t>(selectedImage);
    if (Reported(i))
        m_observers.Notify([&](ITreeObserver& o) { o.OnItemChanged(item); });
    return true;
}

bool CTreeStore::IsBold(TreeItem item) const
{
    const uint32_t i = LiveSlot(item);
    return i && (m_slots[i].flags & kBold);
}

bool CTreeStore::SetBold(TreeItem item, bool bold)
{
    const uint32_t i = LiveSlot(item);
    if (!i) {
        StaleNote("SetBold");
        return false;
    }
    if (bold)
        m_slots[i].flags |= kBold;
    else
        m_slots[i].flags &= static_cast<uint8_t>(~kBold);
    if (Reported(i))
        m_observers.Notify([&](ITreeObserver& o) { o.OnItemChanged(item); });
    return true;
}

bool CTreeStore::SetItemKind(TreeItem item, TreeKind kind)
{
    const uint32_t i = LiveSlot(item);
    if (!i) {
        StaleNote("SetItemKind");
        return false;
    }
    if (kind == TreeKind::Element || m_slots[i].data != 0)
        return false;
    const auto bits = static_cast<uint8_t>((uint8_t(kind) - uint8_t(TreeKind::Text)) << kKindShift);
    m_slots[i].flags = static_cast<uint8_t>((m_slots[i].flags & ~kKindMask) | bits);
    if (Reported(i))
        m_observers.Notify([&](ITreeObserver& o) { o.OnItemChanged(item); });
    return true;
}

bool CTreeStore::SetItemData(TreeItem item, uintptr_t data)
{
    const uint32_t i = LiveSlot(item);
    if (!i) {
        StaleNote("SetItemData");
        return false;
    }
    m_slots[i].data = data;
    return true;
}

// --- navigation ----------------------------------------------------------------

TreeItem CTreeStore::GetNextItem(TreeItem item, TreeNext code) const
{
    switch (code) {
    case TreeNext::Root:
        return Handle(m_slots[0].first);
    case TreeNext::Caret:
        return Handle(m_caret);
    default:
        break;
    }
    const uint32_t i = LiveSlot(item);
    if (!i)
        return {};
    const Slot& s = m_slots[i];
    switch (code) {
    case TreeNext::Child:
        return Handle(s.first);
    case TreeNext::Next:
        return Handle(s.next);
    case TreeNext::Previous:
        return Handle(PrevSibling(i));
    case TreeNext::Parent:
        return Handle(s.parent);
    default:
        return {};
    }
}

// --- caret and expansion -------------------------------------------------------

void CTreeStore::ReportCaret(TreeItem oldCaret)
{
    // Inside an update the move is reported once, after the reset.
    if (m_updateDepth > 0)
        return;
    const TreeItem newCaret = Handle(m_caret);
    m_observers.Notify([&](ITreeObserver& o) { o.OnSelChanged(oldCaret, newCaret); });
}

bool CTreeStore::SelectItem(TreeItem item)
{
    uint32_t i = 0;
    if (item && !(i = LiveSlot(item))) {
        StaleNote("SelectItem");
        return false;
    }
    if (i == m_caret)
        return true;
    const TreeItem oldCaret = Handle(m_caret);
    m_caret = i;
    ReportCaret(oldCaret);
    return true;
}

bool CTreeStore::SetExpanded(uint32_t index, bool expanded)
{
    Slot& s = m_slots[index];
    if (bool(s.flags & kExpanded) == expanded)
        return false;
    if (expanded) {
        s.flags |= kExpanded;
        ++m_expandedCount;
    } else {
        s.flags &= static_cast<uint8_t>(~kExpanded);
        --m_expandedCount;
    }
    if (Reported(index)) {
        const TreeItem item = Handle(index);
        m_observers.Notify([&](ITreeObserver& o) { o.OnExpandChanged(item, expanded); });
    }
    return true;
}

bool CTreeStore::Expand(TreeItem item, TreeExpand code)
{
    const uint32_t i = LiveSlot(item);
    if (!i) {
        StaleNote("Expand");
        return false;
    }
    const bool now = m_slots[i].flags & kExpanded;
    SetExpanded(i, code == TreeExpand::Expand ? true : code == TreeExpand::Collapse ? false : !now);
    return true;
}

bool CTreeStore::IsExpanded(TreeItem item) const
{
    const uint32_t i = LiveSlot(item);
    return i && (m_slots[i].flags & kExpanded);
}

bool CTreeStore::EnsureVisible(TreeItem item)
{
    const uint32_t i = LiveSlot(item);
    if (!i) {
        StaleNote("EnsureVisible");
        return false;
    }
    // Outermost first, so that a view opens the path from the top.
    std::vector<uint32_t> path;
    for (uint32_t p = m_slots[i].parent; p; p = m_slots[p].parent)
        path.push_back(p);
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        SetExpanded(*it, true);
    return true;
}

// --- batched updates -------------------------------------------------------------

void CTreeStore::BeginUpdate()
{
    if (m_updateDepth++ > 0)
        return;
    m_caretAtUpdate = Handle(m_caret);
    m_observers.Notify([](ITreeObserver& o) { o.OnBeginReset(); });
}

void CTreeStore::EndUpdate()
{
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    m_observers.Notify([](ITreeObserver& o) { o.OnEndReset(); });
    ReportExpandedItems();
    const TreeItem oldCaret = m_caretAtUpdate;
    m_caretAtUpdate = {};
    if (oldCaret != Handle(m_caret))
        ReportCaret(oldCaret);
}

void CTreeStore::ReportExpandedItems()
{
    if (m_expandedCount == 0 || m_observers.empty())
        return;
    // Pre-order walk without a stack; parents are reported before their children.
    uint32_t cur = m_slots[0].first;
    while (cur) {
        const Slot& s = m_slots[cur];
        if (s.flags & kExpanded) {
            const TreeItem item = Handle(cur);
            m_observers.Notify([&](ITreeObserver& o) { o.OnExpandChanged(item, true); });
        }
        if (m_slots[cur].first) {
            cur = m_slots[cur].first;
            continue;
        }
        while (cur && !m_slots[cur].next)
            cur = m_slots[cur].parent;
        if (cur)
            cur = m_slots[cur].next;
    }
}

size_t CTreeStore::MemoryUsage() const
{
    size_t bytes = sizeof(*this) + m_slots.size() * sizeof(Slot) + m_labels.Bytes();
    // An unordered_map node holds the key, the value and a next pointer; buckets are pointers.
    bytes += m_indexes.bucket_count() * sizeof(void*);
    for (const auto& [parent, ci] : m_indexes)
        bytes += sizeof(void*) + sizeof(parent) + sizeof(ci) + ci.items.size() * sizeof(uint32_t);
    bytes += m_observers.MemoryUsage();
    return bytes;
}

size_t CTreeStore::MemoryReserved() const
{
    size_t bytes = (m_slots.capacity() - m_slots.size()) * sizeof(Slot) + m_labels.Reserved();
    for (const auto& entry : m_indexes)
        bytes += (entry.second.items.capacity() - entry.second.items.size()) * sizeof(uint32_t);
    return bytes;
}
