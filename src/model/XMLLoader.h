#pragma once
// Fills the store as the parser streams the document: the events become tree items,
// one per element, text, CDATA section, comment, processing instruction and document
// type declaration, each element carrying a record with its attributes as
// properties, by the rules of CXMLContentRules.

#include <string_view>
#include <vector>

#include "model/PropertyMap.h"
#include "model/XMLContentRules.h"
#include "store/TreeStore.h"

class CXMLLoader : public CXMLContentRules<CXMLLoader> {
public:
    // standIns: a part of a file loaded in parts begins with the bare start tags of the
    // elements open there; their items stand in for those elements (no record, no
    // label) and nothing before them makes an item (the prolog's comments, processing
    // instructions and DOCTYPE are the first part's).
    explicit CXMLLoader(CTreeStore& tree, size_t standIns = 0) : m_tree(tree), m_standIns(standIns) {}

    // The elements open now, the outermost first.
    const std::vector<TreeItem>& OpenItems() const { return m_stack; }

private:
    friend class CXMLContentRules<CXMLLoader>;
    void OpenElement(std::string_view name, const std::vector<CPropertyMap::Entry>& properties);
    void AddText(std::string_view text, bool onlyChild);
    void AddMarkup(TreeKind kind, std::string_view label);
    void CloseElement() { m_stack.pop_back(); }

    CTreeStore& m_tree;
    std::vector<TreeItem> m_stack; // the open elements, innermost last
    size_t m_standIns;             // stand-ins still to make
};
