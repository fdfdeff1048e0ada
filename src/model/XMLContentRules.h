#pragma once
// How the parser's events become the document's items, decided once for the loader
// (which builds the tree) and the streaming formatter (which writes the same tree's
// text without building it).
//
// Text rules: character data (with CDATA, across comments and processing
// instructions) between two element boundaries is one text item; a run of white
// space only makes no item; an element's only text child is kept exactly, text among
// other children is trimmed. To know which case applies, an element's first text is
// held back ("pending") until the next child or the element's end shows whether it
// stays alone. Properties: a start tag's attributes in the record's order (byte
// order of names), of two equal names the last, a pair with an empty name and value
// left out.
//
// The builder (the class deriving from this one) receives, in document order:
//   OpenElement(name, properties)  an element starts (properties as above);
//   AddText(text, onlyChild)       a text item of the innermost open element;
//   CloseElement()                 the innermost open element ends.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/PropertyMap.h"
#include "xml/XmlParser.h"

namespace content {

bool IsAllSpace(std::string_view s);
std::string_view Trimmed(std::string_view s);
// The attributes as properties, into out (cleared first), in the order above.
void CollectProperties(const XmlAttribute* attributes, size_t count, std::vector<CPropertyMap::Entry>& out);

} // namespace content

template <class Builder> class CXMLContentRules : public IXmlContentHandler {
public:
    void StartElement(std::string_view name, const XmlAttribute* attributes, size_t count) final
    {
        ChildFollows();
        content::CollectProperties(attributes, count, m_properties);
        Self().OpenElement(name, m_properties);
        ++m_depth;
        m_topHasChildren = false;
    }

    void EndElement() final
    {
        FlushText();
        if (m_hasPending)
            EmitPending(m_pending, true); // the element's only child: kept as it is
        Self().CloseElement();
        --m_depth;
        m_topHasChildren = true; // the element just closed is a child of its parent
    }

    void Characters(std::string_view text) final { m_text += text; }

    // A file loaded in parts: the events end before a start tag, where the next part
    // takes over (what is pending ends as it would there).
    void EndBeforeStartTag() { ChildFollows(); }
    // Whether a part that begins here, with the open elements as bare start tags, sees
    // their content as the whole file's events would: the rules keep no state of an
    // open element beyond the innermost one's, which the part after it starts afresh.
    bool MayHandOver() const { return true; }

private:
    Builder& Self() { return static_cast<Builder&>(*this); }

    // An item other than text is about to join the innermost open element: the text
    // before it is one, and a held-back first text has a sibling (trimmed).
    void ChildFollows()
    {
        FlushText();
        if (m_depth != 0) {
            if (m_hasPending)
                EmitPending(content::Trimmed(m_pending), false);
            m_topHasChildren = true;
        }
    }

    // The text gathered since the last element boundary becomes a text item.
    void FlushText()
    {
        if (m_text.empty())
            return;
        if (m_depth == 0 || content::IsAllSpace(m_text)) {
            m_text.clear();
            return;
        }
        if (!m_topHasChildren && !m_hasPending) {
            // The first child so far: hold it until we know whether others follow.
            m_pending.swap(m_text);
            m_text.clear();
            m_hasPending = true;
            return;
        }
        Self().AddText(content::Trimmed(m_text), false);
        m_topHasChildren = true;
        m_text.clear();
    }

    void EmitPending(std::string_view text, bool onlyChild)
    {
        Self().AddText(text, onlyChild);
        m_topHasChildren = true;
        m_pending.clear();
        m_hasPending = false;
    }

    size_t m_depth = 0;            // open elements
    bool m_topHasChildren = false; // an item has been made under the innermost one
    bool m_hasPending = false;
    std::string m_text;                            // character data since the last element boundary
    std::string m_pending;                         // the innermost element's first text, held back
    std::vector<CPropertyMap::Entry> m_properties; // scratch for CollectProperties
};
