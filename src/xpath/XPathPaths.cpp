#include "xpath/XPathPaths.h"

#include <algorithm>

CXPathPaths::CXPathPaths(const CXPathDocument& doc, const CXPathPrefixTable& prefixes)
    : m_doc(doc), m_tree(doc.Tree()), m_prefixes(prefixes), m_scope(doc)
{
}

void CXPathPaths::Forget()
{
    m_levels.clear();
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

uint32_t CXPathPaths::Position(size_t depth, uint32_t parent, uint32_t slot, const std::string& step)
{
    if (m_levels.size() <= depth)
        m_levels.resize(depth + 1);
    Level& level = m_levels[depth];
    if (!level.used || level.parent != parent) {
        level = Level();
        level.used = true;
        level.parent = parent;
    }
    std::string key;
    const auto add = [&](uint32_t s, int delta) {
        StepOf(s, key);
        level.counts[key] += delta;
    };
    if (level.cursor != slot) {
        // Look both ways from the cursor, a step each in turn: the cost follows the distance.
        uint32_t f = level.cursor ? m_tree.SlotNext(level.cursor) : m_tree.SlotFirstChild(parent);
        uint32_t b = level.cursor;
        bool forward = false;
        while (f || b) {
            if (f == slot) {
                forward = true;
                break;
            }
            if (b == slot)
                break;
            if (f)
                f = m_tree.SlotNext(f);
            if (b)
                b = m_tree.SlotPrev(b);
        }
        if (forward) {
            for (uint32_t s = level.cursor ? m_tree.SlotNext(level.cursor) : m_tree.SlotFirstChild(parent);;
                 s = m_tree.SlotNext(s)) {
                add(s, 1);
                if (s == slot)
                    break;
            }
        } else {
            for (uint32_t s = level.cursor; s != slot; s = m_tree.SlotPrev(s))
                add(s, -1);
        }
        level.cursor = slot;
    }
    return level.counts[step];
}

uint32_t CXPathPaths::Total(size_t depth, const std::string& step)
{
    Level& level = m_levels[depth];
    if (!level.totalsKnown) {
        std::string key;
        for (uint32_t s = m_tree.SlotFirstChild(level.parent); s; s = m_tree.SlotNext(s)) {
            StepOf(s, key);
            ++level.totals[key];
        }
        level.totalsKnown = true;
    }
    return level.totals[step];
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
    for (size_t d = 0; d < m_chain.size(); ++d) {
        const uint32_t s = m_chain[d];
        StepOf(s, m_key);
        const uint32_t position = Position(d, parent, s, m_key);
        out.push_back('/');
        out.append(m_key);
        if (canonical || Total(d, m_key) > 1)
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
