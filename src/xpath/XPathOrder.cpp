#include "xpath/XPathOrder.h"

#include <algorithm>
#include <cstdint>

namespace xpath {

namespace {

constexpr size_t kPairwise = 32; // up to this many nodes, compare pairs

class CBits {
public:
    explicit CBits(size_t n) : m_words((n + 63) / 64, 0) {}
    bool Test(uint32_t i) const { return (m_words[i >> 6] >> (i & 63)) & 1; }
    void Set(uint32_t i) { m_words[i >> 6] |= uint64_t(1) << (i & 63); }

private:
    std::vector<uint64_t> m_words;
};

// The path from the root down to the slot, the root's child first.
void Chain(const CTreeStore& tree, uint32_t slot, std::vector<uint32_t>& out)
{
    out.clear();
    for (uint32_t s = slot; s; s = tree.SlotParent(s))
        out.push_back(s);
    std::reverse(out.begin(), out.end());
}

} // namespace

bool Precedes(const CXPathDocument& doc, const XPathNode& a, const XPathNode& b)
{
    if (a.slot == b.slot)
        return a.sub < b.sub; // the item, then its namespace nodes, then its attributes
    const CTreeStore& tree = doc.Tree();
    if (tree.SlotsInDocumentOrder())
        return a.slot < b.slot;
    std::vector<uint32_t> ca;
    std::vector<uint32_t> cb;
    Chain(tree, a.slot, ca);
    Chain(tree, b.slot, cb);
    size_t i = 0;
    while (i < ca.size() && i < cb.size() && ca[i] == cb[i])
        ++i;
    if (i == ca.size())
        return true; // a's item is an ancestor of b's (or the root)
    if (i == cb.size())
        return false;
    // Siblings: which comes first.
    for (uint32_t s = tree.SlotNext(ca[i]); s; s = tree.SlotNext(s)) {
        if (s == cb[i])
            return true;
    }
    return false;
}

void SortDocumentOrder(const CXPathDocument& doc, std::vector<XPathNode>& nodes)
{
    if (nodes.size() < 2)
        return;
    const auto bySlot = [](const XPathNode& a, const XPathNode& b) {
        return a.slot != b.slot ? a.slot < b.slot : a.sub < b.sub;
    };
    if (doc.Tree().SlotsInDocumentOrder()) {
        // A document as loaded: slot numbers are document order.
        if (!std::is_sorted(nodes.begin(), nodes.end(), bySlot))
            std::sort(nodes.begin(), nodes.end(), bySlot);
        nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
        return;
    }
    if (nodes.size() <= kPairwise) {
        std::sort(nodes.begin(), nodes.end(),
                  [&](const XPathNode& a, const XPathNode& b) { return Precedes(doc, a, b); });
        nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
        return;
    }
    const CTreeStore& tree = doc.Tree();
    const size_t slots = tree.SlotCount();
    CBits item(slots);    // the item itself is in the set
    CBits withSub(slots); // some of its attribute or namespace nodes are
    CBits onPath(slots);  // in the set, or an ancestor of one that is
    std::vector<XPathNode> subs;
    bool root = false;
    for (const XPathNode& n : nodes) {
        if (n.sub) {
            subs.push_back(n);
            withSub.Set(n.slot);
        } else if (n.slot == 0) {
            root = true;
        } else {
            item.Set(n.slot);
        }
        for (uint32_t s = n.slot; s && !onPath.Test(s); s = tree.SlotParent(s))
            onPath.Set(s);
    }
    std::sort(subs.begin(), subs.end(), [](const XPathNode& a, const XPathNode& b) {
        return a.slot != b.slot ? a.slot < b.slot : a.sub < b.sub;
    });
    subs.erase(std::unique(subs.begin(), subs.end()), subs.end());

    nodes.clear();
    if (root)
        nodes.push_back(doc.NodeAt(0));
    // Down only into the marked part.
    for (uint32_t s = tree.SlotFirstChild(0); s; s = doc.NextInSubtree(s, 0, !onPath.Test(s))) {
        if (!onPath.Test(s))
            continue;
        if (item.Test(s))
            nodes.push_back(doc.NodeAt(s));
        if (withSub.Test(s)) {
            auto it = std::lower_bound(subs.begin(), subs.end(), s,
                                       [](const XPathNode& n, uint32_t slot) { return n.slot < slot; });
            for (; it != subs.end() && it->slot == s; ++it)
                nodes.push_back(*it);
        }
    }
}

} // namespace xpath
