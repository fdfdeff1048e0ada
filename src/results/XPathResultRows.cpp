/*
 * Makes list rows out of stored XPath nodes on demand. Target, Path and Text each check the row
 * number, then IsLive, before reading the document through the context, because edits can outdate
 * a node after the search.
 */
#include "results/XPathResultRows.h"

#include <utility>

#include "base/TextServices.h"
#include "model/StringTable.h"
#include "results/XPathContext.h"

CXPathResultRows::CXPathResultRows(CXPathContext& context, std::vector<XPathNode> nodes)
    : m_context(context), m_nodes(std::move(nodes))
{
}

bool CXPathResultRows::IsLive(const XPathNode& node)
{
    const CXPathDocument& doc = m_context.Doc();
    if (!doc.IsLive(node))
        return false;
    // Slot 0 skips the tree and property checks below.
    if (node.slot == 0)
        return true;
    if (m_context.Tree().IsDetached(doc.ItemOf(node)))
        return false;
    // With two properties, indexes 0 and 1 pass and 2 fails; the count is asked for element slots
    // only.
    return !node.IsAttribute() || (doc.IsElementSlot(node.slot) && node.Index() < doc.PropertyCount(node.slot));
}

ResultTarget CXPathResultRows::Target(size_t row)
{
    if (row >= m_nodes.size() || !IsLive(m_nodes[row]))
        return {};
    const XPathNode& node = m_nodes[row];
    const CXPathDocument& doc = m_context.Doc();
    ResultTarget target{doc.ItemOf(node), {}};
    if (node.IsAttribute())
        target.property = doc.PropertyAt(node.slot, node.Index()).first;
    return target;
}

std::string CXPathResultRows::Path(size_t row)
{
    if (row >= m_nodes.size() || !IsLive(m_nodes[row]))
        return {};
    return ShownPath(m_context.Paths().Short(m_nodes[row]));
}

std::string CXPathResultRows::Text(size_t row)
{
    if (row >= m_nodes.size())
        return {};
    if (!IsLive(m_nodes[row]))
        return str::kResultGone;
    std::string value;
    // Both limits apply to the raw value, before escaping; a value cut short gets the ellipsis.
    const bool whole = m_context.Doc().AppendStringValuePrefix(m_nodes[row], kMaxTextBytes, kMaxTextItems, value);
    std::string shown;
    text::AppendEscaped(shown, value);
    if (!whole)
        shown += str::kEllipsis;
    return shown;
}
