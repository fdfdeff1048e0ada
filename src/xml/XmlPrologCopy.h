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

#include "xml/XmlMarkupSkipper.h"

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

// libxml2's push parser reads the internal subset only once it believes the subset
// has ended, for which it looks for "]" and ">" outside quotes in what it holds: a
// comment or processing instruction that holds "]>" and that a block ends inside
// makes it read the subset before its end, and the document fails. So the document
// type declaration is fed in one piece: the session hands every block over, and is
// given back what may be parsed now, which is all of it but a declaration not yet
// ended (from its "<" on). The prolog is read as UTF-8, or as any encoding that keeps
// ASCII's bytes for markup; anything else (UTF-16), or the document element, ends
// the holding, as does a declaration over kMaxHeld bytes.
class CXmlDoctypeHold {
public:
    static constexpr size_t kMaxHeld = size_t(64) << 20;

    // Nothing is held any more: blocks are fed as they come.
    bool Done() const { return m_done; }
    // The input to feed now, a block given: the view lasts until the next call.
    std::string_view Take(const char* data, size_t size);
    // What is held (the input's end, or an error before it).
    std::string_view Held() const { return std::string_view(m_held).substr(m_ready); }
    // The end of the input: everything held, to feed now.
    std::string_view Rest();
    // Once Done and what Take or Rest gave is fed: the copy goes.
    void Release();

private:
    enum class State { Top, Construct, Doctype };
    void Scan();

    bool m_done = false;
    State m_state = State::Top;
    std::string m_held; // input not yet fed; its first m_ready bytes were handed out
    size_t m_ready = 0;
    size_t m_scan = 0;     // scanned up to here in m_held
    size_t m_safe = 0;     // what may be fed: m_held's first m_safe bytes
    uint64_t m_offset = 0; // the input's offset of m_held[0]
    CXmlMarkupSkipper m_skipper;
};

// The declaration between "<!" and ">" in the text of a prolog (UTF-8, a BOM allowed):
// the first "<!DOCTYPE" past the XML declaration, comments and processing
// instructions, to its end as the markup skipper finds it.
std::optional<std::string_view> FindDocumentTypeDeclaration(std::string_view prolog);
