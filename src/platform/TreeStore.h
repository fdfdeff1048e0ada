#pragma once
// The tree control's store: the document's only copy of its elements and texts.
// Plain C++ with contiguous storage and no object per item, so that millions of
// items stay cheap. Items are reached through TreeItem handles, which are small
// values that detect use after deletion: a stale or null handle is safe to pass,
// getters answer empty and setters answer false.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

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
    uint32_t m_index = 0;  // slot in the store; 0 is never used
    uint32_t m_gen = 0;    // generation of the slot when the handle was made
};

// Where InsertItem puts the new item among its parent's children.
struct InsertPos {
    enum Kind { First, Last, After };
    Kind kind = Last;
    TreeItem after;  // the sibling to follow, for After
    static InsertPos AtFirst() { return {First, {}}; }
    static InsertPos AtLast() { return {Last, {}}; }
    static InsertPos AfterItem(TreeItem sibling) { return {After, sibling}; }
};

enum class TreeNext { Root, Child, Next, Previous, Parent, Caret };
enum class TreeExpand { Expand, Collapse, Toggle };

// Told of every change, for a view's adapter and the pane. Rows are 0-based among
// the parent's children; a null parent stands for the top level.
class ITreeObserver {
public:
    virtual ~ITreeObserver() = default;
    virtual void OnBeginInsert(TreeItem parent, int row) {}
    virtual void OnEndInsert(TreeItem item) {}
    virtual void OnBeginRemove(TreeItem parent, int row) {}  // the item at row and its descendants
    virtual void OnEndRemove() {}
    virtual void OnBeginReset() {}  // around DeleteAllItems and batched updates
    virtual void OnEndReset() {}
    virtual void OnItemChanged(TreeItem item) {}  // label, images or bold
    virtual void OnExpandChanged(TreeItem item, bool expanded) {}
    // The caret moved. oldItem may already be deleted (stale) when the selected item
    // was removed; its data then reads 0.
    virtual void OnSelChanged(TreeItem oldItem, TreeItem newItem) {}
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
    TreeItem InsertItem(std::string_view label, int image, int selectedImage, TreeItem parent = {},
                        InsertPos pos = InsertPos::AtLast());
    // Deletes the item and all its descendants. Item data is not freed (the owner frees
    // records first). When the caret is inside, it moves to the next sibling, else the
    // previous one, else the parent, and OnSelChanged reports it.
    bool DeleteItem(TreeItem item);
    // Deletes every item; the caret becomes null (reported when it was set).
    void DeleteAllItems();

    bool IsValid(TreeItem item) const;
    size_t GetCount() const;  // live items

    std::string_view GetItemText(TreeItem item) const;
    bool SetItemText(TreeItem item, std::string_view label);
    int GetItemImage(TreeItem item) const;          // -1 when invalid
    int GetItemSelectedImage(TreeItem item) const;  // -1 when invalid
    bool SetItemImage(TreeItem item, int image, int selectedImage);
    bool IsBold(TreeItem item) const;
    bool SetBold(TreeItem item, bool bold);
    uintptr_t GetItemData(TreeItem item) const;  // 0 when none or invalid
    bool SetItemData(TreeItem item, uintptr_t data);

    TreeItem GetNextItem(TreeItem item, TreeNext code) const;
    TreeItem GetRootItem() const { return GetNextItem({}, TreeNext::Root); }
    TreeItem GetChildItem(TreeItem item) const { return GetNextItem(item, TreeNext::Child); }
    TreeItem GetNextSiblingItem(TreeItem item) const { return GetNextItem(item, TreeNext::Next); }
    TreeItem GetPrevSiblingItem(TreeItem item) const { return GetNextItem(item, TreeNext::Previous); }
    TreeItem GetParentItem(TreeItem item) const { return GetNextItem(item, TreeNext::Parent); }
    TreeItem GetSelectedItem() const { return GetNextItem({}, TreeNext::Caret); }
    bool ItemHasChildren(TreeItem item) const;

    // Constant-time (amortised) positional access for views; a null parent is the top level.
    int GetChildCount(TreeItem parent) const;
    TreeItem GetChildAt(TreeItem parent, int row) const;  // null when out of range
    int GetRow(TreeItem item) const;                      // -1 when invalid

    // Moves the caret (null clears it) and reports the change; selecting the
    // current caret again reports nothing. False for a stale item.
    bool SelectItem(TreeItem item);

    bool Expand(TreeItem item, TreeExpand code);
    bool IsExpanded(TreeItem item) const;
    // Expands every ancestor of the item, so that a view can show it.
    bool EnsureVisible(TreeItem item);

    // Observers are told of every change; they are not owned.
    void AddObserver(ITreeObserver* observer);
    void RemoveObserver(ITreeObserver* observer);

    // Between BeginUpdate and EndUpdate (nestable), per-item insert and remove reports
    // are replaced by one reset: OnBeginReset at the outer BeginUpdate, OnEndReset at
    // the outer EndUpdate. The loader fills the store this way.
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

    // Bytes held by the store (slots, label text, child indexes), for benchmarks.
    size_t MemoryUsage() const;

private:
    struct Impl;
    Impl* m_d;
};
