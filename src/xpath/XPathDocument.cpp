/*
 * Answers the engine's questions about names, string-values and namespaces by walking the store's
 * slots, with slot 0 as the root node and as the end of a walk. StringValue, QualifiedName and the
 * preview check IsLive first, so a node whose item is gone yields nothing. Namespace nodes have no
 * storage of their own: InScope rebuilds the ordered list each time, and a node's index picks from
 * it. LearnDeclarations fills the tables behind MayDeclare and must run again after Refresh for
 * them to be of use.
 */
#include "xpath/XPathDocument.h"

#include <algorithm>

#include "base/TextServices.h"
#include "xpath/XPathIdDeclarations.h"

CXPathDocument::CXPathDocument(const CTreeStore& tree, const IXPathProperties& properties)
    : m_tree(tree), m_properties(properties)
{
}

bool CXPathDocument::LearnDeclarations(const std::atomic<bool>* cancel)
{
    m_declarations.clear();
    m_declaring.clear();
    // The flag stays down until the walk is complete. After a cancelled walk the lists may be
    // partial, but MayHaveDeclarations and MayDeclare still answer true.
    m_declarationsKnown = false;
    if (!m_idsHandedIn) {
        m_idAttributes.clear();
        for (uint32_t s = m_tree.SlotFirstChild(0); s; s = m_tree.SlotNext(s)) {
            if (m_tree.SlotKind(s) == TreeKind::Doctype) {
                m_idAttributes = xpath::DeclaredIdAttributes(CLabelArena::View(m_tree.SlotLabel(s)));
                break;
            }
        }
    }
    size_t ticks = 0;
    for (uint32_t s = m_tree.SlotFirstChild(0); s; s = NextInSubtree(s, 0)) {
        // The cancel flag is looked at once in 65536 items.
        if ((++ticks & 0xFFFF) == 0 && cancel && cancel->load(std::memory_order_relaxed))
            return false;
        if (!IsElementSlot(s))
            continue;
        bool declares = false;
        ForEachDeclaration(s, [&](std::string_view prefix, std::string_view uri) {
            declares = true;
            const XPathDeclaration d{std::string(prefix), std::string(uri)};
            if (std::find(m_declarations.begin(), m_declarations.end(), d) == m_declarations.end())
                m_declarations.push_back(d);
        });
        if (declares)
            m_declaring.push_back(s);
    }
    // MayDeclare uses a binary search by slot number, and document order need not be slot order.
    std::sort(m_declaring.begin(), m_declaring.end());
    m_declarationsKnown = true;
    return true;
}

void CXPathDocument::Refresh()
{
    m_declarations.clear();
    m_declaring.clear();
    m_declarationsKnown = false;
}

std::string_view CXPathDocument::PiTarget(std::string_view label)
{
    const size_t blank = label.find(' ');
    return blank == std::string_view::npos ? label : label.substr(0, blank);
}

std::string_view CXPathDocument::PiData(std::string_view label)
{
    // The first space ends the target and any further blanks are skipped: "go  now" gives the data
    // "now", while "go" and "go " give none.
    const size_t blank = label.find(' ');
    if (blank == std::string_view::npos)
        return {};
    const size_t start = label.find_first_not_of(" \t\r\n", blank);
    return start == std::string_view::npos ? std::string_view() : label.substr(start);
}

size_t CXPathDocument::FindProperty(uint32_t slot, std::string_view name) const
{
    const uintptr_t data = m_tree.SlotData(slot);
    // LowerBound gives the place where the name would stand, which may be the end or another name,
    // hence both checks. This relies on the properties being ordered by name.
    const size_t i = m_properties.LowerBound(data, name);
    if (i < m_properties.Count(data) && m_properties.At(data, i).first == name)
        return i;
    return std::string_view::npos;
}

void CXPathDocument::AppendStringValue(const XPathNode& node, std::string& out) const
{
    std::string scratch;
    const std::string_view v = StringValue(node, scratch);
    // A value built in scratch fills all of it, so its buffer can be moved into an empty out. A
    // view of the store has to be copied.
    if (v.data() == scratch.data() && out.empty())
        out = std::move(scratch);
    else
        out.append(v);
}

std::string_view CXPathDocument::StringValue(const XPathNode& node, std::string& scratch) const
{
    if (!IsLive(node))
        return {};
    if (node.IsAttribute())
        return PropertyAt(node.slot, node.Index()).second;
    if (node.IsNamespace()) {
        std::vector<Binding> scope;
        InScope(node.slot, scope);
        if (node.Index() >= scope.size())
            return {};
        scratch.assign(scope[node.Index()].second);
        return scratch;
    }
    switch (KindOf(node.slot)) {
    case XPathNodeKind::Text:
    case XPathNodeKind::Comment:
        return Label(node.slot);
    case XPathNodeKind::ProcessingInstruction:
        return PiData(Label(node.slot));
    case XPathNodeKind::Root:
    case XPathNodeKind::Element:
        break;
    default:
        return {};
    }
    // The text items below, in document order. One text child alone is its label.
    const uint32_t root = node.slot;
    uint32_t s = m_tree.SlotFirstChild(root);
    // With a sibling or a child present, more text may follow, so the pieces are joined below: an
    // element holding "x" in a child and then "y" has the value "xy".
    if (s && !m_tree.SlotNext(s) && !m_tree.SlotFirstChild(s) && KindOf(s) == XPathNodeKind::Text)
        return Label(s);
    scratch.clear();
    AppendTextsBelow(root, std::string::npos, std::string::npos, scratch);
    return scratch;
}

namespace {

// Appends text, or as many of its first characters as fit in room bytes; true when
// all of it fitted.
bool AppendUpTo(std::string_view s, size_t room, std::string& out)
{
    const std::string_view head = text::Head(s, room);
    out.append(head);
    return head.size() == s.size();
}

} // namespace

// Every item visited counts towards maxItems, elements and comments too, so the walk stays bounded
// where there is little text. The room left is measured from out's size on entry. With maxBytes 10
// and ASCII texts of 6 and 5 bytes, the second gets room for 4, is cut there, and the result is
// false.
bool CXPathDocument::AppendTextsBelow(uint32_t root, size_t maxBytes, size_t maxItems, std::string& out) const
{
    const size_t start = out.size();
    size_t items = 0;
    for (uint32_t s = m_tree.SlotFirstChild(root); s; s = NextInSubtree(s, root)) {
        if (++items > maxItems)
            return false;
        if (KindOf(s) != XPathNodeKind::Text)
            continue;
        if (!AppendUpTo(Label(s), maxBytes - (out.size() - start), out))
            return false;
    }
    return true;
}

bool CXPathDocument::AppendStringValuePrefix(const XPathNode& node, size_t maxBytes, size_t maxItems,
                                             std::string& out) const
{
    if (!IsLive(node))
        return true;
    // Only the root and elements can have long subtrees, so they take the bounded walk. Other
    // nodes have their value fetched whole and then cut, and maxItems plays no part.
    if (node.IsItem() && (node.slot == 0 || IsElementSlot(node.slot)))
        return AppendTextsBelow(node.slot, maxBytes, maxItems, out);
    std::string scratch;
    return AppendUpTo(StringValue(node, scratch), maxBytes, out);
}

std::string_view CXPathDocument::QualifiedName(const XPathNode& node) const
{
    if (!IsLive(node))
        return {};
    if (node.IsAttribute())
        return PropertyAt(node.slot, node.Index()).first;
    if (node.IsNamespace()) {
        std::vector<Binding> scope;
        InScope(node.slot, scope);
        // A namespace node's name is the prefix it binds, empty for the default namespace.
        return node.Index() < scope.size() ? scope[node.Index()].first : std::string_view();
    }
    switch (KindOf(node.slot)) {
    case XPathNodeKind::Element:
        return Label(node.slot);
    case XPathNodeKind::ProcessingInstruction:
        return PiTarget(Label(node.slot));
    default:
        return {};
    }
}

void CXPathDocument::InScope(uint32_t slot, std::vector<Binding>& out) const
{
    out.clear();
    // Nearest first: a prefix seen once is settled.
    std::vector<Binding> seen;
    for (uint32_t s = slot; s; s = m_tree.SlotParent(s)) {
        if (!IsElementSlot(s))
            continue;
        ForEachDeclaration(s, [&](std::string_view prefix, std::string_view uri) {
            // The walk goes from the element outwards, so the first binding met for a prefix hides
            // those further out.
            if (std::none_of(seen.begin(), seen.end(), [&](const Binding& b) { return b.first == prefix; }))
                seen.emplace_back(prefix, uri);
        });
    }
    out.emplace_back(kXmlPrefix, kXmlNamespace);
    // Empty URIs are dropped only now, since they had to be in seen to hide outer bindings:
    // xmlns="" inside an element with xmlns="u" leaves no default namespace.
    for (const Binding& b : seen) {
        if (!b.second.empty() && b.first != kXmlPrefix)
            out.push_back(b);
    }
    // The xml entry keeps index 0 and the rest are sorted by prefix, which is unique here.
    // Declarations of p and of the default namespace give xml, "", p, whatever order they were met
    // in, so node indexes are repeatable.
    std::sort(out.begin() + 1, out.end());
}
