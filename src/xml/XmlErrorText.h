#pragma once
// Turns an error that libxml2 raised into the texts the user sees: a status, the
// text found at the error and the text expected there. The description works on a
// copy of the error and of the parser's state (XmlErrorFacts), taken when the error
// is raised, never on libxml2's live input, whose pointers can be stale while it
// converts or grows a buffer.

#include <cstddef>
#include <string>
#include <string_view>

#include "xml/LibXml.h"
#include "xml/XmlParser.h"

struct XmlErrorFacts {
    // The error, copied from libxml2's xmlError.
    int code = 0;
    int domain = 0;
    int int1 = 0;
    std::string message;
    std::string str1;
    std::string str2;

    // The parser's state when it was raised.
    std::string input;          // the input from the error position on (a copy, possibly cut short)
    bool inputKnown = false;    // false when libxml2's input was not safe to read
    std::string endTagBefore;   // the end tag just before the position, "</name>", if any
    std::string openEndTag;     // "</name>" for the innermost open element, if any
    bool terminated = false;    // the whole input had been fed
    bool rootClosed = false;    // the document element had ended
    bool onlySpaceLeft = false; // the document's own input holds nothing but white space
    int instate = -1;           // libxml2's xmlParserInputState of the document's context
    std::string documentInput;  // the start of the document's own input (for constructs)
};

class CXmlErrorText {
public:
    // This much of the input at an error is copied for its description.
    static constexpr size_t kInputCopy = 256;

    // The error's own facts, copied from libxml2's xmlError.
    static void CopyError(const xmlError& error, XmlErrorFacts& facts);
    // The parser's state when the error was raised, read only where it is safe: the
    // input at the error (in errorCtxt, or the document's context when it has none),
    // the end tag just before it, and the document's own state.
    static void CaptureState(XmlErrorFacts& facts, xmlParserCtxtPtr errorCtxt, xmlParserCtxtPtr documentCtxt);

    static void Describe(const XmlErrorFacts& facts, XmlStatus& status, std::string& found, std::string& expected);

    // A short piece of input as the "found" text: a tag up to its '>', or a word. A
    // character that cannot be shown is named by its code. Empty input gives
    // "end of file" at the end, else empty.
    static std::string InputAt(std::string_view input, bool atEnd);

    // The found and expected texts for bytes that are not UTF-8 at the start of input:
    // "bytes that are not UTF-8 (0xC0 0xA7 0x57 0x57)", the first four bytes as
    // libxml2 lists them (0x00 past the end of the input).
    static std::string NotUtf8(std::string_view input);
    static constexpr char kUtf8Expected[] = "UTF-8 text (or an encoding declaration)";
    // Where the first byte sequence that is not UTF-8 starts; input.size() when none.
    static size_t FirstInvalidUtf8(std::string_view input);
};
