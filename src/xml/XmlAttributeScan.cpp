#include "xml/XmlAttributeScan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

void CXmlAttributeScan::Open(const std::string& encoding)
{
    if (encoding.empty())
        return;
    m_decoder.reset(xmlFindCharEncodingHandler(encoding.c_str()));
    m_in.reset(xmlBufferCreate());
    m_out.reset(xmlBufferCreate());
    if (!m_decoder || !m_in || !m_out)
        m_decoder.reset();
}

bool CXmlAttributeScan::Scan(const char* data, size_t size)
{
    if (!m_decoder)
        return m_counter.Scan(data, size);
    if (m_broken) {
        // libxml2 stops at the same bytes, with its own error; they are named from here.
        m_invalid.append(data, std::min(size, 4 - std::min<size_t>(m_invalid.size(), 4)));
        return true;
    }
    if (size > 0 && xmlBufferAdd(m_in.get(), reinterpret_cast<const xmlChar*>(data), static_cast<int>(size)) != 0) {
        m_broken = true;
        return true;
    }
    // A conversion that stops at invalid bytes still delivers the text before them;
    // the next call, with nothing decodable left, reports the failure.
    const int written = xmlCharEncInFunc(m_decoder.get(), m_out.get(), m_in.get());
    if (written < 0) {
        m_broken = true;
        const auto* rest = reinterpret_cast<const char*>(xmlBufferContent(m_in.get()));
        m_invalid.assign(rest, std::min<size_t>(static_cast<size_t>(xmlBufferLength(m_in.get())), 4));
    }
    const auto* text = reinterpret_cast<const char*>(xmlBufferContent(m_out.get()));
    const auto length = static_cast<size_t>(xmlBufferLength(m_out.get()));
    CountLines(text, length);
    const bool ok = m_counter.Scan(text, length);
    xmlBufferEmpty(m_out.get());
    return ok;
}

int CXmlAttributeScan::LineOfInvalidBytes()
{
    if (!m_decoder)
        return 0;
    if (!m_broken && xmlBufferLength(m_in.get()) > 0)
        Scan(nullptr, 0); // decodes what is left, up to the refused bytes
    return m_broken ? m_lines + 1 : 0;
}

std::string CXmlAttributeScan::InvalidBytes() const
{
    std::string out;
    char buf[8];
    for (size_t i = 0; i < m_invalid.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s0x%02X", i ? " " : "", static_cast<unsigned char>(m_invalid[i]));
        out += buf;
    }
    return out;
}

// Counts line ends as XML does: CR LF, CR and LF each end one line.
void CXmlAttributeScan::CountLines(const char* text, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (c == '\n') {
            if (!m_afterCr)
                ++m_lines;
            m_afterCr = false;
        } else if (c == '\r') {
            ++m_lines;
            m_afterCr = true;
        } else {
            m_afterCr = false;
        }
    }
}
