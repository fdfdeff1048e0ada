/*
 * Resolves prefixes by climbing a kept chain of entries from the root down to the element asked
 * about last. Ensure first moves that chain to the new element, then Lookup searches it from the
 * nearest entry upward and leaves the answer on the entries it passed. The two public namespace
 * calls handle xml and unprefixed names around that.
 */
#include "xpath/XPathScope.h"

#include <algorithm>

CXPathScope::CXPathScope(const CXPathDocument& doc)
    : m_doc(doc), m_tree(doc.Tree()), m_plain(!doc.MayHaveDeclarations())
{
}

void CXPathScope::Reset()
{
    // Read again because an edit may have added the first declaration. Zeroing the slot count
    // makes the next Ensure build a fresh bitmap.
    m_plain = !m_doc.MayHaveDeclarations();
    m_chain.clear();
    m_decls.clear();
    m_onChain.clear();
    m_onChainSlots = 0;
}

std::optional<std::string_view> CXPathScope::ElementNamespace(uint32_t slot)
{
    const std::string_view prefix = CXPathDocument::PrefixOf(m_doc.Label(slot));
    if (prefix == CXPathDocument::kXmlPrefix)
        return CXPathDocument::kXmlNamespace;
    const auto uri = m_plain ? std::nullopt : Lookup(slot, prefix);
    // An empty URI means the nearest declaration cancels the default namespace, so an unprefixed
    // name gets "" from the return below.
    if (uri && !uri->empty())
        return uri;
    return prefix.empty() ? std::optional<std::string_view>(std::string_view()) : std::nullopt;
}

std::optional<std::string_view> CXPathScope::AttributeNamespace(uint32_t slot, std::string_view name)
{
    const std::string_view prefix = CXPathDocument::PrefixOf(name);
    // The default namespace does not apply to attributes, so no lookup is made.
    if (prefix.empty())
        return std::string_view();
    if (prefix == CXPathDocument::kXmlPrefix)
        return CXPathDocument::kXmlNamespace;
    const auto uri = m_plain ? std::nullopt : Lookup(slot, prefix);
    if (uri && !uri->empty())
        return uri;
    return std::nullopt;
}

std::optional<std::string_view> CXPathScope::Lookup(uint32_t slot, std::string_view prefix)
{
    const int k = Ensure(slot);
    // Up to the nearest entry that declares the prefix or knows its answer already.
    std::optional<std::string_view> uri;
    int j = k;
    for (; j >= 0; --j) {
        const Entry& e = m_chain[j];
        if (e.resolved && e.prefix == prefix) {
            uri = e.uri;
            break;
        }
        const auto own = std::find_if(m_decls.begin() + static_cast<std::ptrdiff_t>(e.declBegin),
                                      m_decls.begin() + static_cast<std::ptrdiff_t>(e.declEnd),
                                      [&](const auto& d) { return d.first == prefix; });
        if (own != m_decls.begin() + static_cast<std::ptrdiff_t>(e.declEnd)) {
            uri = own->second;
            break;
        }
    }
    // Every entry on the way has the same answer: the next question climbs less.
    for (int i = std::max(j, 0); i <= k; ++i) {
        m_chain[i].resolved = true;
        m_chain[i].prefix = prefix;
        m_chain[i].uri = uri;
    }
    return uri;
}

int CXPathScope::Ensure(uint32_t slot)
{
    // Sized to the store's slots (afresh if their number changed: a chain over another
    // store state is no use).
    if (m_onChainSlots != m_tree.SlotCount()) {
        m_chain.clear();
        m_decls.clear();
        m_onChainSlots = m_tree.SlotCount();
        m_onChain.assign((m_onChainSlots + 63) / 64, 0);
    }
    const auto onChain = [this](uint32_t s) { return (m_onChain[s >> 6] >> (s & 63)) & 1; };
    m_path.clear();
    uint32_t s = slot;
    while (s && !onChain(s)) {
        m_path.push_back(s);
        s = m_tree.SlotParent(s);
    }
    // s is on the chain (or the root): what lies below it on the chain goes.
    while (!m_chain.empty() && m_chain.back().slot != s) {
        const uint32_t gone = m_chain.back().slot;
        m_onChain[gone >> 6] &= ~(uint64_t(1) << (gone & 63));
        m_decls.resize(m_chain.back().declBegin);
        m_chain.pop_back();
    }
    for (auto it = m_path.rbegin(); it != m_path.rend(); ++it) {
        Entry e;
        e.slot = *it;
        e.declBegin = m_decls.size();
        if (m_doc.IsElementSlot(*it) && m_doc.MayDeclare(*it))
            m_doc.ForEachDeclaration(*it,
                                     [&](std::string_view p, std::string_view uri) { m_decls.emplace_back(p, uri); });
        e.declEnd = m_decls.size();
        m_onChain[*it >> 6] |= uint64_t(1) << (*it & 63);
        m_chain.push_back(e);
    }
    return static_cast<int>(m_chain.size()) - 1;
}
