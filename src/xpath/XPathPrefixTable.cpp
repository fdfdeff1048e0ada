/*
 * Keeps an ordered list of prefix and URI pairs and searches it in both directions. The first
 * match wins, and xml is answered before the list is read. Views of other pairs point into the
 * entries and hold only until those change.
 */
#include "xpath/XPathPrefixTable.h"

#include <algorithm>

void CXPathPrefixTable::Bind(std::string_view prefix, std::string_view uri)
{
    for (Entry& e : m_entries) {
        if (e.prefix == prefix) {
            e.uri = uri;
            return;
        }
    }
    m_entries.push_back({std::string(prefix), std::string(uri)});
}

std::string CXPathPrefixTable::FreePrefix(std::string_view base) const
{
    const auto taken = [this](const std::string& p) {
        return p == CXPathDocument::kXmlPrefix ||
               std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.prefix == p; });
    };
    std::string candidate(base);
    // The number goes on the base each time, giving p, p1, p2 and not p12.
    for (int n = 1; taken(candidate); ++n)
        candidate = std::string(base) + std::to_string(n);
    return candidate;
}

void CXPathPrefixTable::AddDeclarations(const std::vector<XPathDeclaration>& declarations)
{
    for (const XPathDeclaration& d : declarations) {
        // PrefixFor also sees entries added earlier in this loop: p=u1, p=u2, q=u1 gives p and p1,
        // and q is skipped.
        if (d.uri.empty() || d.uri == CXPathDocument::kXmlNamespace || PrefixFor(d.uri))
            continue;
        m_entries.push_back({FreePrefix(d.prefix.empty() ? std::string_view("d") : d.prefix), d.uri});
    }
}

CXPathPrefixTable CXPathPrefixTable::FromDocument(const CXPathDocument& doc)
{
    CXPathPrefixTable table;
    table.AddDeclarations(doc.Declarations());
    return table;
}

std::optional<std::string_view> CXPathPrefixTable::Find(std::string_view prefix) const
{
    if (prefix == CXPathDocument::kXmlPrefix)
        return CXPathDocument::kXmlNamespace;
    for (const Entry& e : m_entries) {
        if (e.prefix == prefix)
            return e.uri;
    }
    return std::nullopt;
}

std::optional<std::string_view> CXPathPrefixTable::PrefixFor(std::string_view uri) const
{
    if (uri == CXPathDocument::kXmlNamespace)
        return CXPathDocument::kXmlPrefix;
    for (const Entry& e : m_entries) {
        // An empty prefix cannot qualify a name, so its entry is passed over here.
        if (e.uri == uri && !e.prefix.empty())
            return e.prefix;
    }
    return std::nullopt;
}
