/*
 * Checks the label of a tree item by writing it as markup into a tiny document and running the
 * real parser over that. MarkupProblem returns nothing for a good label and a message for the user
 * otherwise. Mistakes that the parser would accept, or would report less clearly, are tested
 * separately. NormalisedLabel brings typed text to the form the parser reports, which the document
 * type comparison in MarkupProblem depends on.
 */
#include "model/MarkupRules.h"

#include "base/TextServices.h"
#include "model/StringTable.h"
#include "model/XMLContentRules.h"
#include "model/XMLLineLayout.h"
#include "xml/XmlParser.h"

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Keeps the first document type declaration a parse reports.
class CDoctypeOf : public IXmlContentHandler {
public:
    void StartElement(std::string_view, const XmlAttribute*, size_t) override {}
    void EndElement() override {}
    void Characters(std::string_view) override {}
    void CdataSection(std::string_view, bool) override {}
    void Comment(std::string_view) override { ++m_others; }
    void ProcessingInstruction(std::string_view, std::string_view) override { ++m_others; }
    void DocumentType(std::string_view declaration) override { m_declaration.assign(declaration); }
    std::string m_declaration;
    int m_others = 0; // comments and processing instructions beside it
};

// A document that holds the markup; nothing when it parses, else the message.
std::optional<std::string> ParseProblem(const std::string& document, const char* message, CDoctypeOf* handler = nullptr)
{
    // Stands in when the caller wants just the verdict and not what was parsed.
    CDoctypeOf own;
    const XmlParseResult result = CXmlParser::ParseBuffer(document, handler ? *handler : own);
    if (result)
        return std::nullopt;
    return text::Format(message, {result.found, result.expected});
}

std::string Markup(TreeKind kind, std::string_view label)
{
    std::string out;
    layout::StringOut sink{out};
    layout::WriteMarkup(sink, kind, label);
    return out;
}

} // namespace

std::string NormalisedLabel(TreeKind kind, std::string_view label)
{
    std::string text;
    text.reserve(label.size());
    // Line ends become single line feeds: "a\r\nb\rc" gives "a\nb\nc". A carriage return before a
    // line feed is dropped, a lone one is replaced.
    for (size_t i = 0; i < label.size(); ++i) {
        if (label[i] != '\r')
            text += label[i];
        else if (i + 1 == label.size() || label[i + 1] != '\n')
            text += '\n';
    }
    if (kind == TreeKind::ProcessingInstruction) {
        // The parser gives the data from its first character that is not a blank.
        size_t end = 0;
        while (end < text.size() && !IsSpace(text[end]))
            ++end;
        // The blanks between target and data are not kept: from "go   a b" the target is "go" and
        // the data "a b", whose inner blank stays. A label that begins with a blank yields an
        // empty target, which MarkupProblem refuses.
        size_t data = end;
        while (data < text.size() && IsSpace(text[data]))
            ++data;
        std::string pi;
        content::PiLabel(std::string_view(text).substr(0, end), std::string_view(text).substr(data), pi);
        return pi;
    }
    return text;
}

std::string_view DoctypeName(std::string_view label)
{
    // Works with or without the keyword: "DOCTYPE note [" and "note" both give "note". The result
    // is a view into label, and is empty when no name follows.
    size_t i = label.starts_with("DOCTYPE") ? 7 : 0;
    while (i < label.size() && IsSpace(label[i]))
        ++i;
    size_t end = i;
    while (end < label.size() && !IsSpace(label[end]) && label[end] != '[' && label[end] != '>')
        ++end;
    return label.substr(i, end - i);
}

std::optional<std::string> MarkupProblem(TreeKind kind, std::string_view label, std::string_view root)
{
    switch (kind) {
    case TreeKind::Comment:
        // A final dash counts too, because it would run into the closing "-->" and form a double
        // dash.
        if (label.find("--") != std::string_view::npos || label.ends_with('-'))
            return std::string(str::kCommentHoldsDashes);
        return ParseProblem("<r>" + Markup(kind, label) + "</r>", str::kMarkupNotWellFormed);
    case TreeKind::ProcessingInstruction: {
        const auto [target, data] = content::SplitPiLabel(label);
        if (target.empty())
            return std::string(str::kPiNeedsTarget);
        // The name is reserved in any case, so "XML" is refused like "xml".
        if (text::EqualsNoCase(target, "xml"))
            return text::Format(str::kPiReservedTarget, {target});
        // The parse could miss this: in "go a ?> b" the instruction ends early and the rest is
        // read as plain text inside r.
        if (data.find("?>") != std::string_view::npos)
            return std::string(str::kPiDataHoldsEnd);
        // Parsing the target without its data tells a bad name apart from bad data, so each gets
        // its own message.
        if (ParseProblem("<r><?" + std::string(target) + "?></r>", str::kMarkupNotWellFormed))
            return std::string(str::kPiNeedsTarget);
        return ParseProblem("<r>" + Markup(kind, label) + "</r>", str::kMarkupNotWellFormed);
    }
    case TreeKind::Doctype: {
        const std::string_view name = DoctypeName(label);
        // A declaration alone is no document, so an element follows it: named after root when
        // given, else after the declaration, else "r".
        const std::string element = root.empty() ? std::string(name.empty() ? "r" : name) : std::string(root);
        // A label can close the declaration early and go on with a comment, and the whole still
        // parses. The text and the count collected here reveal that.
        CDoctypeOf seen;
        if (std::optional<std::string> problem =
                ParseProblem(Markup(kind, label) + "<" + element + "/>", str::kDoctypeNotWellFormed, &seen))
            return problem;
        // One declaration, and nothing after it.
        if (seen.m_declaration != label || seen.m_others > 0)
            return text::Format(str::kDoctypeNotWellFormed, {str::kMoreAfterDoctype, str::kDoctypeEnd});
        // Comes after the syntax checks and applies when there is a root: with root "note", a
        // declaration for "Note" is refused, as XML names are case-sensitive.
        if (!root.empty() && name != root)
            return text::Format(str::kDoctypeOtherRoot, {root, name});
        return std::nullopt;
    }
    case TreeKind::Cdata:
        // An empty section is well-formed XML, so the parse would let it through.
        if (label.empty())
            return std::string(str::kEmptyNamesNotAllowed);
        return ParseProblem("<r>" + Markup(kind, label) + "</r>", str::kMarkupNotWellFormed);
    case TreeKind::Element:
    case TreeKind::Text:
        break;
    }
    return std::nullopt;
}
