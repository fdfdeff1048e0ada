#include "store/TreeStore.h"

#include "store/TreeStoreFlags.h"

#include "base/AllocationFault.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

using namespace treestore;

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
