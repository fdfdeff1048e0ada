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
