#pragma once
// The writer's walk: the lines of the save format (XMLLineLayout.h) of an item and
// its subtree, in file order, one line per call. The save writes them all in one
// loop; a validation that reads the saved text as it streams asks for them a few at
// a time. The open elements are on the walk's own stack, so the document's depth
// never becomes the call stack's.

#include <cstddef>
#include <string_view>

#include "model/XMLEditorDoc.h"
#include "model/XMLItem.h"
#include "model/XMLLineLayout.h"
#include "store/TreeWalk.h"

class CXMLLineWalk {
public:
    // Walks item and its subtree; an invalid item has no lines.
    CXMLLineWalk(const CTreeStore& tree, TreeItem item) : m_tree(tree), m_walk(tree, item), m_done(!tree.IsValid(item))
    {
        m_walk.ReportLeaving(true); // an element with children on lines of their own closes then
    }

    // Hands the next line to lines.Item(indent, label, properties, shape, lone) or
    // lines.Closing(indent, label); false once every line has been handed.
    template <class Lines> bool Next(Lines& lines)
    {
        if (m_done)
            return false;
        const TreeItem current = m_walk.Next();
        if (!current) {
            m_done = true;
            return false;
        }
        const size_t indent = static_cast<size_t>(m_walk.Depth()) * 4;
        const std::string_view label = m_tree.GetItemText(current);
        if (m_walk.Leaving()) {
            lines.Closing(indent, label);
            return true;
        }
        const CXMLItem* record = CXMLEditorDoc::GetItemRecord(m_tree, current);
        const CPropertyMap* properties = record ? &record->m_mapProperties : nullptr;
        const TreeItem child = m_tree.GetChildItem(current);
        layout::Shape shape = layout::Shape::Open;
        std::string_view lone;
        if (!child) {
            shape = layout::Shape::Leaf;
        } else if (m_tree.IsTextItem(child) && !m_tree.GetNextSiblingItem(child)) {
            shape = layout::Shape::LoneText;
            lone = m_tree.GetItemText(child);
        }
        lines.Item(indent, label, properties, shape, lone);
        if (shape != layout::Shape::Open)
            m_walk.SkipChildren();
        return true;
    }

private:
    const CTreeStore& m_tree;
    CTreeWalk m_walk;
    bool m_done;
};
