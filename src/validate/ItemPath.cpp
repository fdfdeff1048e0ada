/*
 * Climbs from an item to the top level, then writes the chain from the top down, one numbered step
 * per level. Position supplies each number and remembers the item it last counted at each depth,
 * so later calls on one builder can continue from there. The free function makes a new builder and
 * so counts from scratch.
 */
#include "validate/ItemPath.h"

#include <algorithm>
#include <string_view>

#include "model/XMLEditorDoc.h"
#include "model/XMLItem.h"

std::string ItemPath(const CTreeStore& tree, TreeItem item, int property)
{
    return CItemPathBuilder(tree).Path(item, property);
}

bool CItemPathBuilder::SameStep(TreeItem a, TreeItem b) const
{
    // Two items that are not elements match whatever their text, as Path writes both as text() and
    // they share one numbering.
    if (m_tree.IsElement(a) != m_tree.IsElement(b))
        return false;
    return !m_tree.IsElement(a) || m_tree.GetItemText(a) == m_tree.GetItemText(b);
}

uint32_t CItemPathBuilder::Position(TreeItem item, size_t depth)
{
    if (m_levels.size() <= depth)
        m_levels.resize(depth + 1);
    Level& level = m_levels[depth];
    uint32_t position = 0;
    // A remembered number holds only while the siblings before that item stay unchanged.
    if (level.item == item) {
        return level.position;
    } else if (m_tree.IsValid(level.item) && m_tree.GetParentItem(level.item) == m_tree.GetParentItem(item) &&
               SameStep(level.item, item) && m_tree.GetRow(level.item) < m_tree.GetRow(item)) {
        // From the sibling counted last, forward.
        position = level.position;
        // With siblings book, note, book, book and the first remembered as 1, asking for the last
        // counts the third here and the last below, giving 3.
        for (TreeItem s = m_tree.GetNextSiblingItem(level.item); s && s != item; s = m_tree.GetNextSiblingItem(s)) {
            if (SameStep(s, item))
                ++position;
        }
        ++position;
    } else {
        position = 1;
        for (TreeItem s = m_tree.GetPrevSiblingItem(item); s; s = m_tree.GetPrevSiblingItem(s)) {
            if (SameStep(s, item))
                ++position;
        }
    }
    level = {item, position};
    return position;
}

std::string CItemPathBuilder::Path(TreeItem item, int property)
{
    if (!m_tree.IsValid(item))
        return {};
    m_chain.clear();
    for (TreeItem p = item; p; p = m_tree.GetParentItem(p))
        m_chain.push_back(p);
    std::reverse(m_chain.begin(), m_chain.end());
    std::string path;
    for (size_t depth = 0; depth < m_chain.size(); ++depth) {
        const TreeItem step = m_chain[depth];
        path += '/';
        if (m_tree.IsElement(step))
            path += m_tree.GetItemText(step);
        else
            path += "text()";
        path += '[';
        path += std::to_string(Position(step, depth));
        path += ']';
    }
    const CXMLItem* record = CXMLEditorDoc::GetItemRecord(m_tree, item);
    // A position outside the record's properties leaves just the item's own path.
    if (record && property >= 0 && static_cast<size_t>(property) < record->m_mapProperties.size()) {
        path += "/@";
        path += record->m_mapProperties.at(static_cast<size_t>(property)).first;
    }
    return path;
}
