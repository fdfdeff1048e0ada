#include "xpath/XPathPaths.h"

#include <algorithm>

CXPathPaths::CXPathPaths(const CXPathDocument& doc, const CXPathPrefixTable& prefixes)
    : m_doc(doc), m_tree(doc.Tree()), m_prefixes(prefixes), m_scope(doc)
{
}

namespace {
constexpr uint32_t kWideParent = 256; // more children than this: count them all once
constexpr size_t kWideKept = 4;
} // namespace

void CXPathPaths::Forget()
{
    m_wide.clear();
    m_scope.Reset();
}

void CXPathPaths::StepOf(uint32_t slot, std::string& out)
{
    out.clear();
    switch (m_doc.KindOf(slot)) {
    case XPathNodeKind::Element: {
        const std::string_view label = m_doc.Label(slot);
        const auto uri = m_scope.ElementNamespace(slot);
        if (uri && !uri->empty()) {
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
        const std::string_view prefix = CXPathDocument::DeclaredPrefix(name);
        out.append("namespace::");
        if (prefix.empty())
            out.append("*[name()='']");
        else
            out.append(prefix);
        return;
    }
    out.append("@");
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
        w->positions.push_back(++w->totals[m_other]);
    }
    if (m_wide.size() == kWideKept)
        m_wide.pop_back();
    m_wide.insert(m_wide.begin(), std::move(w));
    return m_wide.front().get();
}

void CXPathPaths::Count(uint32_t parent, uint32_t slot, const std::string& step, uint32_t& position, uint32_t& total,
                        bool needTotal)
{
    if (m_tree.SlotChildCount(parent) > kWideParent) {
        const Siblings* w = Wide(parent);
        const int row = m_tree.GetRow(m_tree.ItemAtSlot(slot));
        position = row >= 0 && static_cast<size_t>(row) < w->positions.size() ? w->positions[row] : 1;
        const auto t = w->totals.find(step);
        total = t == w->totals.end() ? 1 : t->second;
        return;
    }
    position = 1;
    for (uint32_t s = m_tree.SlotPrev(slot); s; s = m_tree.SlotPrev(s)) {
        StepOf(s, m_other);
        position += m_other == step;
    }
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
    if (!m_doc.IsLive(node))
        return;
    m_chain.clear();
    for (uint32_t s = node.slot; s; s = m_tree.SlotParent(s))
        m_chain.push_back(s);
    std::reverse(m_chain.begin(), m_chain.end());
    uint32_t parent = 0;
    for (const uint32_t s : m_chain) {
        StepOf(s, m_key);
        uint32_t position = 1;
        uint32_t total = 1;
        Count(parent, s, m_key, position, total, !canonical);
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
    if (!property.empty()) {
        s.push_back('/');
        AttributeStep(slot, property, s);
    }
    return s;
}
