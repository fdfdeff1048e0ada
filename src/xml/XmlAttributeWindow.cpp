/*
 * Bounds the attributes of the next start tags by counting '=' bytes, and runs the exact counter
 * only when that bound exceeds the limit. The running count and the parser position it belongs to
 * persist between calls, so pieces must be checked in the order they are fed.
 */
#include "xml/XmlAttributeWindow.h"

#include <string_view>

#include "xml/XmlLimits.h"

bool CXmlAttributeWindow::WithinLimit(xmlParserCtxtPtr ctxt, const char* piece, size_t size)
{
    bool known = false;
    const std::string_view pending = libxml::SafeInputLeft(ctxt, known);
    const xmlParserInput* in = ctxt->input;
    const uint64_t at =
        known && in ? static_cast<uint64_t>(in->consumed) + static_cast<uint64_t>(in->cur - in->base) : UINT64_MAX;
    // Unchanged since the last piece: its count stands (a long comment is not
    // recounted). Unknown: the count only grows.
    if (at != UINT64_MAX && at != m_pendingAt)
        m_pendingEquals = CXmlAttributeCounter::CountEquals(pending.data(), pending.size());
    const uint64_t equals = m_pendingEquals + CXmlAttributeCounter::CountEquals(piece, size);
    // The piece joins the count because it will be pending next time: 3 held and 5 fed give 8 if
    // the parser has not moved.
    m_pendingEquals = equals;
    m_pendingAt = at;
    if (equals <= xml_limits::kMaxAttributes)
        return true;
    if (at == UINT64_MAX)
        return m_counter.Scan(piece, size); // goes on from the last window
    const auto start = ctxt->instate == XML_PARSER_CDATA_SECTION ? CXmlAttributeCounter::Start::Cdata
                       : ctxt->instate == XML_PARSER_DTD         ? CXmlAttributeCounter::Start::Declaration
                                                                 : CXmlAttributeCounter::Start::Text;
    m_counter.Restart(start);
    return m_counter.Scan(pending.data(), pending.size()) && m_counter.Scan(piece, size);
}
