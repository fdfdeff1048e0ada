#pragma once
// A copy of the input before the document element, for the document type
// declaration's text as the file writes it: libxml2's SAX handler reports the
// declaration's parts, not its text, and its buffer may have dropped the start of a
// long declaration by the time it ends. The session appends every block it feeds
// until the document element starts; for input libxml2 reads undecoded (UTF-8), the
// copy is cut at each comment or processing instruction before the declaration, so
// a prolog of many comments is not kept whole.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CXmlPrologCopy {
public:
    bool Keeping() const { return m_keeping; }
    void Append(const char* data, size_t size)
    {
        if (m_keeping)
            m_input.append(data, size);
    }
    // A construct of the prolog ended where libxml2 stands, offset (of the input as
    // fed) when it reads the input undecoded: what lies before need not be kept.
    void Passed(uint64_t offset);
    // Nothing more is kept (the document element starts, or the declaration was read).
    void Release();

    // The declaration between "<!" and ">", internal subset included, in UTF-8 with its
    // line ends normalised; encoding names the converter libxml2 reads through (empty:
    // the input is UTF-8 as it stands). Nothing when the copy holds no declaration.
    std::optional<std::string> DocumentType(const std::string& encoding) const;

private:
    bool m_keeping = true;
    std::string m_input;
    size_t m_from = 0;     // the copy's part still needed starts here
    uint64_t m_offset = 0; // the input's offset of m_input[0]
};

// The declaration between "<!" and ">" in the text of a prolog (UTF-8, a BOM allowed):
// the first "<!DOCTYPE" past the XML declaration, comments and processing
// instructions, to its end as the markup skipper finds it.
std::optional<std::string_view> FindDocumentTypeDeclaration(std::string_view prolog);
