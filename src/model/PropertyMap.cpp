/*
 * Keeps sorted name and value pairs packed in a single pool block, with a null block for the empty
 * map. Set and Assign gather views of the entries, Build packs them into a new block, and only
 * then is the old one freed, since those views may point into it. Lookups use a binary search that
 * relies on byte order and unique names. AssignSorted takes the order as given, so callers must
 * pass entries already sorted and without repeats.
 */
#include "model/PropertyMap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/SmallBlockPool.h"

CPropertyMap::CPropertyMap(const CPropertyMap& other)
{
    if (other.m_block) {
        const size_t bytes = BlockBytes(other.m_block);
        m_block = static_cast<Block*>(pool::Allocate(bytes));
        // Offsets count from the start of the text, so a plain byte copy is a complete,
        // independent map with nothing to adjust.
        std::memcpy(m_block, other.m_block, bytes);
    }
}

CPropertyMap& CPropertyMap::operator=(const CPropertyMap& other)
{
    if (this != &other)
        *this = CPropertyMap(other);
    return *this;
}

CPropertyMap& CPropertyMap::operator=(CPropertyMap&& other) noexcept
{
    if (this != &other) {
        clear();
        m_block = other.m_block;
        other.m_block = nullptr;
    }
    return *this;
}

CPropertyMap::~CPropertyMap()
{
    clear();
}

void CPropertyMap::clear()
{
    if (m_block)
        pool::Free(m_block, BlockBytes(m_block));
    m_block = nullptr;
}

CPropertyMap::Entry CPropertyMap::at(size_t i) const
{
    const Slot* slots = Slots();
    const Slot& s = slots[i];
    // An entry ends where the next begins, or at textSize for the last. With a=1 and bc=23 the
    // text is a1bc23: entry 0 runs from 0 to 2, entry 1 from 2 to 6, and its value is the 6 - 2 -
    // 2 = 2 bytes after the name. i must be below size().
    const uint32_t end = i + 1 < m_block->count ? slots[i + 1].offset : m_block->textSize;
    const char* text = Text() + s.offset;
    return {std::string_view(text, s.nameSize), std::string_view(text + s.nameSize, end - s.offset - s.nameSize)};
}

size_t CPropertyMap::LowerBound(std::string_view name) const
{
    // An empty map never enters the loop, so at() is not called on a null block.
    size_t lo = 0, hi = size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (at(mid).first < name)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::optional<std::string_view> CPropertyMap::Find(std::string_view name) const
{
    const size_t i = LowerBound(name);
    if (i < size()) {
        const Entry e = at(i);
        if (e.first == name)
            return e.second;
    }
    return std::nullopt;
}

CPropertyMap::Block* CPropertyMap::Build(const std::vector<Entry>& sorted)
{
    if (sorted.empty())
        return nullptr;
    size_t textSize = 0;
    for (const auto& e : sorted)
        textSize += e.first.size() + e.second.size();
    // Counts and offsets are stored in 32 bits. The check comes before the allocation, so a
    // refusal leaves the caller's map as it was.
    if (sorted.size() > UINT32_MAX || textSize > UINT32_MAX)
        throw std::bad_alloc();
    const size_t bytes = sizeof(Block) + sorted.size() * sizeof(Slot) + textSize;
    auto* block = static_cast<Block*>(pool::Allocate(bytes));
    block->count = static_cast<uint32_t>(sorted.size());
    block->textSize = static_cast<uint32_t>(textSize);
    auto* slots = reinterpret_cast<Slot*>(block + 1);
    char* text = reinterpret_cast<char*>(slots + sorted.size());
    uint32_t offset = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        const auto& [name, value] = sorted[i];
        slots[i] = {offset, static_cast<uint32_t>(name.size())};
        if (!name.empty())
            std::memcpy(text + offset, name.data(), name.size());
        offset += static_cast<uint32_t>(name.size());
        if (!value.empty())
            std::memcpy(text + offset, value.data(), value.size());
        offset += static_cast<uint32_t>(value.size());
    }
    return block;
}

void CPropertyMap::Set(std::string_view name, std::string_view value)
{
    // Rebuild with the one entry inserted or replaced; the views point into the old
    // block (or the caller's text), which stays alive until the new one is built.
    std::vector<Entry> entries;
    entries.reserve(size() + 1);
    const size_t pos = LowerBound(name);
    for (size_t i = 0; i < pos; ++i)
        entries.push_back(at(i));
    entries.emplace_back(name, value);
    size_t i = pos;
    // An entry with an equal name is skipped, as its replacement is already in the list; this
    // keeps names unique.
    if (i < size() && at(i).first == name)
        ++i;
    for (; i < size(); ++i)
        entries.push_back(at(i));
    Block* block = Build(entries);
    clear();
    m_block = block;
}

void CPropertyMap::SortUnique(std::vector<Entry>& entries, bool keepFirst)
{
    // A stable sort keeps the given order among equal names, so the first or last can
    // win. Elements have few attributes: insertion sort needs no buffer for them.
    if (entries.size() <= 16) {
        for (size_t i = 1; i < entries.size(); ++i) {
            Entry e = entries[i];
            size_t j = i;
            // Strictly less: equal names do not pass each other, which keeps this sort stable too.
            for (; j > 0 && e.first < entries[j - 1].first; --j)
                entries[j] = entries[j - 1];
            entries[j] = e;
        }
    } else {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.first < b.first; });
    }
    size_t out = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        // b=1, a=2, b=3 sorts to a=2, b=1, b=3 and shrinks to a=2, b=3, or to a=2, b=1 with
        // keepFirst.
        if (out > 0 && entries[out - 1].first == entries[i].first) {
            if (!keepFirst)
                entries[out - 1].second = entries[i].second;
            continue;
        }
        entries[out++] = entries[i];
    }
    entries.resize(out);
}

void CPropertyMap::AssignSorted(const std::vector<Entry>& sorted)
{
    Block* block = Build(sorted);
    clear();
    m_block = block;
}

void CPropertyMap::Assign(std::vector<Entry>& entries, bool keepFirst)
{
    SortUnique(entries, keepFirst);
    AssignSorted(entries);
}

bool CPropertyMap::operator==(const CPropertyMap& other) const
{
    if (size() != other.size())
        return false;
    // Both maps are in the same order, so comparing by position is enough.
    for (size_t i = 0; i < size(); ++i) {
        if (at(i) != other.at(i))
            return false;
    }
    return true;
}
