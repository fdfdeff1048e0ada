#pragma once
// The path of a node, as text that finds it again:
// - canonical: every step with its position among the siblings of the same kind
//   and name, /catalog[1]/book[2]/@id, /catalog[1]/note[1]/text()[2], /comment()[1],
//   /r[1]/processing-instruction('pi')[1] (the command line prints these);
// - short: a position only where there are such siblings, /catalog/book[2]/title,
//   and /@name for a property (Copy XPath, the status bar).
// Names in a namespace take the prefix table's prefix. No recursion; positions are
// counted from a cursor per level that the next call moves from where the last one
// left it, so paths of siblings in turn (a result list, the arrow keys) cost a few
// steps each, also among a million siblings. The cursors read the store as it was:
// call Forget after the document changed.

#include <cstdint>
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
    // The short path of an item, ending in /@property when one is named (a
    // namespace declaration's: /namespace::prefix). Empty for a stale item.
    std::string Short(TreeItem item, std::string_view property = {});
    std::string Short(const XPathNode& node);
    void Forget();

private:
    struct Level {
        uint32_t parent = 0;
        bool used = false;
        uint32_t cursor = 0; // the sibling counted up to, itself included; 0: none yet
        std::unordered_map<std::string, uint32_t> counts;
        bool totalsKnown = false;
        std::unordered_map<std::string, uint32_t> totals;
    };
    // The step of an item without its position: name, text(), comment(), ...
    void StepOf(uint32_t slot, std::string& out);
    void AttributeStep(uint32_t slot, std::string_view name, std::string& out);
    uint32_t Position(size_t depth, uint32_t parent, uint32_t slot, const std::string& step);
    uint32_t Total(size_t depth, const std::string& step);
    void AppendPath(const XPathNode& node, bool canonical, std::string& out);

    const CXPathDocument& m_doc;
    const CTreeStore& m_tree;
    const CXPathPrefixTable& m_prefixes;
    CXPathScope m_scope;
    std::vector<Level> m_levels;
    std::vector<uint32_t> m_chain;
    std::string m_key;
};
