#pragma once
// The path of a node, as text that finds it again:
// - canonical: every step with its position among the siblings of the same kind
//   and name, /catalog[1]/book[2]/@id, /catalog[1]/note[1]/text()[2], /comment()[1],
//   /r[1]/processing-instruction('pi')[1] (the command line prints these);
// - short: a position only where there are such siblings, /catalog/book[2]/title,
//   and /@name for a property (Copy XPath, the status bar).
// Names in a namespace take the prefix table's prefix. No recursion. Among few
// siblings a position is counted on the spot; under a parent with many children
// the positions of all of them are counted once and then read by the store's row,
// so Copy XPath and the status bar stay quick among a million siblings. That count
// reads the store as it was: call Forget after the document changed. Rows come
// from the store's child index, which a read may build: use one thread for both.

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
    // The item's position among its siblings of the same step, and their number.
    void Count(uint32_t parent, uint32_t slot, const std::string& step, uint32_t& position, uint32_t& total,
               bool needTotal);
    void AppendPath(const XPathNode& node, bool canonical, std::string& out);

    const CXPathDocument& m_doc;
    const CTreeStore& m_tree;
    const CXPathPrefixTable& m_prefixes;
    CXPathScope m_scope;
    std::vector<std::unique_ptr<Siblings>> m_wide; // the last few, latest first
    std::vector<uint32_t> m_chain;
    std::string m_key;
    std::string m_other;
};
