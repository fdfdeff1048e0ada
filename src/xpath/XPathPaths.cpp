/*
 * Turns a node into path text by climbing parent slots to the root, reversing that chain and
 * writing one step per level. AppendPath drives this: StepOf renders each step, Count finds its
 * position and total, and an attribute or namespace step may follow. Siblings belong to the same
 * step when their rendered text is equal, so the prefix table affects the numbering as well as the
 * spelling. Counts and resolved namespaces stay cached between calls until Forget drops them.
 */
#include "xpath/XPathPaths.h"

#include <algorithm>
#include <functional>

CXPathPaths::CXPathPaths(const CXPathDocument& doc, const CXPathPrefixTable& prefixes)
    : m_doc(doc), m_tree(doc.Tree()), m_prefixes(prefixes), m_scope(doc)
{
}

namespace {
constexpr uint32_t kWideParent = 256; // more children than this: count them all once
constexpr size_t kWideKept = 4;

// Only a quick filter to pick a cursor: two steps may share a hash, so FromCursor compares the
// text before it counts on from another sibling.
uint32_t StepHash(const std::string& step)
{
    const size_t hash = std::hash<std::string>()(step);
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}
} // namespace

// The caches check slots, generations, parents and child counts, none of which shows a renamed
// sibling. After such an edit only this call keeps old positions from being reused.
void CXPathPaths::Forget()
{
    m_wide.clear();
    m_cursors.clear();
    m_scope.Reset();
}

void CXPathPaths::StepOf(uint32_t slot, std::string& out)
{
    out.clear();
    switch (m_doc.KindOf(slot)) {
    case XPathNodeKind::Element: {
        const std::string_view label = m_doc.Label(slot);
        // Without a table every name stands as written (xml's own prefix is xml anyway).
        if (m_prefixes.Entries().empty()) {
            out.append(label);
            return;
        }
        const auto uri = m_scope.ElementNamespace(slot);
        if (uri && !uri->empty()) {
            // Siblings written x:a and y:a for one URI both become, say, p:a and are numbered
            // together. A URI the table has no prefix for leaves the name as written.
            if (const auto prefix = m_prefixes.PrefixFor(*uri)) {
                out.append(*prefix).append(":").append(CXPathDocument::LocalOf(label));
                return;
            }
        }
        out.append(label);
        return;
    }
    case XPathNodeKind::Text:
        out = "text()";
        return;
    case XPathNodeKind::Comment:
        out = "comment()";
        return;
    case XPathNodeKind::ProcessingInstruction:
        out.append("processing-instruction('").append(CXPathDocument::PiTarget(m_doc.Label(slot))).append("')");
        return;
    default:
        out = "node()";
        return;
    }
}

void CXPathPaths::AttributeStep(uint32_t slot, std::string_view name, std::string& out)
{
    if (CXPathDocument::IsDeclaration(name)) {
        // The default namespace's node has an empty name, which cannot follow namespace::
        // directly, so a predicate on name() selects it.
        const std::string_view prefix = CXPathDocument::DeclaredPrefix(name);
        out.append("namespace::");
        if (prefix.empty())
            out.append("*[name()='']");
        else
            out.append(prefix);
        return;
    }
    out.append("@");
    if (m_prefixes.Entries().empty()) {
        out.append(name);
        return;
    }
    const auto uri = m_scope.AttributeNamespace(slot, name);
    if (uri && !uri->empty()) {
        if (const auto prefix = m_prefixes.PrefixFor(*uri)) {
            out.append(*prefix).append(":").append(CXPathDocument::LocalOf(name));
            return;
        }
    }
    out.append(name);
}

const CXPathPaths::Siblings* CXPathPaths::Wide(uint32_t parent)
{
    // The child count is part of the key, so a list made before children were added or removed is
    // not matched. A hit moves to the front: with A, B, C, D kept, asking for C leaves C, A, B, D,
    // and D is the next to be dropped.
    const uint32_t n = m_tree.SlotChildCount(parent);
    for (size_t i = 0; i < m_wide.size(); ++i) {
        if (m_wide[i]->parent == parent && m_wide[i]->childCount == n) {
            std::rotate(m_wide.begin(), m_wide.begin() + static_cast<std::ptrdiff_t>(i),
                        m_wide.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return m_wide.front().get();
        }
    }
    auto w = std::make_unique<Siblings>();
    w->parent = parent;
    w->childCount = n;
    w->positions.reserve(n);
    for (uint32_t s = m_tree.SlotFirstChild(parent); s; s = m_tree.SlotNext(s)) {
        StepOf(s, m_other);
        // The running total of a step is also the position of the child just read: children a, b,
        // a give positions 1, 1, 2 and totals a=2, b=1.
        w->positions.push_back(++w->totals[m_other]);
    }
    if (m_wide.size() == kWideKept)
        m_wide.pop_back();
    m_wide.insert(m_wide.begin(), std::move(w));
    return m_wide.front().get();
}

void CXPathPaths::Remember(LevelCursors& level, const Cursor& cursor)
{
    size_t at = level.size() - 1; // the oldest, unless the step has one
    for (size_t i = 0; i < level.size(); ++i) {
        if (!level[i].slot || level[i].stepHash == cursor.stepHash) {
            at = i;
            break;
        }
    }
    // Shifts the newer cursors back over the one at this index, then writes the front. With steps
    // a, b, c, d kept, a new c gives c, a, b, d, while an unknown e gives e, a, b, c.
    std::move_backward(level.begin(), level.begin() + static_cast<std::ptrdiff_t>(at),
                       level.begin() + static_cast<std::ptrdiff_t>(at) + 1);
    level.front() = cursor;
}

uint32_t CXPathPaths::FromCursor(LevelCursors& level, uint32_t parent, uint32_t slot, const std::string& step,
                                 uint32_t hash)
{
    // A cursor counts only if its slot still holds the same item, by generation, and that item
    // still has this parent. Levels are shared by all parents of one depth, so a cursor left from
    // another parent is common here.
    for (const Cursor& c : level) {
        if (!c.slot || c.stepHash != hash || c.slot >= m_tree.SlotCount() || m_tree.SlotGen(c.slot) != c.gen ||
            m_tree.SlotParent(c.slot) != parent)
            continue;
        uint32_t position = c.position;
        if (c.slot != slot) {
            StepOf(c.slot, m_other);
            if (m_other != step)
                continue; // another step of the same hash
            // Counts the matching siblings strictly between, then one for the item itself. From a
            // cursor at book 2, over note and book to the wanted book, position goes 2, 3, then 4.
            // Reaching the end of the siblings means the item lies before the cursor.
            uint32_t s = m_tree.SlotNext(c.slot);
            for (; s && s != slot; s = m_tree.SlotNext(s)) {
                StepOf(s, m_other);
                position += m_other == step;
            }
            if (!s)
                continue; // the cursor stands after the item
            ++position;
        }
        Remember(level, {slot, m_tree.SlotGen(slot), position, hash});
        return position;
    }
    // Positions start at 1, so 0 can stand for no usable cursor.
    return 0;
}

void CXPathPaths::Count(uint32_t parent, uint32_t slot, const std::string& step, size_t depth, uint32_t& position,
                        uint32_t& total, bool needTotal)
{
    if (m_tree.SlotChildCount(parent) > kWideParent) {
        const Siblings* w = Wide(parent);
        // The positions were filled in child order, so the item's row is its index there. Without
        // a usable row the position falls back to 1.
        const int row = m_tree.GetRow(m_tree.ItemAtSlot(slot));
        position = row >= 0 && static_cast<size_t>(row) < w->positions.size() ? w->positions[row] : 1;
        const auto t = w->totals.find(step);
        total = t == w->totals.end() ? 1 : t->second;
        return;
    }
    if (m_cursors.size() <= depth)
        m_cursors.resize(depth + 1);
    // Taken after the resize, which may move the levels. The step passed in is m_key, while
    // siblings are rendered into m_other, so the scans below do not overwrite the text they
    // compare with.
    LevelCursors& level = m_cursors[depth];
    const uint32_t hash = StepHash(step);
    position = FromCursor(level, parent, slot, step, hash);
    if (position == 0) {
        position = 1;
        for (uint32_t s = m_tree.SlotPrev(slot); s; s = m_tree.SlotPrev(s)) {
            StepOf(s, m_other);
            position += m_other == step;
        }
        Remember(level, {slot, m_tree.SlotGen(slot), position, hash});
    }
    // The item and its matches before it are already counted, so only later siblings are left:
    // position 2 with three matches after it gives 5. A canonical path prints the position
    // regardless and skips this scan.
    total = position;
    if (!needTotal)
        return;
    for (uint32_t s = m_tree.SlotNext(slot); s; s = m_tree.SlotNext(s)) {
        StepOf(s, m_other);
        total += m_other == step;
    }
}

void CXPathPaths::AppendPath(const XPathNode& node, bool canonical, std::string& out)
{
    // A node that is no longer live adds nothing, so out keeps whatever it held before.
    if (!m_doc.IsLive(node))
        return;
    m_chain.clear();
    // Slot 0 ends the climb and is also the parent given to Count for the top-level items. The
    // document node itself yields an empty chain and is written as a single slash at the end.
    for (uint32_t s = node.slot; s; s = m_tree.SlotParent(s))
        m_chain.push_back(s);
    std::reverse(m_chain.begin(), m_chain.end());
    uint32_t parent = 0;
    for (size_t depth = 0; depth < m_chain.size(); ++depth) {
        const uint32_t s = m_chain[depth];
        StepOf(s, m_key);
        uint32_t position = 1;
        uint32_t total = 1;
        Count(parent, s, m_key, depth, position, total, !canonical);
        out.push_back('/');
        out.append(m_key);
        if (canonical || total > 1)
            out.append("[").append(std::to_string(position)).append("]");
        parent = s;
    }
    if (node.IsAttribute()) {
        out.push_back('/');
        AttributeStep(node.slot, m_doc.PropertyAt(node.slot, node.Index()).first, out);
    } else if (node.IsNamespace()) {
        const std::string_view prefix = m_doc.QualifiedName(node);
        out.append("/namespace::");
        out.append(prefix.empty() ? std::string_view("*[name()='']") : prefix);
    } else if (m_chain.empty()) {
        out.push_back('/');
    }
}

void CXPathPaths::AppendCanonical(const XPathNode& node, std::string& out)
{
    AppendPath(node, true, out);
}

std::string CXPathPaths::Canonical(const XPathNode& node)
{
    std::string s;
    AppendPath(node, true, s);
    return s;
}

std::string CXPathPaths::Canonical(TreeItem item, int property)
{
    const uint32_t slot = m_tree.SlotOf(item);
    if (!slot)
        return {};
    XPathNode node = m_doc.NodeAt(slot);
    // An index is taken only for an element and only within its record; otherwise the path stops
    // at the item itself.
    if (property >= 0 && m_doc.IsElementSlot(slot) && static_cast<size_t>(property) < m_doc.PropertyCount(slot))
        node.sub = XPathNode::kAttribute | static_cast<uint32_t>(property);
    return Canonical(node);
}

std::string CXPathPaths::Short(const XPathNode& node)
{
    std::string s;
    AppendPath(node, false, s);
    return s;
}

std::string CXPathPaths::Short(TreeItem item, std::string_view property)
{
    const uint32_t slot = m_tree.SlotOf(item);
    if (!slot)
        return {};
    std::string s;
    AppendPath(m_doc.NodeAt(slot), false, s);
    // The step is built from the name as given, without looking the property up in the record.
    if (!property.empty()) {
        s.push_back('/');
        AttributeStep(slot, property, s);
    }
    return s;
}
