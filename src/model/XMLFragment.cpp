#include "model/XMLFragment.h"

#include <new>
#include <string>

#include "model/XMLContentRules.h"
#include "model/XMLEditorDoc.h"

namespace {

// Builds the wrapper's content, detached, through the document's edit operations.
class CFragmentBuilder : public CXMLContentRules<CFragmentBuilder> {
public:
    explicit CFragmentBuilder(CXMLEditorDoc& doc) : m_doc(doc) {}

    // Everything made, the wrapper's children in order.
    std::vector<TreeItem> m_items;

private:
    friend class CXMLContentRules<CFragmentBuilder>;

    void OpenElement(std::string_view name, const std::vector<CPropertyMap::Entry>& properties)
    {
        if (m_level++ == 0)
            return; // the wrapper
        const TreeItem item = Add(TreeKind::Element, name);
        if (!properties.empty()) {
            std::vector<CPropertyMap::Entry> scratch(properties);
            m_doc.SetItemProperties(item, scratch);
        }
        m_stack.push_back(item);
    }
    void AddText(std::string_view text, bool) { Add(TreeKind::Text, text); }
    void AddMarkup(TreeKind kind, std::string_view label)
    {
        if (m_level > 0) // not the wrapper's document type declaration
            Add(kind, label);
    }
    void CloseElement()
    {
        if (--m_level > 0)
            m_stack.pop_back();
    }

    TreeItem Add(TreeKind kind, std::string_view label)
    {
        if (m_stack.empty()) {
            if (m_items.size() == m_items.capacity())
                m_items.reserve(2 * m_items.size() + 8); // before the item: it is never lost
            const TreeItem item = m_doc.InsertDetached(kind, label);
            if (!item)
                throw std::bad_alloc();
            m_items.push_back(item);
            return item;
        }
        const TreeItem parent = m_stack.back();
        const TreeItem item = kind == TreeKind::Element ? m_doc.InsertElement(parent, InsertPos::AtLast(), label)
                              : kind == TreeKind::Text  ? m_doc.InsertText(parent, InsertPos::AtLast(), label)
                                                        : m_doc.InsertMarkup(parent, InsertPos::AtLast(), kind, label);
        if (!item)
            throw std::bad_alloc();
        return item;
    }

    CXMLEditorDoc& m_doc;
    std::vector<TreeItem> m_stack; // the open elements below the wrapper
    int m_level = 0;               // open elements, the wrapper included
};

} // namespace

XmlFragment ParseXmlFragment(CXMLEditorDoc& doc, std::string_view text, std::string_view doctype, bool preserve,
                             std::string_view textEnd)
{
    // The text between two empty elements, so that its texts are among other children
    // (as where it will stand) rather than the wrapper's only one; they go after.
    std::string document;
    if (!doctype.empty())
        document.append("<!").append(doctype).append(">");
    document.append(preserve ? "<w xml:space='preserve'><s/>" : "<w><s/>");
    document.append(text);
    document.append("<s/></w>");
    CFragmentBuilder builder(doc);
    XmlFragment fragment;
    auto release = [&doc, &builder] {
        for (const TreeItem item : builder.m_items)
            doc.ReleaseDetached(item);
        builder.m_items.clear();
    };
    try {
        fragment.result = CXmlParser::ParseBuffer(document, builder);
    } catch (...) {
        release();
        throw;
    }
    if (!fragment.result || builder.m_items.size() < 2) {
        release();
        // What follows the text is ours: the wrapper's end (past the second empty element).
        if (fragment.result.found == "</w>" || fragment.result.found == "<s/>")
            fragment.result.found = textEnd;
        return fragment;
    }
    doc.ReleaseDetached(builder.m_items.back());
    doc.ReleaseDetached(builder.m_items.front());
    fragment.items.assign(builder.m_items.begin() + 1, builder.m_items.end() - 1);
    return fragment;
}
