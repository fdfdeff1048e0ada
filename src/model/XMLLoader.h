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
    explicit CXMLLoader(CTreeStore& tree) : m_tree(tree) {}

private:
    friend class CXMLContentRules<CXMLLoader>;
    void OpenElement(std::string_view name, const std::vector<CPropertyMap::Entry>& properties);
    void AddText(std::string_view text, bool onlyChild);
    void AddMarkup(TreeKind kind, std::string_view label);
    void CloseElement() { m_stack.pop_back(); }

    CTreeStore& m_tree;
    std::vector<TreeItem> m_stack; // the open elements, innermost last
};
