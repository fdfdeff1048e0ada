#include "xml/XmlPrologCopy.h"

#include <algorithm>

#include "xml/LibXml.h"
#include "xml/XmlMarkupSkipper.h"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr size_t kCutAbove = size_t(64) << 10; // the dead part dropped past this, and past half the copy

// The input decoded to UTF-8 by a converter of the named encoding; nothing when there
// is none or it refuses the bytes.
std::optional<std::string> Decode(const std::string& encoding, std::string_view input)
{
    libxml::EncodingHandlerPtr decoder(xmlFindCharEncodingHandler(encoding.c_str()));
    libxml::BufferPtr in(xmlBufferCreate());
    libxml::BufferPtr out(xmlBufferCreate());
    if (!decoder || !in || !out)
        return std::nullopt;
    if (!input.empty() &&
        xmlBufferAdd(in.get(), reinterpret_cast<const xmlChar*>(input.data()), static_cast<int>(input.size())) != 0)
        return std::nullopt;
    // What a converter stops at (a character cut by the end of the copy) lies after the
    // declaration, which libxml2 has read whole.
    if (xmlCharEncInFunc(decoder.get(), out.get(), in.get()) < 0 && xmlBufferLength(out.get()) == 0)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(out.get())),
                       static_cast<size_t>(xmlBufferLength(out.get())));
}

} // namespace

void CXmlPrologCopy::Passed(uint64_t offset)
{
    if (!m_keeping || offset <= m_offset)
        return;
    m_from = static_cast<size_t>(std::min<uint64_t>(offset - m_offset, m_input.size()));
    if (m_from > kCutAbove && m_from > m_input.size() / 2) {
        m_input.erase(0, m_from);
        m_offset += m_from;
        m_from = 0;
    }
}

void CXmlPrologCopy::Release()
{
    m_keeping = false;
    std::string().swap(m_input);
    m_from = 0;
}

std::optional<std::string> CXmlPrologCopy::DocumentType(const std::string& encoding) const
{
    std::optional<std::string> decoded;
    std::string_view prolog = std::string_view(m_input).substr(m_from);
    if (!encoding.empty()) {
        decoded = Decode(encoding, prolog);
        if (!decoded)
            return std::nullopt;
        prolog = *decoded;
    }
    const std::optional<std::string_view> declaration = FindDocumentTypeDeclaration(prolog);
    if (!declaration)
        return std::nullopt;
    // Line ends as XML normalises them everywhere else: CR LF and a lone CR are LF.
    std::string text;
    text.reserve(declaration->size());
    for (size_t i = 0; i < declaration->size(); ++i) {
        const char c = (*declaration)[i];
        if (c != '\r')
            text += c;
        else if (i + 1 == declaration->size() || (*declaration)[i + 1] != '\n')
            text += '\n';
    }
    return text;
}

std::string_view CXmlDoctypeHold::Take(const char* data, size_t size)
{
    m_held.erase(0, m_ready);
    m_offset += m_ready;
    m_scan -= m_ready;
    m_safe -= m_ready;
    m_ready = 0;
    m_held.append(data, size);
    Scan();
    if (m_done)
        m_safe = m_held.size();
    m_ready = m_safe;
    return std::string_view(m_held).substr(0, m_ready);
}

void CXmlDoctypeHold::Release()
{
    if (m_done)
        std::string().swap(m_held);
    m_ready = m_scan = m_safe = 0;
}

std::string_view CXmlDoctypeHold::Rest()
{
    m_done = true;
    m_held.erase(0, m_ready);
    m_ready = m_held.size();
    return m_held;
}

// From m_scan on: the prolog's comments and processing instructions pass, a document
// type declaration is held until it ends, anything else ends the holding.
void CXmlDoctypeHold::Scan()
{
    constexpr std::string_view kDoctype = "<!DOCTYPE";
    const size_t n = m_held.size();
    while (m_scan < n && !m_done) {
        if (m_state != State::Top) {
            m_scan = m_skipper.Skip(m_held.data(), m_scan, n);
            if (m_state == State::Construct)
                m_safe = m_scan; // a comment or processing instruction goes as it comes
            if (m_skipper.Active())
                break;
            if (m_state == State::Doctype) {
                m_done = true; // the declaration ended: all of it goes at once
                break;
            }
            m_state = State::Top;
            continue;
        }
        const char c = m_held[m_scan];
        const uint64_t at = m_offset + m_scan;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' ||
            (at < kUtf8Bom.size() && c == kUtf8Bom[static_cast<size_t>(at)])) {
            m_safe = ++m_scan;
            continue;
        }
        if (c != '<' || m_scan + 1 >= n)
            m_done = c != '<'; // (a '<' at the block's end waits for the next byte)
        if (m_done || m_scan + 1 >= n)
            break;
        const std::string_view rest = std::string_view(m_held).substr(m_scan, kDoctype.size());
        if (kDoctype.starts_with(rest) && rest.size() < kDoctype.size())
            break; // perhaps a declaration: the next block tells
        if (!m_skipper.Begin(m_held[m_scan + 1])) {
            m_done = true; // the document element, or what libxml2 refuses
            break;
        }
        m_state = rest == kDoctype ? State::Doctype : State::Construct;
        m_scan += 2;
    }
    if (!m_done && m_state == State::Doctype && n - m_safe > kMaxHeld)
        m_done = true; // too long to hold: libxml2 reads it as it comes
}

std::optional<std::string_view> FindDocumentTypeDeclaration(std::string_view prolog)
{
    size_t i = prolog.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
    while (i < prolog.size()) {
        const size_t lt = prolog.find('<', i);
        if (lt == std::string_view::npos || lt + 1 >= prolog.size())
            return std::nullopt;
        const std::string_view rest = prolog.substr(lt);
        const bool doctype = rest.starts_with("<!DOCTYPE");
        if (!doctype && !rest.starts_with("<!--") && !rest.starts_with("<?"))
            return std::nullopt; // the document element, or something libxml2 would refuse
        CXmlMarkupSkipper skipper;
        skipper.Begin(rest[1]);
        const size_t end = skipper.Skip(prolog.data(), lt + 2, prolog.size());
        if (skipper.Active())
            return std::nullopt; // cut short
        if (doctype)
            return prolog.substr(lt + 2, end - 1 - (lt + 2));
        i = end;
    }
    return std::nullopt;
}
