#pragma once
// The tree control's store: the document's only copy of its elements and texts.
// Plain C++ with contiguous storage and no object per item, so that millions of
// items stay cheap. Items are reached through TreeItem handles, which are small
// values that detect use after deletion: a stale or null handle is safe to pass,
// getters answer empty and setters answer false.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/LabelArena.h"
#include "store/ObserverList.h"

class TreeItem {
public:
    constexpr TreeItem() = default;
    explicit constexpr operator bool() const { return m_index != 0; }
    constexpr bool operator==(const TreeItem&) const = default;

    // A 64-bit value for Qt's model indexes and for hashing; 0 is the null handle.
    constexpr uint64_t Pack() const { return (uint64_t(m_gen) << 32) | m_index; }
    static constexpr TreeItem Unpack(uint64_t v) { return TreeItem(uint32_t(v), uint32_t(v >> 32)); }

private:
    friend class CTreeStore;
    constexpr TreeItem(uint32_t index, uint32_t gen) : m_index(index), m_gen(gen) {}
    uint32_t m_index = 0; // slot in the store; 0 is never used
    uint32_t m_gen = 0;   // generation of the slot when the handle was made
};

// Where InsertItem puts the new item among its parent's children.
struct InsertPos {
    enum Kind { First, Last, After };
    Kind kind = Last;
    TreeItem after; // the sibling to follow, for After
    static InsertPos AtFirst() { return {First, {}}; }
    static InsertPos AtLast() { return {Last, {}}; }
    static InsertPos AfterItem(TreeItem sibling) { return {After, sibling}; }
};

enum class TreeNext { Root, Child, Next, Previous, Parent, Caret };

// How InsertItem keeps a label. Shared labels are stored once per distinct text
// (element names repeat a lot: the loader passes Shared for them); Own labels are
// copied as they are (texts, which rarely repeat). Only labels of up to 64 bytes are
// shared; longer ones are always copied.
enum class TreeLabel { Own, Shared };
enum class TreeExpand { Expand, Collapse, Toggle };

// What an item stands for in the document. An element carries its record as item
// data; every other kind has none and is told by bits of its slot, so it costs no
// more than a text item. A text item that is one CDATA section in the file is Cdata;
// the markup's label is its text: a comment's text, a processing instruction's
// target and data ("target data", or the target alone), the document type
// declaration as written between "<!" and ">" ("DOCTYPE name ...").
enum class TreeKind : uint8_t { Element, Text, Cdata, Comment, ProcessingInstruction, Doctype };

// Told of every change, for a view's adapter and the pane. Rows are 0-based among
// the parent's children; a null parent stands for the top level.
class ITreeObserver {
public:
    virtual ~ITreeObserver() = default;
    virtual void OnBeginInsert(TreeItem /*parent*/, int /*row*/) {}
    virtual void OnEndInsert(TreeItem /*item*/) {}
    virtual void OnBeginRemove(TreeItem /*parent*/, int /*row*/) {} // the item at row and its descendants
    virtual void OnEndRemove() {}
    // One item with its subtree moves from (srcParent, srcRow) to stand before the
    // item at dstRow of dstParent, rows counted before the move (Qt's convention).
    virtual void OnBeginMove(TreeItem /*srcParent*/, int /*srcRow*/, TreeItem /*dstParent*/, int /*dstRow*/) {}
    virtual void OnEndMove(TreeItem /*item*/) {}
    virtual void OnBeginReset() {} // around DeleteAllItems and batched updates
    virtual void OnEndReset() {}
    virtual void OnItemChanged(TreeItem /*item*/) {} // label, images or bold
    virtual void OnExpandChanged(TreeItem /*item*/, bool /*expanded*/) {}
    // The caret moved. oldItem may already be deleted (stale) when the selected item
    // was removed; its data then reads 0.
    virtual void OnSelChanged(TreeItem /*oldItem*/, TreeItem /*newItem*/) {}
};

class CTreeStore {
public:
    CTreeStore();
    ~CTreeStore();
    CTreeStore(const CTreeStore&) = delete;
    CTreeStore& operator=(const CTreeStore&) = delete;

    // Inserts a childless item; a null parent means the top level. Returns the new
    // item, or null when the parent or the sibling for After is not valid (or the
    // sibling is not a child of parent).
    // Images are small indexes: values outside the int8_t range (-128 to 127) are
    // refused (null), as are labels of 4 GiB or more. When memory runs out it throws
    // std::bad_alloc before anything is reported, and the store is as it was; the
    // same holds for every change below that reports (attach, move, set text).
    TreeItem InsertItem(std::string_view label, int image, int selectedImage, TreeItem parent = {},
                        InsertPos pos = InsertPos::AtLast());
    TreeItem InsertItem(std::string_view label, int image, int selectedImage, TreeItem parent, InsertPos pos,
                        TreeLabel kind);
    // Deletes the item and all its descendants. Item data is not freed (the owner frees
    // records first). When the caret is inside, it moves to the next sibling, else the
    // previous one, else the parent, and OnSelChanged(old, new) reports it after
    // OnEndRemove, when the old handle is already stale. The freed slots are reused
    // by later insertions, under new handles.
    bool DeleteItem(TreeItem item);

    // Detached subtrees: items that exist, with their labels and data, but are not
    // reached from the top level. Nothing that happens inside one is reported; the
    // caret never lies inside one. A detached item is made by InsertDetachedItem or
    // DetachItem, filled with InsertItem, and ends by AttachItem or FreeDetachedItem.
    TreeItem InsertDetachedItem(std::string_view label, int image, int selectedImage);
    // Takes the item and its subtree out of the tree, reported as a removal; the
    // caret, when inside, moves as for DeleteItem. Handles stay valid.
    bool DetachItem(TreeItem item);
    // Puts a detached item back, under parent at pos, reported as one insertion.
    bool AttachItem(TreeItem item, TreeItem parent, InsertPos pos);
    // Frees a detached item and its subtree (item data is not freed).
    bool FreeDetachedItem(TreeItem item);
    bool IsDetached(TreeItem item) const; // in a detached subtree
    // Moves the item with its subtree to pos under parent (null: the top level),
    // reported as one row move. Refused (false) for a parent inside the subtree, or a
    // sibling for After that is not parent's child. Labels, data, expansion and the
    // caret go along; moving an item to where it stands is no change.
    bool MoveItem(TreeItem item, TreeItem parent, InsertPos pos);
    // Deletes every item, and never fails; the caret becomes null (reported when it
    // was set). The slot array and the label pages of a large store go back to the
    // system on the release thread (CDeferredRelease), so the call does not wait for
    // the unmapping; the same holds for the destructor.
    void DeleteAllItems();

    // Exchanges everything the two stores hold (items, labels, caret, expansion) in
    // constant time; each keeps its observers, which see one reset, then the expanded
    // items and the caret as after a batched update. Neither may be inside an update.
    // A window loads a document into a second store and swaps it in once it is whole.
    void SwapContents(CTreeStore& other);
    // Before this (empty) store is filled to be swapped into other: the handles made
    // here from now on are new to other too, so that none of other's old handles
    // (stale after the swap) reads an item of the new contents.
    void ContinueGenerationsOf(const CTreeStore& other) { m_nextGen = std::max(m_nextGen, other.m_nextGen); }

    // Loading in parts: a file is parsed in parts at once, each part built into a
    // store of its own on a thread of its own, and the parts are appended in turn. A
    // part's first standIns items stand for the elements open where it begins
    // ("stand-ins": each the first child of the one before, the first at the top
    // level); their children join those elements in the store the part joins, after
    // the children they have there. Where a part's slots go:
    struct PartPlace {
        uint32_t standIns = 0;
        uint32_t base = 0;    // the number its slot 0 will have (its other slots follow)
        uint32_t genBase = 1; // the generation its first item will have
    };
    // The places of parts appended to this store in turn (standIns as given).
    std::vector<PartPlace> PlaceParts(std::span<const CTreeStore* const> parts,
                                      std::span<const uint32_t> standIns) const;
    // A part's slot as the store it joins will number it: a stand-in's is the slot
    // it stands for (open: those slots, outermost first).
    static uint32_t PartSlot(const PartPlace& place, std::span<const uint32_t> open, uint32_t local)
    {
        return local == 0 ? 0 : local <= place.standIns ? open[local - 1] : place.base + local;
    }
    // On a part, on any thread (it touches this store alone): numbers its links and
    // generations as the store it joins will. False, with nothing changed, when it was
    // not built by appending in document order with its stand-ins first, or when open
    // does not name one slot per stand-in. Afterwards only AppendPart may take it.
    bool PreparePart(const PartPlace& place, std::span<const uint32_t> open);
    // Appends a prepared part (place and open as given to it): its slots' pages move
    // to the end of this store's, its labels become this store's, the stand-ins'
    // children join the open elements and its other top-level items the top level; the
    // stand-ins' slots stay empty. Document order holds when it held in both and the
    // open elements are on the path down to this store's last item. part is left
    // empty. Reports nothing (inside an update, as a load is). Throws std::bad_alloc
    // with this store as it was.
    void AppendPart(CTreeStore& part, const PartPlace& place, std::span<const uint32_t> open);
    // What is wrong with the store's own bookkeeping: links both ways, child counts,
    // child indexes, unique generations, the live count, and document order where
    // it is claimed (with the path down to the last item). Empty when all holds
    // (tests and the fuzz target check the store with it after loads).
    std::string CheckConsistency() const;
    // Takes over the names the parts interned (after the last part is appended).
    void AdoptNames(CSharedNames& names) { m_labels.Adopt(names.Arena()); }
    // The names this store interns from now on are the shared ones (a part's store).
    void ShareNames(CSharedNames* names) { m_labels.SetSharedNames(names); }

    bool IsValid(TreeItem item) const;
    size_t GetCount() const; // live items

    // The view stays valid until the item's label is set again or the store is emptied.
    std::string_view GetItemText(TreeItem item) const;
    bool SetItemText(TreeItem item, std::string_view label);
    int GetItemImage(TreeItem item) const;         // -1 when invalid
    int GetItemSelectedImage(TreeItem item) const; // -1 when invalid
    bool SetItemImage(TreeItem item, int image, int selectedImage);
    bool IsBold(TreeItem item) const;
    bool SetBold(TreeItem item, bool bold);
    uintptr_t GetItemData(TreeItem item) const; // 0 when none or invalid
    bool SetItemData(TreeItem item, uintptr_t data);
    // The one rule for an item's kind: an element carries its record as item data;
    // the other kinds have none and are set with SetItemKind (a new item is Text).
    // Element for a null or stale handle is false, as are all the tests below.
    TreeKind GetItemKind(TreeItem item) const;
    // Sets the kind of an item without a record (Element is refused: a record makes
    // one). Reported as a change of the item.
    bool SetItemKind(TreeItem item, TreeKind kind);
    bool IsElement(TreeItem item) const { return GetItemData(item) != 0; }
    // Text, plain or one CDATA section.
    bool IsTextItem(TreeItem item) const
    {
        const TreeKind kind = GetItemKind(item);
        return kind == TreeKind::Text || kind == TreeKind::Cdata;
    }
    // A comment, a processing instruction or the document type declaration.
    bool IsMarkupItem(TreeItem item) const
    {
        const TreeKind kind = GetItemKind(item);
        return kind == TreeKind::Comment || kind == TreeKind::ProcessingInstruction || kind == TreeKind::Doctype;
    }

    TreeItem GetNextItem(TreeItem item, TreeNext code) const;
    TreeItem GetRootItem() const { return GetNextItem({}, TreeNext::Root); }
    TreeItem GetChildItem(TreeItem item) const { return GetNextItem(item, TreeNext::Child); }
    TreeItem GetNextSiblingItem(TreeItem item) const { return GetNextItem(item, TreeNext::Next); }
    TreeItem GetPrevSiblingItem(TreeItem item) const { return GetNextItem(item, TreeNext::Previous); }
    TreeItem GetParentItem(TreeItem item) const { return GetNextItem(item, TreeNext::Parent); }
    TreeItem GetSelectedItem() const { return GetNextItem({}, TreeNext::Caret); }
    bool ItemHasChildren(TreeItem item) const;

    // Constant-time (amortised) positional access for views; a null parent is the top level.
    // The first request under a parent with many children builds its child index
    // (linear once); appending keeps it, other edits under that parent update it.
    int GetChildCount(TreeItem parent) const;
    TreeItem GetChildAt(TreeItem parent, int row) const; // null when out of range
    int GetRow(TreeItem item) const;                     // -1 when invalid

    // Moves the caret (null clears it) and reports the change; selecting the
    // current caret again reports nothing. False for a stale item.
    bool SelectItem(TreeItem item);

    // Expand answers false only for a stale item; it reports OnExpandChanged when
    // the state changes. Any item can carry the flag, also one without children.
    // Selecting does not expand: callers use EnsureVisible for that.
    bool Expand(TreeItem item, TreeExpand code);
    bool IsExpanded(TreeItem item) const;
    // Expands every ancestor of the item, outermost first, so that a view can show it.
    bool EnsureVisible(TreeItem item);

    // Observers are told of every change; they are not owned.
    void AddObserver(ITreeObserver* observer);
    void RemoveObserver(ITreeObserver* observer);

    // Between BeginUpdate and EndUpdate (nestable), per-item insert and remove reports
    // are replaced by one reset: OnBeginReset at the outer BeginUpdate, OnEndReset at
    // the outer EndUpdate. The loader fills the store this way.
    // Inside an update nothing else is reported either (item changes, expansion,
    // caret), since a view must not be asked about single items while it resets.
    // Instead, after OnEndReset the store reports OnExpandChanged(item, true) for
    // every expanded item (parents first; a view that was reset has forgotten them),
    // then OnSelChanged(caret at the outer BeginUpdate, caret now) when the caret
    // moved, the old one possibly stale. A caret change is thus seen late: code that
    // needs OnSelChanged at once must select outside an update.
    void BeginUpdate();
    void EndUpdate();

    class UpdateGuard {
    public:
        explicit UpdateGuard(CTreeStore& store) : m_store(store) { m_store.BeginUpdate(); }
        ~UpdateGuard() { m_store.EndUpdate(); }
        UpdateGuard(const UpdateGuard&) = delete;
        UpdateGuard& operator=(const UpdateGuard&) = delete;

    private:
        CTreeStore& m_store;
    };

    // Bytes the store uses (slots, label text, child indexes), for benchmarks.
    size_t MemoryUsage() const;
    // Bytes reserved beyond those: the slot array's capacity past its last slot, the
    // label pages' unused room, the child indexes' spare capacity. Untouched, so
    // mostly not resident.
    size_t MemoryReserved() const;

    // Reads by slot number, for scans over millions of items (the XPath engine), with
    // no handle checks: a live item's slot (0 for a null or stale handle), its
    // handle, links, data and label by number. Slot 0 stands for the top level; a
    // link of 0 means none. Numbers hold while the store is not changed. These read
    // only what no const call writes, so a scan on another thread may run while the
    // window thread reads the store.
    uint32_t SlotOf(TreeItem item) const { return LiveSlot(item); }
    TreeItem ItemAtSlot(uint32_t slot) const { return Handle(slot); }
    uint32_t SlotCount() const { return static_cast<uint32_t>(m_slots.size()); }
    uint32_t SlotGen(uint32_t slot) const { return m_slots[slot].gen; }
    uint32_t SlotParent(uint32_t slot) const { return m_slots[slot].parent; }
    uint32_t SlotFirstChild(uint32_t slot) const { return m_slots[slot].first; }
    uint32_t SlotLastChild(uint32_t slot) const { return LastChild(slot); }
    uint32_t SlotNext(uint32_t slot) const { return m_slots[slot].next; }
    uint32_t SlotPrev(uint32_t slot) const { return PrevSibling(slot); }
    uint32_t SlotChildCount(uint32_t slot) const { return m_slots[slot].childCount; }
    uintptr_t SlotData(uint32_t slot) const { return m_slots[slot].data; }
    TreeKind SlotKind(uint32_t slot) const
    {
        if (m_slots[slot].data != 0)
            return TreeKind::Element;
        return static_cast<TreeKind>(((m_slots[slot].flags & kKindMask) >> kKindShift) + uint8_t(TreeKind::Text));
    }
    // The label in the arena's form (CLabelArena::View reads it); equal shared labels
    // (SharedLabel) are one pointer.
    const char* SlotLabel(uint32_t slot) const { return m_slots[slot].label; }
    // Whether slot numbers follow document order (a document as loaded, or edited
    // only by deleting and by appending at its end): the live slots in turn (those
    // with a generation) are then the tree's items in document order, a subtree's
    // items a run of slots, and a node-set sorts by them.
    bool SlotsInDocumentOrder() const { return m_inOrder; }
    // The shared copy of a text, if an item was given it as a shared label; null otherwise.
    const char* SharedLabel(std::string_view text) const { return m_labels.FindInterned(text); }

private:
    // The kind of an item without a record, in three bits of its flags (0: Text).
    static constexpr uint8_t kKindShift = 4; // above the flags of TreeStore.cpp
    static constexpr uint8_t kKindMask = 7 << kKindShift;

    // One slot per item, in one vector; slot 0 stands for the top level (the parent
    // of top-level items) and is never handed out. 48 bytes on 64-bit systems.
    // The sibling list is cyclic backwards: the first child's prev is the last child
    // (so appending needs no last link of its own), every other prev is the previous
    // sibling; the last child's next is 0. PrevSibling and LastChild read it.
    struct Slot {
        uintptr_t data = 0;
        const char* label = nullptr; // length-prefixed text in the arena; null when empty
        uint32_t parent = 0;         // 0: top level
        uint32_t first = 0;          // first child, 0 when none
        uint32_t next = 0;           // next sibling; next free slot while on the free list
        uint32_t prev = 0;           // previous sibling; for the first child, the last one
        uint32_t childCount = 0;
        uint32_t gen = 0;         // stamp of the live item (unique per insertion); 0 when free
        mutable uint32_t row = 0; // row among siblings, trusted only through the parent's index
        int8_t image = 0;
        int8_t selImage = 0;
        uint8_t flags = 0;
        mutable bool indexed = false; // the slot's children have a ChildIndex
    };

    // The slots in one mapping of their own, grown with mremap: the kernel moves the
    // pages instead of copying them, so a load of millions of items never copies the
    // store at a doubling nor holds two copies of it for a moment. A part built on
    // another thread joins by having its pages moved to the end (TakeAt), which leaves
    // the mapping in pieces that each move on their own when it grows again. Slot is a
    // trivially copyable aggregate, which is what makes moving it as bytes sound.
    // (Where there is no mremap, a heap block grown with realloc, and TakeAt copies.)
    class SlotArray {
    public:
        SlotArray() { emplace_back(); } // slot 0
        ~SlotArray();
        SlotArray(const SlotArray&) = delete;
        SlotArray& operator=(const SlotArray&) = delete;

        size_t size() const { return m_size; }
        size_t capacity() const { return m_bytes / sizeof(Slot); }
        Slot& operator[](size_t i) { return m_data[i]; }
        const Slot& operator[](size_t i) const { return m_data[i]; }
        void emplace_back()
        {
            if (m_size == capacity())
                Grow(m_size + 1);
            ::new (static_cast<void*>(m_data + m_size)) Slot();
            ++m_size;
        }
        void pop_back() { --m_size; }
        // Releases every slot but slot 0 (a large mapping on the release thread).
        void Reset() noexcept;
        void Swap(SlotArray& other) noexcept
        {
            std::swap(m_data, other.m_data);
            std::swap(m_size, other.m_size);
            std::swap(m_bytes, other.m_bytes);
            std::swap(m_pieces, other.m_pieces);
        }
        // Slot numbers at which another array's slots can be moved in (TakeAt): the
        // multiples of this many slots start a page.
        static size_t PieceAlign();
        // Moves all of other's slots to stand from index `at` on (a multiple of
        // PieceAlign() and at least size()), the slots between as new, empty ones;
        // other keeps slot 0 alone. Throws std::bad_alloc with both as they were.
        void TakeAt(size_t at, SlotArray& other);

    private:
        static constexpr size_t kFirstCapacity = 1024;
        void Grow(size_t slots); // throws std::bad_alloc when the array cannot grow

        Slot* m_data = nullptr;
        size_t m_size = 0;
        size_t m_bytes = 0;           // the mapping's length
        std::vector<size_t> m_pieces; // where the pieces after the first begin, in bytes
    };

    // The children of one parent in order, built on the first positional request
    // for a parent with many children. Rows cached in the slots are right for
    // positions below validRows; the rest are renumbered when next asked for.
    struct ChildIndex {
        std::vector<uint32_t> items;
        uint32_t validRows = 0;
    };

    // The slot of a live item, 0 for a null or stale handle. Inline: views call it for
    // every row they lay out.
    uint32_t LiveSlot(TreeItem item) const
    {
        const uint32_t i = item.m_index;
        if (i == 0 || i >= m_slots.size() || item.m_gen == 0 || m_slots[i].gen != item.m_gen)
            return 0;
        return i;
    }
    TreeItem Handle(uint32_t index) const { return index ? TreeItem(index, m_slots[index].gen) : TreeItem(); }
    uint32_t LastChild(uint32_t parent) const
    {
        const uint32_t first = m_slots[parent].first;
        return first ? m_slots[first].prev : 0;
    }
    // 0 for a first child and for a detached subtree's root.
    uint32_t PrevSibling(uint32_t index) const
    {
        const Slot& s = m_slots[index];
        return m_slots[s.parent].first == index ? 0 : s.prev;
    }
    bool Notifying() const { return m_updateDepth == 0 && !m_observers.empty(); }
    void StaleNote(const char* what) const;

    ChildIndex& IndexFor(uint32_t parent) const;
    uint32_t RowOf(uint32_t index) const;
    uint32_t ChildAt(uint32_t parent, uint32_t row) const;
    bool FreeSubtree(uint32_t root);
    void Unlink(uint32_t index, uint32_t row, bool indexed);
    void Link(uint32_t index, uint32_t parent, uint32_t after, uint32_t row);
    void ReserveChildRoom(uint32_t parent);
    void GrowChildIndex(uint32_t parent); // when the index is full
    void MarkDetached(uint32_t root, bool detached);
    bool Reported(uint32_t parent) const; // changes under parent reach the observers
    bool SetExpanded(uint32_t index, bool expanded);
    void TrackOrder(uint32_t index, uint32_t parent, bool appended);
    void BreakOrder();
    void ReportCaret(TreeItem oldCaret);
    void ReportExpandedItems();
    void ReportReplaced(TreeItem oldCaret); // after SwapContents
    void AppendChildren(uint32_t parent, uint32_t first, uint32_t count);
    void DropIndex(uint32_t parent);

    SlotArray m_slots;
    mutable std::unordered_map<uint32_t, ChildIndex> m_indexes;
    // The index asked for last: a view lays out one parent's children in a row. Map
    // nodes stay put when the map grows, so only erasing the entry ends it.
    static constexpr size_t kPrefetchRows = 16;
    mutable uint32_t m_lastIndexParent = 0;
    mutable ChildIndex* m_lastIndex = nullptr;
    CLabelArena m_labels;
    uint32_t m_freeHead = 0;
    uint32_t m_nextGen = 1;
    bool m_inOrder = true;             // see SlotsInDocumentOrder
    std::vector<uint32_t> m_rightmost; // the path down to the last item, while in order
    size_t m_live = 0;
    size_t m_expandedCount = 0;
    uint32_t m_caret = 0;
    int m_updateDepth = 0;
    TreeItem m_caretAtUpdate;
    CObserverList<ITreeObserver> m_observers;
    mutable int m_staleNotes = 0;
};

// The reads a view makes for every row it lays out, inline.

inline bool CTreeStore::IsValid(TreeItem item) const
{
    return LiveSlot(item) != 0;
}

inline uintptr_t CTreeStore::GetItemData(TreeItem item) const
{
    const uint32_t i = LiveSlot(item);
    return i ? m_slots[i].data : 0;
}

inline TreeKind CTreeStore::GetItemKind(TreeItem item) const
{
    const uint32_t i = LiveSlot(item);
    return i ? SlotKind(i) : TreeKind::Element;
}

inline bool CTreeStore::ItemHasChildren(TreeItem item) const
{
    const uint32_t i = LiveSlot(item);
    return i && m_slots[i].childCount > 0;
}

inline int CTreeStore::GetChildCount(TreeItem parent) const
{
    uint32_t p = 0;
    if (parent && !(p = LiveSlot(parent)))
        return 0;
    return static_cast<int>(m_slots[p].childCount);
}

inline TreeItem CTreeStore::GetChildAt(TreeItem parent, int row) const
{
    uint32_t p = 0;
    if ((parent && !(p = LiveSlot(parent))) || row < 0)
        return {};
    // The parent whose children were asked for last: straight from its index.
    if (m_lastIndex && m_lastIndexParent == p && m_slots[p].indexed) {
        const std::vector<uint32_t>& items = m_lastIndex->items;
        const size_t r = static_cast<size_t>(row);
        if (r < items.size()) {
#if defined(__GNUC__)
            // A view asks for the rows in order, and siblings with subtrees between
            // them lie far apart: fetch the slot of a row further on now.
            if (r + kPrefetchRows < items.size())
                __builtin_prefetch(&m_slots[items[r + kPrefetchRows]]);
#endif
            return Handle(items[r]);
        }
    }
    return Handle(ChildAt(p, static_cast<uint32_t>(row)));
}
