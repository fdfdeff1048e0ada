#pragma once
// Feeds the attribute counter the document's text as UTF-8. A file in another
// encoding is decoded for the count with a second instance of the encoder libxml2
// chose, so that UTF-16, UCS-4 or EBCDIC markup is counted as reliably as UTF-8.
// The same decoding counts lines, so that bytes invalid in the file's encoding are
// reported on their own line: libxml2 converts a whole block before it parses any
// of it, and would name the line its parsing had reached.

#include <cstddef>
#include <string>

#include "xml/LibXml.h"
#include "xml/XmlAttributeCounter.h"

class CXmlAttributeScan {
public:
    // Chooses the decoder by libxml2's name for it; an empty or unknown name means the
    // input is scanned as is.
    void Open(const std::string& encoding);

    // False when a start tag holds too many attributes.
    bool Scan(const char* data, size_t size);

    // The 1-based line of the first bytes the decoder refused, or 0 when it refused
    // none (or the input is not decoded).
    int LineOfInvalidBytes();
    // The refused bytes and the ones after them, up to four, as "0x85 0x40 0x3C 0x2F".
    std::string InvalidBytes() const;

private:
    void CountLines(const char* text, size_t size);

    CXmlAttributeCounter m_counter;
    libxml::EncodingHandlerPtr m_decoder;
    libxml::BufferPtr m_in;  // undecoded bytes left over (a character cut by the block end)
    libxml::BufferPtr m_out; // the decoded text of one block
    bool m_broken = false;
    std::string m_invalid;  // the bytes from the first refused one on (up to four)
    int m_lines = 0;        // line ends decoded so far
    bool m_afterCr = false; // the decoded text so far ends in CR
};
