#pragma once
// An element's properties: unique names in byte order (as unsigned bytes, which
// for UTF-8 is code point order), each with a value. All entries live in one heap
// block (a table of offsets, then the text), so a record with properties costs one
// allocation, and positional access is constant time. Changes rebuild the block;
// bulk changes go through Assign.

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CPropertyMap {
public:
    // A view of one entry, valid until the map changes.
    using Entry = std::pair<std::string_view, std::string_view>;

    CPropertyMap() = default;
    CPropertyMap(const CPropertyMap& other);
    CPropertyMap(CPropertyMap&& other) noexcept : m_block(other.m_block) { other.m_block = nullptr; }
    CPropertyMap& operator=(const CPropertyMap& other);
    CPropertyMap& operator=(CPropertyMap&& other) noexcept;
    ~CPropertyMap();

    size_t size() const { return m_block ? m_block->count : 0; }
    bool empty() const { return size() == 0; }
    Entry at(size_t i) const;
    // The first byte of the last name (the greatest); 0 when there is none.
    unsigned char LastNameStart() const
    {
        if (empty())
            return 0;
        const Slot& s = Slots()[m_block->count - 1];
        return s.nameSize ? static_cast<unsigned char>(Text()[s.offset]) : 0;
    }

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Entry;
        const_iterator(const CPropertyMap* map, size_t i) : m_map(map), m_i(i) {}
        Entry operator*() const { return m_map->at(m_i); }
        const_iterator& operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_i == o.m_i; }

    private:
        const CPropertyMap* m_map;
        size_t m_i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // The value of the property with this name, if there is one.
    std::optional<std::string_view> Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return Find(name).has_value(); }
    // Index of the first entry whose name is not less than name.
    size_t LowerBound(std::string_view name) const;
    // Creates the property or replaces its value.
    void Set(std::string_view name, std::string_view value);
    void clear();

    // Replaces the content with entries in any order. For a repeated name the last
    // value wins, or the first with keepFirst. Sorts once: fast for many entries. The
    // vector is used as scratch space (callers may reuse it); its views may point
    // into this map.
    void Assign(std::vector<Entry>& entries, bool keepFirst = false);
    // Assign in two steps, for callers that need the entries in the map's order
    // without building a map: SortUnique puts them in that order (equal names
    // settled as Assign does), AssignSorted takes entries so ordered.
    static void SortUnique(std::vector<Entry>& entries, bool keepFirst = false);
    void AssignSorted(const std::vector<Entry>& sorted);

    bool operator==(const CPropertyMap& other) const;

private:
    // [Block][count Slot][text]; each slot's name starts at its offset in the text,
    // its value follows the name and ends where the next name (or the text) begins.
    struct Slot {
        uint32_t offset;
        uint32_t nameSize;
    };
    struct Block {
        uint32_t count;
        uint32_t textSize;
    };
    const Slot* Slots() const { return reinterpret_cast<const Slot*>(m_block + 1); }
    const char* Text() const { return reinterpret_cast<const char*>(Slots() + m_block->count); }
    static size_t BlockBytes(const Block* block)
    {
        return sizeof(Block) + block->count * sizeof(Slot) + block->textSize;
    }
    // Builds a block from sorted, unique entries.
    static Block* Build(const std::vector<Entry>& sorted);

    Block* m_block = nullptr;
};
