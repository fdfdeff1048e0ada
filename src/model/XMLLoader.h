#pragma once
// Fills the store as the parser streams the document: the events become tree items,
// one per element and per text node, each element carrying a record with its
// attributes as properties. Text rules: character data (with CDATA, across comments
// and processing instructions) between two element boundaries is one text node; a
// node of white space only makes no item; an element's only text child is kept
// exactly, text among other children is trimmed. To know which case applies, an
// element's first text is held back ("pending") until the next child or the
// element's end shows whether it stays alone.

#include <string>
#include <string_view>
#include <vector>

#include "model/PropertyMap.h"
#include "platform/TreeStore.h"
#include "platform/XmlParser.h"

class CXMLItem;

class CXMLLoader : public IXmlContentHandler {
public:
    explicit CXMLLoader(CTreeStore& tree) : m_tree(tree) {}

    void StartElement(std::string_view name, const XmlAttribute* attributes, size_t count) override;
    void EndElement() override;
    void Characters(std::string_view text) override { m_text += text; }

    // The first top-level item this load inserted (the document element).
    TreeItem Root() const { return m_root; }

private:
    struct Frame {
        TreeItem item;
        bool hasChildren; // an item has been inserted under it
    };

    TreeItem WalkElement(TreeItem parent, std::string_view name, const XmlAttribute* attributes, size_t count);
    void ReadAttributes(const XmlAttribute* attributes, size_t count, CXMLItem& record);
    void FlushText();
    void InsertPending(std::string_view label);
    void InsertText(std::string_view label);

    CTreeStore& m_tree;
    std::vector<Frame> m_stack;                    // the open elements, innermost last
    std::string m_text;                            // character data since the last element boundary
    std::string m_pending;                         // the current element's first text, held back
    std::vector<CPropertyMap::Entry> m_attributes; // scratch for ReadAttributes
    bool m_hasPending = false;
    TreeItem m_root;
};
