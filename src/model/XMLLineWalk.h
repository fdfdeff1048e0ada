#pragma once
// The writer's walk: the lines of the save format (XMLLineLayout.h) of an item and
// its subtree, in file order, one line per call. The save writes them all in one
// loop; a validation that reads the saved text as it streams asks for them a few at
// a time. The open elements are on the walk's own stack, so the document's depth
// never becomes the call stack's; the elements that say xml:space and whose children
// it visits, on one more.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "model/XMLContentRules.h"
#include "model/XMLEditorDoc.h"
#include "model/XMLItem.h"
#include "model/XMLLineLayout.h"
#include "store/TreeWalk.h"

// What an element's xml:space property says of its content.
inline content::Space SpaceOf(const CXMLItem* record)
{
    if (!record || record->m_mapProperties.empty())
        return content::Space::Inherit;
    // Names are in byte order: when the last one begins before "x" (nearly always),
    // there is no such property, and no search is needed.
    const CPropertyMap& map = record->m_mapProperties;
    if (map.LastNameStart() < static_cast<unsigned char>(content::kXmlSpace[0]))
        return content::Space::Inherit;
    const std::optional<std::string_view> value = map.Find(content::kXmlSpace);
    return value ? content::SpaceOf(*value) : content::Space::Inherit;
}

class CXMLLineWalk {
public:
    // Walks item and its subtree; an invalid item has no lines. The item stands at
    // baseDepth, inlined when its parent's content is kept exactly. indented: false
    // leaves every line's indentation out (a reader that validates the text needs none).
    CXMLLineWalk(const CTreeStore& tree, TreeItem item, int baseDepth = 0, bool inlinedItem = false,
                 bool indented = true)
        : m_tree(tree), m_walk(tree, item), m_baseDepth(baseDepth), m_indented(indented), m_done(!tree.IsValid(item))
    {
        m_walk.ReportLeaving(true); // an element with children on lines of their own closes then
        if (inlinedItem)
            m_space.emplace_back(-1, true); // the item's parent, never left
    }

    // Hands the next piece to lines.Put(indent, bound, write): bound() tells the most
    // bytes write(out) appends. False once every line has been handed.
    template <class Lines> bool Next(Lines& lines)
    {
        using namespace layout;
        using Properties = const CPropertyMap*;
        if (m_done)
            return false;
        const TreeItem current = m_walk.Next();
        if (!current) {
            m_done = true;
            return false;
        }
        const int depth = m_baseDepth + m_walk.Depth();
        // Inside a preserved element nothing is added: no indentation, no line ends.
        const bool inlined = !m_space.empty() && m_space.back().second;
        const size_t indent = IndentAt(inlined, depth);
        const std::string_view label = m_tree.GetItemText(current);
        if (m_walk.Leaving()) {
            if (!m_space.empty() && m_space.back().first == depth)
                m_space.pop_back();
            const bool closingInlined = !m_space.empty() && m_space.back().second;
            // Its own content was inlined: it closes right after.
            const size_t closingIndent = IndentAt(inlined, depth);
            lines.Put(
                closingIndent, [&] { return ItemLineBound(closingIndent, label, Properties(), {}); },
                [&](auto& o) { WriteClosingLine(o, closingIndent, label, closingInlined); });
            return true;
        }
        ++m_items;
        const CXMLItem* record = CXMLEditorDoc::GetItemRecord(m_tree, current);
        if (!record) {
            if (const TreeKind kind = m_tree.GetItemKind(current); kind != TreeKind::Text) {
                lines.Put(
                    indent, [&] { return MarkupLineBound(indent, kind, label); },
                    [&](auto& o) { WriteMarkupLine(o, indent, kind, label, inlined); });
                return true;
            }
        }
        const CPropertyMap* properties = record ? &record->m_mapProperties : nullptr;
        const TreeItem child = m_tree.GetChildItem(current);
        Shape shape = Shape::Open;
        std::string_view lone;
        bool preserve = inlined;
        if (record) {
            if (const content::Space s = SpaceOf(record); s != content::Space::Inherit)
                preserve = s == content::Space::Preserve;
        }
        if (!child) {
            shape = Shape::Leaf;
        } else if (preserve) {
            shape = Shape::Preserved;
        } else if (m_tree.GetItemKind(child) == TreeKind::Text && !m_tree.GetNextSiblingItem(child)) {
            shape = Shape::LoneText;
            lone = m_tree.GetItemText(child);
        }
        lines.Put(
            indent, [&] { return ItemLineBound(indent, label, properties, lone); },
            [&](auto& o) { WriteItemLine(o, indent, label, properties, shape, lone, inlined); });
        if (shape == Shape::Leaf || shape == Shape::LoneText)
            m_walk.SkipChildren();
        else if (preserve != inlined)
            m_space.emplace_back(depth, preserve);
        return true;
    }

    // The items (not the closing tags) handed so far.
    uint64_t ItemsDone() const { return m_items; }

private:
    size_t IndentAt(bool inlined, int depth) const
    {
        return inlined || !m_indented ? 0 : static_cast<size_t>(depth) * 4;
    }

    const CTreeStore& m_tree;
    CTreeWalk m_walk;
    const int m_baseDepth;
    const bool m_indented;
    bool m_done;
    std::vector<std::pair<int, bool>> m_space; // (depth, content preserved), innermost last
    uint64_t m_items = 0;
};
