#include "store/TreeStore.h"

#include "base/AllocationFault.h"
#include "base/DeferredRelease.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>
#include <type_traits>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

constexpr uint8_t kExpanded = 1;
constexpr uint8_t kBold = 2;
constexpr uint8_t kDetached = 4;  // the slot belongs to a detached subtree
constexpr uint8_t kRightmost = 8; // on the path to the last item in document order (see TrackOrder)
// Bits 4 to 6 hold the kind of an item without a record (CTreeStore::kKindMask).

// Parents with at most this many children answer positional requests by walking
// their short sibling list, so that most parents never need an index.
constexpr uint32_t kSmallParent = 8;

bool FitsImage(int image)
{
    return image >= std::numeric_limits<int8_t>::min() && image <= std::numeric_limits<int8_t>::max();
}

bool FitsLabel(std::string_view label)
{
    return label.size() < std::numeric_limits<uint32_t>::max();
}

} // namespace

// ---------------------------------------------------------------------------
// Slot array

namespace {

size_t PageBytes()
{
#if defined(__linux__)
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return page;
#else
    return 1;
#endif
}

size_t RoundToPages(size_t bytes)
{
    const size_t page = PageBytes();
    return (bytes + page - 1) / page * page;
}

// A new mapping of bytes (whole pages); null when none can be had.
void* MapSlots(size_t bytes)
{
#if defined(__linux__)
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
#else
    return std::malloc(bytes);
#endif
}

void ReleaseSlots(void* p, size_t bytes) noexcept
{
#if defined(__linux__)
    CDeferredRelease::Unmap(p, bytes);
#else
    CDeferredRelease::Free(p, bytes);
#endif
}

#if defined(__linux__)
// Moves the pages at [from, from + bytes) to stand at `to`, in place of what was there.
bool MovePages(char* from, size_t bytes, char* to)
{
    return mremap(from, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, to) != MAP_FAILED;
}
#endif

} // namespace

CTreeStore::SlotArray::~SlotArray()
{
    ReleaseSlots(m_data, m_bytes);
}

size_t CTreeStore::SlotArray::PieceAlign()
{
    const size_t page = PageBytes();
    return page / std::gcd(page, sizeof(Slot));
}

void CTreeStore::SlotArray::Reset() noexcept
{
    // Slot 0 needs a mapping, and emptying must not fail half-way: a large mapping is
    // swapped for one of the first size only when that can be had, else it is kept.
    const size_t first = RoundToPages(kFirstCapacity * sizeof(Slot));
    if (m_bytes > first) {
        if (void* fresh = MapSlots(first)) {
            ReleaseSlots(m_data, m_bytes);
            m_data = static_cast<Slot*>(fresh);
            m_bytes = first;
            m_pieces.clear();
        }
    }
    ::new (static_cast<void*>(m_data)) Slot();
    m_size = 1;
}

void CTreeStore::SlotArray::Grow(size_t slots)
{
    static_assert(std::is_trivially_copyable_v<Slot> && std::is_trivially_destructible_v<Slot>,
                  "slots are moved as bytes");
    CAllocationFault::Check();
    size_t wanted = std::max(slots, m_bytes ? 2 * capacity() : kFirstCapacity);
    if (wanted > std::numeric_limits<size_t>::max() / 2 / sizeof(Slot))
        throw std::bad_alloc();
    const size_t bytes = RoundToPages(wanted * sizeof(Slot));
#if defined(__linux__)
    if (!m_data) {
        void* p = MapSlots(bytes);
        if (!p)
            throw std::bad_alloc();
        m_data = static_cast<Slot*>(p);
        m_bytes = bytes;
        return;
    }
    if (m_pieces.empty()) {
        void* p = mremap(m_data, m_bytes, bytes, MREMAP_MAYMOVE);
        if (p == MAP_FAILED)
            throw std::bad_alloc(); // the old mapping is still there, unchanged
        m_data = static_cast<Slot*>(p);
        m_bytes = bytes;
        return;
    }
    // In pieces: each moves on its own into a new mapping, at the same offset; should
    // one fail, those moved go back.
    std::vector<size_t> bounds;
    bounds.reserve(m_pieces.size() + 2);
    m_pieces.reserve(m_pieces.size() + 1); // before anything moves
    char* fresh = static_cast<char*>(MapSlots(bytes));
    if (!fresh)
        throw std::bad_alloc();
    char* old = reinterpret_cast<char*>(m_data);
    bounds.push_back(0);
    bounds.insert(bounds.end(), m_pieces.begin(), m_pieces.end());
    bounds.push_back(m_bytes);
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
        if (!MovePages(old + bounds[i], bounds[i + 1] - bounds[i], fresh + bounds[i])) {
            while (i-- > 0)
                MovePages(fresh + bounds[i], bounds[i + 1] - bounds[i], old + bounds[i]);
            munmap(fresh, bytes);
            throw std::bad_alloc();
        }
    }
    m_data = reinterpret_cast<Slot*>(fresh);
    if (m_bytes < bytes)
        m_pieces.push_back(m_bytes); // the new room is a piece of its own (and the last)
    m_bytes = bytes;
#else
    void* p = std::realloc(m_data, bytes);
    if (!p)
        throw std::bad_alloc(); // the old block is still there, unchanged
    m_data = static_cast<Slot*>(p);
    m_bytes = bytes;
#endif
}

void CTreeStore::SlotArray::TakeAt(size_t at, SlotArray& other)
{
    const size_t used = RoundToPages(other.m_size * sizeof(Slot));
    const size_t first = RoundToPages(kFirstCapacity * sizeof(Slot));
    void* replacement = MapSlots(first); // other's new slot 0, before anything changes
    if (!replacement)
        throw std::bad_alloc();
    try {
        if (at + other.m_size > capacity())
            Grow(at + other.m_size);
        m_pieces.reserve(m_pieces.size() + 2);
    } catch (...) {
        ReleaseSlots(replacement, first);
        throw;
    }
    for (size_t i = m_size; i < at; ++i)
        ::new (static_cast<void*>(m_data + i)) Slot();
    char* to = reinterpret_cast<char*>(m_data + at);
    char* from = reinterpret_cast<char*>(other.m_data);
#if defined(__linux__)
    // The pages move; the rest of other's mapping goes.
    if (other.m_pieces.empty() && MovePages(from, used, to)) {
        if (other.m_bytes > used)
            munmap(from + used, other.m_bytes - used);
        // The pieces' bounds, in order: where the moved pages begin and end.
        const size_t begin = at * sizeof(Slot);
        m_pieces.push_back(begin);
        if (begin + used < m_bytes)
            m_pieces.push_back(begin + used);
        std::sort(m_pieces.begin(), m_pieces.end());
        m_pieces.erase(std::unique(m_pieces.begin(), m_pieces.end()), m_pieces.end());
    } else {
        std::memcpy(to, from, other.m_size * sizeof(Slot));
        ReleaseSlots(from, other.m_bytes);
    }
#else
    std::memcpy(to, from, other.m_size * sizeof(Slot));
    ReleaseSlots(from, other.m_bytes);
#endif
    m_size = at + other.m_size;
    other.m_data = static_cast<Slot*>(replacement);
    other.m_bytes = first;
    other.m_pieces.clear();
    ::new (static_cast<void*>(other.m_data)) Slot();
    other.m_size = 1;
}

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
inline void CTreeStore::Unlink(uint32_t index, uint32_t row, bool indexed)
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

inline void CTreeStore::Link(uint32_t index, uint32_t parent, uint32_t after, uint32_t row)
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
inline void CTreeStore::ReserveChildRoom(uint32_t parent)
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
        if (!after || m_slots[after].parent != p || (m_slots[after].flags & kDetached))
            return false;
    }
    const bool notify = Reported(p);
    uint32_t row = m_slots[p].childCount;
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
    const uint32_t newRow = (oldParent == p && srcRow < dstRow) ? dstRow - 1 : dstRow;
    Link(i, p, after, newRow);
    if (notify)
        m_observers.Notify([&](ITreeObserver& o) { o.OnEndMove(item); });
    return true;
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

// --- loading in parts ----------------------------------------------------------------

namespace {

// Generations run from 1 to 2^32 - 1 and then start again at 1 (0 marks a free slot).
uint32_t GenerationAfter(uint32_t gen, uint64_t steps)
{
    constexpr uint64_t kGenerations = std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>((uint64_t(gen) - 1 + steps) % kGenerations + 1);
}

} // namespace

std::vector<CTreeStore::PartPlace> CTreeStore::PlaceParts(std::span<const CTreeStore* const> parts,
                                                          std::span<const uint32_t> standIns) const
{
    const size_t align = SlotArray::PieceAlign();
    const auto roundUp = [align](uint64_t n) { return (n + align - 1) / align * align; };
    std::vector<PartPlace> places(parts.size());
    // An empty store takes a first part without stand-ins whole, in its own numbers.
    const bool empty = m_slots.size() == 1 && m_live == 0;
    uint64_t next = m_slots.size();
    uint32_t gen = m_nextGen;
    for (size_t k = 0; k < parts.size(); ++k) {
        PartPlace& place = places[k];
        place.standIns = standIns[k];
        const uint64_t base = (k == 0 && empty && place.standIns == 0) ? 0 : roundUp(next);
        place.base = base > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                                 : static_cast<uint32_t>(base);
        place.genBase = gen;
        next = base + parts[k]->m_slots.size();
        gen = GenerationAfter(gen, parts[k]->m_nextGen - 1);
    }
    return places;
}

bool CTreeStore::PreparePart(const PartPlace& place, std::span<const uint32_t> open)
{
    const uint32_t n = static_cast<uint32_t>(m_slots.size());
    const uint32_t standIns = place.standIns;
    // Built by appending alone: no free slots, no detached or moved items, no
    // indexes; the stand-ins a chain from the top level.
    if (open.size() != standIns || standIns >= n || m_freeHead != 0 || !m_inOrder || !m_indexes.empty() ||
        uint64_t(place.base) + n > std::numeric_limits<uint32_t>::max() || (place.base == 0 && standIns != 0))
        return false;
    for (uint32_t i = 1; i <= standIns; ++i) {
        if (m_slots[i].parent != i - 1 || m_slots[i - 1].first != i)
            return false;
    }
    const uint32_t base = place.base;
    const auto moved = [base](uint32_t link) { return link ? link + base : 0; };
    Slot& top = m_slots[0];
    top.first = moved(top.first);
    for (uint32_t i = 1; i < n; ++i) {
        Slot& s = m_slots[i];
        s.parent = PartSlot(place, open, s.parent);
        s.first = moved(s.first);
        s.next = moved(s.next);
        s.prev = moved(s.prev);
        s.gen = GenerationAfter(place.genBase, s.gen - 1);
        s.flags &= static_cast<uint8_t>(~kRightmost);
    }
    return true;
}

void CTreeStore::DropIndex(uint32_t parent)
{
    if (!m_slots[parent].indexed)
        return;
    m_indexes.erase(parent);
    m_slots[parent].indexed = false;
    if (m_lastIndexParent == parent)
        m_lastIndex = nullptr;
}

// The run of count siblings from first on (first's prev leads to the last of them)
// becomes parent's last children.
void CTreeStore::AppendChildren(uint32_t parent, uint32_t first, uint32_t count)
{
    Slot& ps = m_slots[parent];
    const uint32_t last = m_slots[first].prev;
    if (ps.first) {
        const uint32_t oldLast = m_slots[ps.first].prev;
        m_slots[oldLast].next = first;
        m_slots[first].prev = oldLast;
        m_slots[ps.first].prev = last;
    } else {
        ps.first = first;
    }
    ps.childCount += count;
    DropIndex(parent); // rebuilt when a view asks
}

void CTreeStore::AppendPart(CTreeStore& part, const PartPlace& place, std::span<const uint32_t> open)
{
    const uint32_t base = place.base;
    const uint32_t standIns = place.standIns;
    const uint32_t usedGens = part.m_nextGen - 1;
    std::vector<uint32_t> path;
    path.reserve(part.m_rightmost.size());
    for (const uint32_t local : part.m_rightmost)
        path.push_back(PartSlot(place, open, local));
    // The path down to the new last item continues this store's at the open elements.
    bool inOrder = m_inOrder && part.m_inOrder && m_rightmost.size() >= standIns &&
                   std::equal(open.begin(), open.end(), m_rightmost.begin());
    if (base == 0) {
        // An empty store takes the part whole.
        m_labels.Adopt(part.m_labels);
        m_slots.Swap(part.m_slots);
        m_live = part.m_live;
        m_freeHead = 0;
        m_indexes.clear();
        m_lastIndex = nullptr;
        inOrder = part.m_inOrder;
    } else {
        m_labels.Adopt(part.m_labels);
        m_slots.TakeAt(base, part.m_slots);
        // Level 0 is the part's top level, level i the children of stand-in i; each but
        // the last has the next stand-in as its first child, which stays behind.
        for (uint32_t i = 0; i <= standIns; ++i) {
            const Slot& owner = m_slots[base + i];
            uint32_t first = owner.first;
            uint32_t count = owner.childCount;
            if (i < standIns) {
                const uint32_t last = m_slots[first].prev;
                first = m_slots[first].next;
                --count;
                if (count == 0)
                    continue;
                m_slots[first].prev = last;
            }
            if (count > 0)
                AppendChildren(i == 0 ? 0 : open[i - 1], first, count);
        }
        for (uint32_t i = 0; i <= standIns; ++i)
            m_slots[base + i] = Slot();
        m_live += part.m_live - standIns;
    }
    m_nextGen = GenerationAfter(place.genBase, usedGens);
    if (inOrder) {
        for (const uint32_t i : m_rightmost)
            m_slots[i].flags &= static_cast<uint8_t>(~kRightmost);
        for (const uint32_t i : path)
            m_slots[i].flags |= kRightmost;
        m_rightmost = std::move(path);
        m_inOrder = true;
    } else {
        BreakOrder();
    }
    part.m_live = 0;
    part.m_rightmost.clear();
    part.m_inOrder = true;
    part.m_nextGen = 1;
    part.m_slots.Reset();
}

// --- consistency ---------------------------------------------------------------------

std::string CTreeStore::CheckConsistency() const
{
    const auto problem = [](const char* what, uint32_t slot) {
        return std::string(what) + " at slot " + std::to_string(slot);
    };
    const uint32_t n = static_cast<uint32_t>(m_slots.size());
    if (m_slots[0].gen != 0)
        return problem("the top level has a generation", 0);
    // Every list, from the top level down, in pre-order without recursion: the
    // children's links and counts, and whether the walk meets slots in ascending order.
    std::vector<uint32_t> gens;
    std::vector<uint32_t> lastPath; // the path down to the last item met
    size_t reached = 0;
    bool ascending = true;
    uint32_t previous = 0;
    std::vector<uint32_t> path;
    // Checks parent's child list; false with why set when it does not hold.
    std::string why;
    const auto checkList = [&](uint32_t parent) {
        const Slot& ps = m_slots[parent];
        uint32_t count = 0;
        uint32_t last = 0;
        for (uint32_t c = ps.first; c; c = m_slots[c].next) {
            if (c >= n || m_slots[c].gen == 0) {
                why = problem("a child link to a free or missing slot", parent);
                return false;
            }
            if (m_slots[c].parent != parent) {
                why = problem("a child whose parent link is another", c);
                return false;
            }
            if (c != ps.first && m_slots[c].prev != last) {
                why = problem("a previous link that is not the previous sibling", c);
                return false;
            }
            last = c;
            if (++count > n) {
                why = problem("a sibling cycle", parent);
                return false;
            }
        }
        if (count != ps.childCount) {
            why = problem("a child count that is not the children's number", parent);
            return false;
        }
        if (ps.first && m_slots[ps.first].prev != last) {
            why = problem("a first child whose previous link is not the last child", parent);
            return false;
        }
        if (ps.indexed) {
            const auto it = m_indexes.find(parent);
            if (it == m_indexes.end()) {
                why = problem("an index flag without an index", parent);
                return false;
            }
            uint32_t row = 0;
            for (uint32_t c = ps.first; c; c = m_slots[c].next, ++row) {
                if (row >= it->second.items.size() || it->second.items[row] != c) {
                    why = problem("a child index that is not the child list", parent);
                    return false;
                }
            }
            if (row != it->second.items.size()) {
                why = problem("a child index longer than the child list", parent);
                return false;
            }
        }
        return true;
    };
    if (!checkList(0))
        return why;
    // Pre-order: the slot, then its children.
    uint32_t cur = m_slots[0].first;
    while (cur) {
        const Slot& s = m_slots[cur];
        ++reached;
        gens.push_back(s.gen);
        if (cur < previous)
            ascending = false;
        previous = cur;
        while (!path.empty() && path.back() != s.parent)
            path.pop_back();
        path.push_back(cur);
        lastPath = path;
        if (!checkList(cur))
            return why;
        if (s.first) {
            cur = s.first;
            continue;
        }
        while (cur && !m_slots[cur].next)
            cur = m_slots[cur].parent;
        if (cur)
            cur = m_slots[cur].next;
    }
    size_t detached = 0;
    size_t live = 0;
    for (uint32_t i = 1; i < n; ++i) {
        if (m_slots[i].gen == 0)
            continue;
        ++live;
        if (m_slots[i].flags & kDetached) {
            ++detached;
            gens.push_back(m_slots[i].gen);
        }
    }
    if (live != m_live)
        return "the live count is " + std::to_string(m_live) + ", the live slots " + std::to_string(live);
    if (reached + detached != live)
        return std::to_string(live - reached - detached) + " live slots are in no list";
    std::sort(gens.begin(), gens.end());
    if (std::adjacent_find(gens.begin(), gens.end()) != gens.end())
        return "two items share a generation";
    if (m_inOrder) {
        if (!ascending)
            return "document order is claimed, but the slots do not follow it";
        if (m_rightmost != lastPath)
            return "the path down to the last item is not the one kept";
        std::vector<bool> onPath(n);
        for (const uint32_t i : lastPath)
            onPath[i] = true;
        for (uint32_t i = 1; i < n; ++i) {
            if (bool(m_slots[i].flags & kRightmost) != onPath[i])
                return problem("a last-item path flag that is wrong", i);
        }
    }
    return {};
}
