#pragma once
// The path of a node, as text that finds it again:
// - canonical: every step with its position among the siblings of the same kind
//   and name, /catalog[1]/book[2]/@id, /catalog[1]/note[1]/text()[2], /comment()[1],
//   /r[1]/processing-instruction('pi')[1] (the command line prints these);
// - short: a position only where there are such siblings, /catalog/book[2]/title,
//   and /@name for a property (Copy XPath, the status bar).
// Names in a namespace take the prefix table's prefix (with an empty table, names
// as the document writes them: the command line's problems). No recursion. Among
// few siblings a position is counted from the sibling of the same step counted last
// at that level (a few steps per level remembered), else on the spot, so paths asked
// for in document order count each run of siblings once; under a parent with many
// children the positions of all of them are counted once and then read by the
// store's row, so Copy XPath and the status bar stay quick among a million siblings.
// What is counted reads the store as it was: call Forget after the document changed.
// Rows come from the store's child index, which a read may build: use one thread for
// both.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/TreeStore.h"
#include "xpath/XPathDocument.h"
#include "xpath/XPathNode.h"
#include "xpath/XPathPrefixTable.h"
#include "xpath/XPathScope.h"

class CXPathPaths {
public:
    CXPathPaths(const CXPathDocument& doc, const CXPathPrefixTable& prefixes);

    void AppendCanonical(const XPathNode& node, std::string& out);
    std::string Canonical(const XPathNode& node);
    // The canonical path of an item and, for property (a position in the record's
    // order; -1: none), of that attribute: /catalog[1]/book[2]/@id. Empty for a null
    // or stale item; a property past the record's end is left out.
    std::string Canonical(TreeItem item, int property = -1);
    // The short path of an item, ending in /@property when one is named (a
    // namespace declaration's: /namespace::prefix). Empty for a stale item.
    std::string Short(TreeItem item, std::string_view property = {});
    std::string Short(const XPathNode& node);
    void Forget();

private:
    // The children of a parent with many, counted once: each one's position among
    // the siblings of its step, by row, and how many each step has.
    struct Siblings {
        uint32_t parent = 0;
        uint32_t childCount = 0;
        std::vector<uint32_t> positions;
        std::unordered_map<std::string, uint32_t> totals;
    };
    // The step of an item without its position: name, text(), comment(), ...
    void StepOf(uint32_t slot, std::string& out);
    void AttributeStep(uint32_t slot, std::string_view name, std::string& out);
    const Siblings* Wide(uint32_t parent);
    // A sibling whose position among those of its step was counted, at one level.
    struct Cursor {
        uint32_t slot = 0; // 0: none
        uint32_t gen = 0;
        uint32_t position = 0;
        uint32_t stepHash = 0;
    };
    static constexpr size_t kCursorsPerLevel = 4; // the steps remembered at a level
    using LevelCursors = std::array<Cursor, kCursorsPerLevel>;
    // The item's position among its siblings of the same step, and their number.
    void Count(uint32_t parent, uint32_t slot, const std::string& step, size_t depth, uint32_t& position,
               uint32_t& total, bool needTotal);
    // The position counted forward from the level's cursor of the step, when there is
    // one before the item (0 otherwise); the item then takes its place.
    uint32_t FromCursor(LevelCursors& level, uint32_t parent, uint32_t slot, const std::string& step, uint32_t hash);
    // The item as the level's latest cursor, in place of its step's or of the oldest.
    static void Remember(LevelCursors& level, const Cursor& cursor);
    void AppendPath(const XPathNode& node, bool canonical, std::string& out);

    const CXPathDocument& m_doc;
    const CTreeStore& m_tree;
    const CXPathPrefixTable& m_prefixes;
    CXPathScope m_scope;
    std::vector<std::unique_ptr<Siblings>> m_wide; // the last few, latest first
    std::vector<LevelCursors> m_cursors;           // by depth, latest first
    std::vector<uint32_t> m_chain;
    std::string m_key;
    std::string m_other;
};
