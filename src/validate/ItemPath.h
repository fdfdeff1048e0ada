#pragma once
// The canonical path of an item: every step with its position among the siblings
// of the same kind and name, "/catalog[1]/book[2]/title[1]",
// "/catalog[1]/note[1]/text()[2]", and for a property "/catalog[1]/book[2]/@id".
// Iterative: a 100,000-level item's path is built without recursion.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "store/TreeStore.h"

// Empty for a null or stale item. property is a position in the record's name
// order, or -1 for the item itself.
std::string ItemPath(const CTreeStore& tree, TreeItem item, int property = -1);

// The same for many items: it remembers the position found last at each level, so
// paths asked for in document order (a validation's problems) count each run of
// siblings once rather than once per item.
class CItemPathBuilder {
public:
    explicit CItemPathBuilder(const CTreeStore& tree) : m_tree(tree) {}
    std::string Path(TreeItem item, int property = -1);

private:
    struct Level {
        TreeItem item;
        uint32_t position = 0;
    };
    bool SameStep(TreeItem a, TreeItem b) const;
    uint32_t Position(TreeItem item, size_t depth);

    const CTreeStore& m_tree;
    std::vector<Level> m_levels;   // by depth
    std::vector<TreeItem> m_chain; // scratch: the item and its ancestors
};
