/*
 * Turns a libxml2 error into a status and two phrases, what was found and what was expected.
 * CopyError and CaptureState fill one XmlErrorFacts, from the error and from the parser contexts;
 * Describe later works from those facts without a context. Describe starts with defaults, the
 * input at the error and libxml2's own message, and its switch on the error code replaces those it
 * can word better. Two corrections follow the switch, for errors from the encoding and I/O domains
 * and for input that is not UTF-8, and both apply only while the status is still SyntaxError.
 */
#include "xml/XmlErrorText.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "base/TextServices.h"

namespace {

// The four characters XML counts as white space; std::isspace would also take form feed and
// vertical tab.
bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The end tag just parsed, "</name>", read back from the parser's position (just
// after the tag), or empty when the input there is not an end tag. Only for an input
// that SafeInputLeft found safe.
std::string EndTagBefore(xmlParserCtxtPtr ctxt)
{
    if (!ctxt || !ctxt->input || !ctxt->input->cur || !ctxt->input->base)
        return {};
    const char* base = reinterpret_cast<const char*>(ctxt->input->base);
    const char* p = reinterpret_cast<const char*>(ctxt->input->cur);
    // Works from either side of the '>': a position just before it leads to the same name.
    if (p > base && p[-1] == '>')
        --p;
    // White space may stand between the name and '>', so "</a >" is read back as "</a>".
    while (p > base && IsXmlSpace(p[-1]))
        --p;
    const char* nameEnd = p;
    // Walks back to the start of the name. A ':' does not stop it, so the prefix in "</x:item>" is
    // kept.
    while (p > base && !IsXmlSpace(p[-1]) && p[-1] != '<' && p[-1] != '/' && p[-1] != '>')
        --p;
    // The length test comes before p[-2] is read, which would otherwise lie before base. An empty
    // name, as after "<a/>", and a name not preceded by "</", as in "<a>", both give the empty
    // result.
    if (p == nameEnd || p - base < 2 || p[-2] != '<' || p[-1] != '/')
        return {};
    return "</" + std::string(p, nameEnd) + ">";
}

std::string Quoted(std::string_view s)
{
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    out += s;
    out += '"';
    return out;
}

std::string CodePointText(unsigned value)
{
    // %04X pads to four digits but does not cut: 1 gives U+0001 and 0x1F600 gives U+1F600. Eight
    // hex digits, the most an unsigned needs here, still fit the buffer.
    char buf[32];
    std::snprintf(buf, sizeof buf, "character U+%04X", value);
    return buf;
}

// Refuses control characters, 0x7F to 0x9F included, and U+FFFD, which the decoder also returns
// for bytes it cannot decode.
bool IsShowable(char32_t cp)
{
    return cp != 0xFFFD && cp >= 0x20 && !(cp >= 0x7F && cp <= 0x9F);
}

// The construct the parser is in, for a limit error: "a comment", "a start tag"...
std::string LongConstruct(const XmlErrorFacts& f)
{
    const std::string_view left = f.documentInput;
    auto starts = [&](std::string_view p) { return left.substr(0, p.size()) == p; };
    if (starts("<!--") || (f.instate == XML_PARSER_COMMENT))
        return "a comment";
    if (starts("<![CDATA[") || (f.instate == XML_PARSER_CDATA_SECTION))
        return "a CDATA section";
    if (starts("<?") || (f.instate == XML_PARSER_PI))
        return "a processing instruction";
    if (starts("<!DOCTYPE") || (f.instate == XML_PARSER_DTD))
        return "a document type declaration";
    // Tested before "<", which an end tag matches too.
    if (starts("</"))
        return "an end tag";
    if (starts("<"))
        return "a start tag";
    return "a piece of markup";
}

// What would have closed the construct the input ended in.
std::string WhatCloses(const XmlErrorFacts& f, const std::string& endTag)
{
    const std::string_view left = f.documentInput;
    auto starts = [&](std::string_view p) { return left.substr(0, p.size()) == p; };
    if (starts("<!--"))
        return "-->";
    if (starts("<![CDATA["))
        return "]]>";
    if (starts("<?"))
        return "?>";
    if (starts("<!DOCTYPE"))
        return "the end of the document type declaration";
    // Longer openings come before shorter ones: "<!--", "<![CDATA[" and "<!DOCTYPE" would all
    // match "<!" as well.
    if (starts("<!"))
        return ">";
    if (starts("<"))
        return ">";
    if (starts("&"))
        return ";";
    switch (f.instate) {
    case XML_PARSER_CDATA_SECTION:
        return "]]>";
    case XML_PARSER_COMMENT:
        return "-->";
    case XML_PARSER_PI:
        return "?>";
    case XML_PARSER_DTD:
        // The ']' ends the internal subset and the '>' the declaration around it.
        return "]>";
    case XML_PARSER_START_TAG:
    case XML_PARSER_END_TAG:
        return ">";
    default:
        break;
    }
    if (!endTag.empty())
        return endTag;
    // With no construct and no element open, the document element itself is still to come.
    return "a document element";
}

bool StartsWithInvalidUtf8(std::string_view input)
{
    if (input.empty())
        return false;
    size_t pos = 0;
    // U+FFFD can also be real text, spelled EF BF BD, so the bytes are compared before the
    // decoder's answer counts as an error.
    return text::DecodeNext(input, pos) == 0xFFFD && input.substr(0, 3) != "\xEF\xBF\xBD";
}

// The first four bytes as libxml2 lists them ("0xC3 0x28 0x3C 0x2F"), with 0x00 past
// the end of the input, as its buffer has.
std::string FirstBytes(std::string_view input)
{
    std::string out;
    char buf[8];
    // Runs to four whatever the input's length: the two bytes C3 28 give "0xC3 0x28 0x00 0x00".
    for (size_t i = 0; i < 4; ++i) {
        std::snprintf(buf, sizeof buf, "%s0x%02X", i ? " " : "",
                      i < input.size() ? static_cast<unsigned char>(input[i]) : 0u);
        out += buf;
    }
    return out;
}

} // namespace

void CXmlErrorText::CopyError(const xmlError& error, XmlErrorFacts& f)
{
    f.code = error.code;
    f.domain = error.domain;
    f.int1 = error.int1;
    // Null strings become empty ones, so that Describe can test and search them without a null
    // check.
    f.message = error.message ? error.message : "";
    f.str1 = error.str1 ? error.str1 : "";
    f.str2 = error.str2 ? error.str2 : "";
}

// The error may come from a context other than the document's, so the input at the error is read
// from errorCtxt if there is one, while instate, documentInput and onlySpaceLeft describe the
// document. When the input at the error cannot be read, the function returns early and f keeps the
// values it came with, inputKnown included.
void CXmlErrorText::CaptureState(XmlErrorFacts& f, xmlParserCtxtPtr errorCtxt, xmlParserCtxtPtr documentCtxt)
{
    xmlParserCtxtPtr at = errorCtxt ? errorCtxt : documentCtxt;
    bool known = false;
    const std::string_view left = libxml::SafeInputLeft(at, known);
    if (!known)
        return;
    f.inputKnown = true;
    // Only the first kInputCopy bytes are kept, and they are copied, because the view points into
    // the parser's own buffer.
    f.input.assign(left.substr(0, kInputCopy));
    f.endTagBefore = EndTagBefore(at);
    if (documentCtxt)
        f.instate = documentCtxt->instate;
    bool documentKnown = false;
    const std::string_view documentLeft = libxml::SafeInputLeft(documentCtxt, documentKnown);
    // Sixteen bytes are enough: the longest openings compared with it, "<![CDATA[" and
    // "<!DOCTYPE", have nine.
    f.documentInput.assign(documentLeft.substr(0, 16));
    // Looks at all that is left, not at the 16-byte copy. all_of also holds for an empty rest, so
    // documentKnown must be tested with it. An error raised in another context does not count as
    // the document's end.
    f.onlySpaceLeft = documentKnown && (!errorCtxt || errorCtxt == documentCtxt) &&
                      std::all_of(documentLeft.begin(), documentLeft.end(), IsXmlSpace);
}

std::string CXmlErrorText::NotUtf8(std::string_view input)
{
    return "bytes that are not UTF-8 (" + FirstBytes(input) + ")";
}

// Returns the offset of the first byte sequence that does not decode, or input.size() when there
// is none. In 61 C3 A9 FF the 'a' is passed as ASCII, C3 A9 decodes, and the result is 3.
size_t CXmlErrorText::FirstInvalidUtf8(std::string_view input)
{
    size_t pos = 0;
    while (pos < input.size()) {
        if (static_cast<unsigned char>(input[pos]) < 0x80) {
            ++pos;
            continue;
        }
        // DecodeNext moves pos past what it read, so the start has to be kept for the comparison
        // and the result.
        const size_t at = pos;
        if (text::DecodeNext(input, pos) == 0xFFFD && input.substr(at, 3) != "\xEF\xBF\xBD")
            return at;
    }
    return input.size();
}

// A short piece of the input at the parser's position, as the "found" text: a tag up
// to its '>', or a word. A character that cannot be shown is named by its code.
std::string CXmlErrorText::InputAt(std::string_view left, bool atEnd)
{
    if (left.empty())
        return atEnd ? "end of file" : "";
    // White space is named, as it would be invisible in a message.
    if (IsXmlSpace(left[0]))
        return "white space";
    size_t pos = 0;
    const char32_t first = text::DecodeNext(left, pos);
    // An undecodable first byte is shown by its value, while a real U+FFFD goes on and is named by
    // its code below.
    if (first == 0xFFFD && !(left.size() >= 3 && left.substr(0, 3) == "\xEF\xBF\xBD")) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "the byte 0x%02X", static_cast<unsigned char>(left[0]));
        return buf;
    }
    if (!IsShowable(first))
        return CodePointText(static_cast<unsigned>(first));
    const bool tag = left[0] == '<';
    // The first character is taken whatever it is; the stops below apply from the second on. Input
    // "=5 b" therefore gives "=5" and not an empty text.
    size_t n = pos;
    size_t chars = 1;
    // The limit is 40 characters, not bytes, and n moves by whole characters, so no UTF-8 sequence
    // is cut. '<item id="1">' gives "<item", "</b>text" gives "</b>", and 'name="x"' gives "name".
    while (n < left.size() && chars < 40) {
        const char c = left[n];
        if (IsXmlSpace(c) || c == '<')
            break;
        if (tag && c == '>') {
            ++n;
            break;
        }
        if (!tag && (c == '>' || c == '=' || c == '"' || c == '\''))
            break;
        // Decoding advances a copy, so n stays in front of a character that cannot be shown.
        size_t next = n;
        if (!IsShowable(text::DecodeNext(left, next)))
            break;
        n = next;
        ++chars;
    }
    return std::string(left.substr(0, n));
}

// The outputs are set to usable defaults first, so a case only needs to assign what it knows
// better, and an unlisted code still gets a text. Several codes cover more than one fault; those
// cases search libxml2's English message, so their search strings have to match its wording.
void CXmlErrorText::Describe(const XmlErrorFacts& f, XmlStatus& status, std::string& found, std::string& expected)
{
    const std::string& message = f.message;
    const std::string& str1 = f.str1;
    const std::string& str2 = f.str2;
    // Trailing white space counts as the end too. InputAt is then bypassed, as it would answer
    // "white space".
    const bool atEnd = f.terminated && f.onlySpaceLeft;
    const std::string here = atEnd ? "end of file" : InputAt(f.input, f.terminated);
    const std::string& endTag = f.openEndTag;
    status = XmlStatus::SyntaxError;
    found = here.empty() ? "end of file" : here;
    // The message, without its line end, for the cases without a better text.
    std::string plain = message;
    // Trims the end of the message, since the text may be placed inside parentheses further down.
    while (!plain.empty() && (plain.back() == '\n' || plain.back() == ' '))
        plain.pop_back();
    expected = plain;

    switch (f.code) {
    // Replaces both texts, because the place in the input has nothing to do with this failure.
    case XML_ERR_NO_MEMORY:
        status = XmlStatus::OutOfMemory;
        found = "too little memory";
        expected = "enough memory to load the file";
        break;
    case XML_ERR_DOCUMENT_EMPTY:
    case XML_ERR_DOCUMENT_START:
        expected = "a document element";
        break;
    case XML_ERR_DOCUMENT_END:
    case XML_ERR_EXTRA_CONTENT:
        // These codes cover both a document cut short and content after its root; rootClosed tells
        // them apart. For "<a/>x" found stays "x" and the end of file is expected.
        if (f.terminated && !f.rootClosed) {
            // The file ended inside something: say what would have closed it.
            found = "end of file";
            expected = WhatCloses(f, endTag);
        } else {
            expected = "end of file";
        }
        break;
    case XML_ERR_TAG_NAME_MISMATCH:
        // libxml2 names a prefixed end tag by its local part; the input has it whole.
        found = f.endTagBefore;
        // Without a readable end tag the name in the message has to do.
        if (found.empty())
            found = "</" + str2 + ">";
        // The end tag recorded for the open element is preferred to libxml2's name for it.
        expected = endTag.empty() ? "</" + str1 + ">" : endTag;
        break;
    case XML_ERR_TAG_NOT_FINISHED:
    case XML_ERR_LTSLASH_REQUIRED:
        expected = endTag.empty() ? "an end tag" : endTag;
        break;
    case XML_ERR_GT_REQUIRED:
        expected = ">";
        break;
    case XML_ERR_LT_REQUIRED:
        expected = "<";
        break;
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_WAR_UNDECLARED_ENTITY:
    case XML_ERR_UNPARSED_ENTITY:
    case XML_ERR_ENTITY_IS_EXTERNAL:
    case XML_ERR_ENTITY_IS_PARAMETER: {
        // Found: the reference as written; expected: what kind of entity would do.
        status = XmlStatus::EntityError;
        // Parameter entities are written with '%', general ones with '&'. With str1 "x", a message
        // beginning "PEReference" gives "%x;" and others give "&x;". XML_ERR_ENTITY_IS_PARAMETER
        // is left out, as there the reference was written with '&'.
        const bool parameter = f.code != XML_ERR_ENTITY_IS_PARAMETER && message.rfind("PEReference", 0) == 0;
        if (!str1.empty())
            found = (parameter ? "%" : "&") + str1 + ";";
        // The code decides where it is specific; an undeclared entity and one whose text failed to
        // parse are told apart by the message alone.
        if (f.code == XML_ERR_UNPARSED_ENTITY)
            expected = "a parsed entity (an unparsed entity cannot be referenced in text)";
        else if (f.code == XML_ERR_ENTITY_IS_EXTERNAL)
            expected = "an internal entity (external entities are not read)";
        else if (f.code == XML_ERR_ENTITY_IS_PARAMETER)
            expected = "a general entity";
        else if (message.find("failed to parse") != std::string::npos)
            expected = "an entity whose text is well-formed";
        else
            expected = "an entity declared in the document";
        break;
    }
    case XML_ERR_ENTITY_LOOP:
        status = XmlStatus::AmplificationError;
        found = "entity references that refer to themselves or expand too much";
        expected = "entities of reasonable size";
        break;
    case XML_ERR_ENTITY_PE_INTERNAL:
        expected = "a declaration without parameter entity references (not allowed inside the internal subset)";
        break;
    case XML_ERR_ENTITYREF_SEMICOL_MISSING:
    case XML_ERR_PEREF_SEMICOL_MISSING:
        expected = ";";
        break;
    case XML_ERR_ENTITYREF_NO_NAME:
    case XML_ERR_PEREF_NO_NAME:
        expected = "an entity name";
        break;
    case XML_ERR_INVALID_HEX_CHARREF:
    case XML_ERR_INVALID_DEC_CHARREF:
    case XML_ERR_INVALID_CHARREF:
        expected = "a valid character reference";
        break;
    case XML_ERR_INVALID_CHAR:
        // One code serves two faults: bytes that are not UTF-8, an encoding error, and a decoded
        // character that XML forbids, which stays a syntax error.
        if (message.find("not proper UTF-8") != std::string::npos || message.find("Bytes:") != std::string::npos) {
            status = XmlStatus::EncodingError;
            const size_t at = message.find("Bytes:");
            if (f.inputKnown && StartsWithInvalidUtf8(f.input)) {
                // From our copy: libxml2 lists whatever its buffer holds after them.
                found = NotUtf8(f.input);
            } else if (at != std::string::npos) {
                // Six is the length of "Bytes:". The blank after it and the line end are trimmed,
                // so "Bytes: 0xC3 0x28\n" leaves "0xC3 0x28".
                std::string bytes = message.substr(at + 6);
                while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == ' '))
                    bytes.pop_back();
                while (!bytes.empty() && bytes.front() == ' ')
                    bytes.erase(0, 1);
                found = "bytes that are not UTF-8 (" + bytes + ")";
            } else {
                found = "bytes that are not UTF-8";
            }
            expected = kUtf8Expected;
        } else {
            // int1 is read as a code point only when the message speaks of a character; a 0 that
            // means nothing would otherwise be shown as U+0000. With int1 = 1, found is "character
            // U+0001".
            if (f.int1 >= 0 && message.find("Char") != std::string::npos)
                found = CodePointText(static_cast<unsigned>(f.int1));
            expected = "a character allowed in XML";
        }
        break;
    case XML_ERR_INVALID_ENCODING:
    case XML_I18N_CONV_FAILED:
        status = XmlStatus::EncodingError;
        {
            const size_t at = message.find("bytes ");
            if (at != std::string::npos) {
                // The search string ends in its blank, so only the end needs trimming here.
                std::string bytes = message.substr(at + 6);
                while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == ' '))
                    bytes.pop_back();
                found = "bytes invalid in the file's encoding (" + bytes + ")";
            } else {
                found = "bytes invalid in the file's encoding";
            }
        }
        expected = "text in the file's encoding";
        break;
    case XML_ERR_UNKNOWN_ENCODING:
    case XML_ERR_UNSUPPORTED_ENCODING:
    case XML_I18N_NO_HANDLER:
    case XML_I18N_NO_NAME:
        status = XmlStatus::EncodingError;
        // The prefix has five characters, so "UCS4 2143" leaves "2143" as the byte order.
        if (str1.rfind("UCS4 ", 0) == 0) // libxml2's name for UCS-4 in an unusual byte order
            found = "UCS-4 text in the unsupported byte order " + str1.substr(5);
        else
            found = str1.empty() ? "an unknown encoding" : "encoding " + Quoted(str1);
        expected = "an encoding this program knows (for example UTF-8, UTF-16, ISO-8859-1)";
        break;
    case XML_ERR_ENCODING_NAME:
        status = XmlStatus::EncodingError;
        expected = "an encoding name";
        break;
    case XML_ERR_ATTRIBUTE_NOT_STARTED:
        expected = "\" or '";
        break;
    case XML_ERR_ATTRIBUTE_NOT_FINISHED:
        // The same code reports a value cut off by the parser's size limit, which is no syntax
        // error.
        if (message.find("too long") != std::string::npos) {
            status = XmlStatus::LimitError;
            found = "an attribute value longer than 10000000 bytes";
            expected = "a shorter attribute value (the parser's limit)";
        } else {
            expected = "the closing quote of the attribute value";
        }
        break;
    case XML_ERR_ATTRIBUTE_WITHOUT_VALUE:
    case XML_ERR_EQUAL_REQUIRED:
        expected = "=";
        break;
    // With str1 "x" and str2 "id", found is "attribute x:id again"; with str2 empty, str1 is the
    // whole name.
    case XML_ERR_ATTRIBUTE_REDEFINED:
        // A prefixed name comes as prefix and local part.
        if (str1.empty())
            found = "a repeated attribute";
        else
            found = "attribute " + (str2.empty() ? str1 : str1 + ":" + str2) + " again";
        expected = "each attribute once";
        break;
    case XML_ERR_LT_IN_ATTRIBUTE:
        found = "<";
        expected = "an attribute value without '<'";
        break;
    case XML_ERR_NAME_REQUIRED:
        expected = "a name";
        break;
    case XML_ERR_SPACE_REQUIRED:
        // "attributes construct error" at the end of the input is a start tag cut short.
        expected = atEnd && message.find("attributes construct") != std::string::npos ? ">" : "white space";
        break;
    case XML_ERR_STRING_NOT_STARTED:
    case XML_ERR_LITERAL_NOT_STARTED:
        expected = "\" or '";
        break;
    case XML_ERR_STRING_NOT_CLOSED:
    case XML_ERR_LITERAL_NOT_FINISHED:
        expected = "the closing quote";
        break;
    case XML_ERR_COMMENT_NOT_FINISHED:
        expected = "-->";
        break;
    // XML allows "--" in a comment only as part of the closing "-->", so that is what should have
    // followed.
    case XML_ERR_HYPHEN_IN_COMMENT:
        expected = "-->";
        break;
    case XML_ERR_PI_NOT_FINISHED:
        expected = "?>";
        break;
    case XML_ERR_CDATA_NOT_FINISHED:
        expected = "]]>";
        break;
    case XML_ERR_MISPLACED_CDATA_END:
        found = "]]>";
        expected = "text without ]]>";
        break;
    // At the end of the input the declaration itself was cut short; anywhere else it stands too
    // late in the file.
    case XML_ERR_RESERVED_XML_NAME:
        expected = atEnd ? "the rest of the XML declaration" : "the XML declaration only at the very start of the file";
        break;
    case XML_ERR_PI_NOT_STARTED:
        expected = "the target name of a processing instruction";
        break;
    case XML_ERR_XMLDECL_NOT_FINISHED:
        expected = "?>";
        break;
    case XML_ERR_VERSION_MISSING:
        expected = "version=\"1.0\"";
        break;
    case XML_ERR_UNKNOWN_VERSION:
        found = str1.empty() ? "an unknown XML version" : "version " + Quoted(str1);
        expected = "version \"1.0\"";
        break;
    case XML_ERR_NOTATION_NOT_STARTED:
        found = str1.empty() ? "a notation declaration without an identifier"
                             : "notation " + Quoted(str1) + " without an identifier";
        expected = "a SYSTEM or PUBLIC identifier";
        break;
    case XML_ERR_DOCTYPE_NOT_FINISHED:
        expected = "the end of the document type declaration";
        break;
    case XML_ERR_NAME_TOO_LONG:
        status = XmlStatus::LimitError;
        found = "a name longer than 50000 characters";
        expected = "a shorter name (the parser's limit)";
        break;
    // libxml2 uses this code for unrelated faults, so only the message tells them apart. One that
    // matches no branch keeps the default texts and SyntaxError.
    case XML_ERR_INTERNAL_ERROR:
        if (message.find("Markup declaration") != std::string::npos) {
            expected = "a markup declaration (<!ELEMENT, <!ATTLIST, <!ENTITY or <!NOTATION)";
        } else if (message.find("Excessive depth") != std::string::npos) {
            status = XmlStatus::LimitError;
            char buf[80];
            // The depth is a libxml2 variable, read here so that the text names the limit in
            // force.
            std::snprintf(buf, sizeof buf, "elements nested more than %u levels deep", xmlParserMaxDepth);
            found = buf;
            expected = "fewer levels of nesting (the parser's limit)";
        } else if (message.find("Huge input lookup") != std::string::npos) {
            // The push parser looks for the end of a construct at most this far ahead.
            status = XmlStatus::LimitError;
            const std::string what = LongConstruct(f);
            found = what + " longer than " + std::to_string(XML_MAX_LOOKUP_LIMIT) + " bytes";
            // Drops the article: "an end tag" becomes "a shorter end tag".
            expected = "a shorter " + what.substr(what.find(' ') + 1) + " (the parser's limit)";
        } else if (message.find("too long") != std::string::npos || message.find("huge") != std::string::npos) {
            status = XmlStatus::LimitError;
            expected = "input within the parser's limits (" + plain + ")";
        }
        break;
    default:
        // The search is case-sensitive, hence both spellings. Only the status changes; the texts
        // stay the input and libxml2's message.
        if (message.find("too long") != std::string::npos || message.find("Huge") != std::string::npos ||
            message.find("huge") != std::string::npos)
            status = XmlStatus::LimitError;
        break;
    }
    if (f.domain == XML_FROM_I18N || f.domain == XML_FROM_IO) {
        // A status that a case has already made more precise, such as LimitError, is kept.
        if (status == XmlStatus::SyntaxError)
            status = XmlStatus::EncodingError;
    }
    // Bytes that are not UTF-8 at the error position are the fault, whatever libxml2
    // was parsing there: it names them only when it had the bytes after them at hand,
    // which depends on where a block ended. (Converted input is always UTF-8, so such
    // bytes are the file's own.)
    if (status == XmlStatus::SyntaxError && f.inputKnown && !atEnd && StartsWithInvalidUtf8(f.input)) {
        // Overrides the texts the switch chose, as they describe a construct the parser misread.
        status = XmlStatus::EncodingError;
        found = NotUtf8(f.input);
        expected = kUtf8Expected;
    }
}
