/*
 * Walks the child lists from slot 0 down and returns a text naming the first broken rule, or an
 * empty string when all hold; the store is not changed. A slot's own list is checked before the
 * walk steps into it, so the walk follows only links already proven and must come to an end. A
 * plain scan over the slots then finds live ones the walk missed, and the generations gathered by
 * both are sorted to find duplicates. What the walk learned about slot order and the last item's
 * path counts only when m_inOrder claims it.
 */
#include "store/TreeStore.h"

#include "store/TreeStoreFlags.h"

#include <string>
#include <vector>

using namespace treestore;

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
            // The first child's prev leads round to the last child, so it can be compared only
            // after the loop.
            if (c != ps.first && m_slots[c].prev != last) {
                why = problem("a previous link that is not the previous sibling", c);
                return false;
            }
            last = c;
            // A list that leads back to its first child passes the test on prev, which skips that
            // child, so only this count ends the loop.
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
            // An index of 5, 7, 9 against a list of 5, 7 passes the loop and ends with row 2
            // against size 3.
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
        // Ancestors that the walk has left are dropped. A top-level item's parent is 0, which is
        // never on the path, so the path is emptied for it.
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
        // Climbs to the nearest ancestor with a next sibling; after the last top-level item the
        // climb reaches 0 and the walk ends.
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
    // With 10 live slots, 7 reached and 2 detached, 1 is in no list.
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
        // Both directions count: a missing flag on the path and a stray one elsewhere, free slots
        // included.
        for (uint32_t i = 1; i < n; ++i) {
            if (bool(m_slots[i].flags & kRightmost) != onPath[i])
                return problem("a last-item path flag that is wrong", i);
        }
    }
    return {};
}
