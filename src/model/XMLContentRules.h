#pragma once
// How the parser's events become the document's items, decided once for the loader
// (which builds the tree) and the streaming formatter (which writes the same tree's
// text without building it).
//
// Text rules: character data and CDATA between two other events (a tag, a comment, a
// processing instruction) are one text; a text of white space only makes no item; an
// element's only text child is kept exactly, text among other children is trimmed.
// To know which case applies, an element's first text is held back ("pending") until
// the next child or the element's end shows whether it stays alone. A text that is
// one CDATA section (white space around it aside; sections that follow one another
// directly count as one, so a "]]>" split across two comes back) is a CDATA item, the
// section's text as it stands; a text that mixes CDATA with plain text is a text
// item, and the sections' markers are counted as dropped.
// Inside an element with xml:space="preserve" (and its descendants, until one says
// xml:space="default") every text is kept exactly, white space only included, and a
// CDATA item is a text that is nothing but one section.
// Comments and processing instructions are items wherever they stand (at the top
// level too), as is the document type declaration (at the top level, before the
// document element). Properties: a start tag's attributes in the record's order (byte
// order of names), of two equal names the last, a pair with an empty name and value
// left out.
//
// The builder (the class deriving from this one) receives, in document order:
//   OpenElement(name, properties)  an element starts (properties as above);
//   AddText(text, onlyChild)       a text item of the innermost open element;
//   AddMarkup(kind, label)         a CDATA item, comment, processing instruction or
//                                  document type declaration, under the innermost
//                                  open element (none: the top level), labelled as the
//                                  tree labels it (TreeKind);
//   CloseElement()                 the innermost open element ends.
// While it runs, Preserving() tells whether the innermost open element's content is
// kept exactly, and InsidePreserved() whether the innermost open element stands in
// such content (in OpenElement and CloseElement: the element's own).

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/DroppedMarkupText.h"
#include "model/PropertyMap.h"
#include "store/TreeStore.h"
#include "xml/XmlParser.h"

namespace content {

bool IsAllSpace(std::string_view s);
std::string_view Trimmed(std::string_view s);
// What an element's xml:space says of its content.
enum class Space { Inherit, Preserve, Default };
inline constexpr std::string_view kXmlSpace = "xml:space";
// Of its value: "preserve" and "default" say so; any other value says nothing.
Space SpaceOf(std::string_view value);

// The attributes as properties, into out (cleared first), in the order above; and
// what their xml:space says (the last one of the name counts).
Space CollectProperties(const XmlAttribute* attributes, size_t count, std::vector<CPropertyMap::Entry>& out);

// A processing instruction's label: "target data", or the target alone; and back.
void PiLabel(std::string_view target, std::string_view data, std::string& out);
std::pair<std::string_view, std::string_view> SplitPiLabel(std::string_view label);

} // namespace content

template <class Builder> class CXMLContentRules : public IXmlContentHandler {
public:
    void StartElement(std::string_view name, const XmlAttribute* attributes, size_t count) final
    {
        ChildFollows();
        const content::Space space = content::CollectProperties(attributes, count, m_properties);
        ++m_depth;
        m_topHasChildren = false;
        // Most files say nothing of white space: a stack entry only where one does.
        if (space != content::Space::Inherit) [[unlikely]]
            m_space.emplace_back(m_depth, space == content::Space::Preserve);
        Self().OpenElement(name, m_properties);
    }

    void EndElement() final
    {
        FlushText();
        if (m_hasPending)
            EmitPending(m_pending, true); // the element's only child: kept as it is
        Self().CloseElement();
        if (!m_space.empty() && m_space.back().first == m_depth)
            m_space.pop_back();
        --m_depth;
        m_topHasChildren = true; // the element just closed is a child of its parent
    }

    void Characters(std::string_view text) final
    {
        if (m_cdataSections > 0 && !text.empty())
            m_plainAfterCdata = true;
        m_text += text;
    }

    void CdataSection(std::string_view text, bool first) final
    {
        if (first) {
            if (m_cdataSections++ == 0)
                m_cdataBegin = m_text.size();
            else if (m_plainAfterCdata)
                m_cdataSplit = true; // plain text between two sections
        }
        m_text += text;
        m_cdataEnd = m_text.size();
        m_plainAfterCdata = false;
    }

    void Comment(std::string_view text) final { Markup(TreeKind::Comment, text); }

    void ProcessingInstruction(std::string_view target, std::string_view data) final
    {
        content::PiLabel(target, data, m_label);
        Markup(TreeKind::ProcessingInstruction, m_label);
    }

    void DocumentType(std::string_view declaration) final { Markup(TreeKind::Doctype, declaration); }

    // What the events so far dropped: the markers of CDATA sections in mixed text.
    const DroppedMarkup& Dropped() const { return m_dropped; }

    // The innermost open element's content is kept exactly (xml:space="preserve").
    bool Preserving() const { return !m_space.empty() && m_space.back().second; }
    // The innermost open element stands in content kept exactly (its parent's).
    bool InsidePreserved() const
    {
        if (m_space.empty())
            return false;
        if (m_space.back().first != m_depth)
            return m_space.back().second;
        return m_space.size() > 1 && m_space[m_space.size() - 2].second;
    }

    // A file loaded in parts: the events end before a start tag, where the next part
    // takes over (what is pending ends as it would there).
    void EndBeforeStartTag() { ChildFollows(); }
    // Whether a part that begins here, with the open elements as bare start tags, sees
    // their content as the whole file's events would: the rules keep no state of an
    // open element beyond the innermost one's, which the part after it starts afresh,
    // and whether white space is kept. Bare tags say nothing of xml:space, so where an
    // open element preserves it (outer ones too, for the text after an inner one
    // closes) the part after it would trim and drop what is to be kept.
    bool MayHandOver() const
    {
        for (const auto& [depth, preserve] : m_space) {
            if (preserve)
                return false;
        }
        return true;
    }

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

    void Markup(TreeKind kind, std::string_view label)
    {
        ChildFollows();
        Self().AddMarkup(kind, label);
    }

    // The text gathered since the last other event becomes an item (or none).
    void FlushText()
    {
        if (m_text.empty() && m_cdataSections == 0)
            return;
        if (m_depth == 0) {
            ClearText();
            return;
        }
        if (m_cdataSections > 0) {
            FlushWithCdata();
            return;
        }
        if (Preserving()) {
            // Exactly as it is, white space only included: no trimming to decide.
            EmitText(m_text);
            ClearText();
            return;
        }
        if (content::IsAllSpace(m_text)) {
            ClearText();
            return;
        }
        if (!m_topHasChildren && !m_hasPending) {
            // The first child so far: hold it until we know whether others follow.
            m_pending.swap(m_text);
            m_text.clear();
            m_hasPending = true;
            return;
        }
        EmitText(content::Trimmed(m_text));
        m_text.clear();
    }

    // A text with CDATA in it: one section alone (or sections one after another) is a
    // CDATA item; with plain text (other than white space around it, outside
    // xml:space="preserve") it is a text whose sections' markers are dropped.
    void FlushWithCdata()
    {
        const std::string_view all = m_text;
        const std::string_view section = all.substr(m_cdataBegin, m_cdataEnd - m_cdataBegin);
        const bool alone = !m_cdataSplit && (Preserving() ? section.size() == all.size()
                                                          : content::IsAllSpace(all.substr(0, m_cdataBegin)) &&
                                                                content::IsAllSpace(all.substr(m_cdataEnd)));
        if (alone && !section.empty()) {
            ChildFollowsText();
            Self().AddMarkup(TreeKind::Cdata, section);
            ClearText();
            return;
        }
        m_dropped.cdataSections += m_cdataSections;
        m_cdataSections = 0;
        m_cdataSplit = false;
        m_plainAfterCdata = false;
        if (all.empty() || (!Preserving() && content::IsAllSpace(all))) {
            ClearText(); // nothing of it is kept but as layout
            return;
        }
        FlushText(); // now an ordinary text
    }

    // A CDATA item joins the innermost element like any other child.
    void ChildFollowsText()
    {
        if (m_hasPending)
            EmitPending(content::Trimmed(m_pending), false);
        m_topHasChildren = true;
    }

    void EmitText(std::string_view text)
    {
        Self().AddText(text, false);
        m_topHasChildren = true;
    }

    void EmitPending(std::string_view text, bool onlyChild)
    {
        Self().AddText(text, onlyChild);
        m_topHasChildren = true;
        m_pending.clear();
        m_hasPending = false;
    }

    void ClearText()
    {
        m_text.clear();
        m_cdataSections = 0;
        m_cdataSplit = false;
        m_plainAfterCdata = false;
    }

    size_t m_depth = 0;            // open elements
    bool m_topHasChildren = false; // an item has been made under the innermost one
    bool m_hasPending = false;
    std::string m_text;                            // character data and CDATA since the last other event
    size_t m_cdataSections = 0;                    // CDATA sections in m_text
    size_t m_cdataBegin = 0;                       // where the first of them begins in m_text
    size_t m_cdataEnd = 0;                         // where the last of them ends
    bool m_plainAfterCdata = false;                // plain text since the last section
    bool m_cdataSplit = false;                     // plain text between two sections
    std::string m_pending;                         // the innermost element's first text, held back
    std::string m_label;                           // scratch for a processing instruction's label
    std::vector<CPropertyMap::Entry> m_properties; // scratch for CollectProperties
    // The elements that say xml:space, innermost last: their depth, and whether they
    // preserve.
    std::vector<std::pair<size_t, bool>> m_space;
    DroppedMarkup m_dropped;
};
