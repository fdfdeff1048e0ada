#include "xml/XmlParseSession.h"

#include <libxml/parserInternals.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "xml/XmlLimits.h"

using namespace xml_limits;

// ---------------------------------------------------------------------------
// Errors and guards.

bool CXmlParseSession::Live(xmlParserCtxtPtr ctxt)
{
    if (!m_failed)
        return true;
    Stop(ctxt);
    return false;
}

void CXmlParseSession::Stop(xmlParserCtxtPtr ctxt)
{
    // Only from content callbacks, where libxml2 expects it. An entity's context is
    // stopped too, so its replacement text ends at once.
    if (ctxt && ctxt != m_ctxt && ctxt->instate != XML_PARSER_EOF)
        xmlStopParser(ctxt);
    if (m_ctxt && m_ctxt->instate != XML_PARSER_EOF)
        xmlStopParser(m_ctxt);
}

bool CXmlParseSession::CountAttributes(const char* data, size_t size)
{
    m_scanning = true;
    const bool ok = m_attributeScan.Scan(data, size);
    m_scanning = false;
    return ok;
}

// Feeds undecoded input through the attribute window guard.
bool CXmlParseSession::FeedThroughWindow(const char* data, size_t size)
{
    if (m_failed || m_ctxt->instate == XML_PARSER_EOF)
        return !m_failed;
    size_t fed = 0;
    const bool within = m_attributeWindow.FeedGuarded(m_ctxt, data, size, fed, [&](const char* piece, size_t n) {
        Feed(piece, n);
        return !m_failed && m_ctxt->instate != XML_PARSER_EOF;
    });
    if (!within) {
        FailTooManyAttributes();
        return false;
    }
    if (m_failed)
        m_unfed = std::string_view(data + fed, size - fed);
    return !m_failed;
}

void CXmlParseSession::FailTooDeep()
{
    char found[80];
    std::snprintf(found, sizeof found, "elements nested more than %u levels deep", kMaxDepth);
    Fail(XmlStatus::LimitError, found, "fewer levels of nesting (this program's limit)");
}

void CXmlParseSession::FailTooManyAttributes()
{
    char found[80];
    std::snprintf(found, sizeof found, "a start tag with more than %llu attributes",
                  static_cast<unsigned long long>(kMaxAttributes));
    Fail(XmlStatus::LimitError, found, "fewer attributes on one element (this program's limit)");
}

void CXmlParseSession::FailBlockTooLong(bool text)
{
    const std::string limit = std::to_string(m_maxBlock);
    if (text)
        Fail(XmlStatus::LimitError, "a text longer than " + limit + " bytes", "shorter texts (this program's limit)");
    else
        Fail(XmlStatus::LimitError, "a start tag whose attributes take more than " + limit + " bytes",
             "fewer or shorter attributes on one element (this program's limit)");
}

void CXmlParseSession::FailAmplification()
{
    std::string found;
    std::string expected;
    m_guard.Describe(found, expected);
    Fail(XmlStatus::AmplificationError, std::move(found), std::move(expected));
}

// Bytes that are not UTF-8 at piece + bad, inside a piece libxml2 handed over from
// its input (the bytes after it are at hand there), on the line where they stand.
void CXmlParseSession::FailNotUtf8(xmlParserCtxtPtr ctxt, const char* piece, size_t bad)
{
    const char* at = piece + bad;
    std::string_view input(at, 1);
    const xmlParserInputPtr in = ctxt ? ctxt->input : nullptr;
    const char* end = in && in->end ? reinterpret_cast<const char*>(in->end) : nullptr;
    if (in && in->base && end && at >= reinterpret_cast<const char*>(in->base) && at < end)
        input = std::string_view(at, static_cast<size_t>(end - at));
    const int line = CurrentLine() + static_cast<int>(std::count(piece, at, '\n'));
    Fail(XmlStatus::EncodingError, CXmlErrorText::NotUtf8(input), CXmlErrorText::kUtf8Expected, line);
    Stop(ctxt);
}

void CXmlParseSession::Fail(XmlStatus status, std::string found, std::string expected, int line)
{
    if (m_failed)
        return;
    m_failed = true;
    m_result.status = status;
    m_result.line = line >= 0 ? line : CurrentLine();
    if (m_result.line <= 0)
        m_result.line = 1;
    m_result.found = std::move(found);
    m_result.expected = std::move(expected);
    MarkFailed(m_ctxt);
}

// Tells libxml2 the document is not well-formed, as its own fatal errors do: no more
// SAX events, and no fallback entity lookup behind our back. Only flags are set, so
// this is safe anywhere, also in the middle of libxml2's parsing.
void CXmlParseSession::MarkFailed(xmlParserCtxtPtr ctxt)
{
    if (!ctxt)
        return;
    ctxt->wellFormed = 0;
    ctxt->disableSAX = 1;
}

void CXmlParseSession::TakeLibXmlError(const xmlError& error, bool withoutContext)
{
    // Building with VELTRIN_XML_TRACE prints every error libxml2 raises (for work on
    // the descriptions).
#ifdef VELTRIN_XML_TRACE
    std::fprintf(stderr,
                 "  [libxml] instate=%d domain=%d code=%d level=%d line=%d col=%d str1=%s str2=%s int1=%d msg=%s",
                 m_ctxt ? m_ctxt->instate : -9, error.domain, error.code, error.level, error.line, error.int2,
                 error.str1 ? error.str1 : "-", error.str2 ? error.str2 : "-", error.int1,
                 error.message ? error.message : "-\n");
#endif
    if (m_failed)
        return;
    // The program is not namespace-aware (nor is libxml2 with a SAX1 handler): an
    // undeclared prefix is just part of a name.
    if (error.domain == XML_FROM_NAMESPACE)
        return;
    const bool fatal = error.level == XML_ERR_FATAL;
    // An entity that only an unread external DTD could declare is an error here.
    const bool promoted = error.code == XML_WAR_UNDECLARED_ENTITY;
    if (!fatal && !promoted)
        return;

    if (RefuseFalseSubset())
        return;
    XmlErrorFacts f = ErrorFacts(error);
    const auto errorCtxt = static_cast<xmlParserCtxtPtr>(error.ctxt);
    if (!withoutContext)
        CXmlErrorText::CaptureState(f, errorCtxt, m_ctxt);

    XmlStatus status = XmlStatus::SyntaxError;
    std::string found;
    std::string expected;
    CXmlErrorText::Describe(f, status, found, expected);
    int line = error.line;
    // Errors inside an entity's replacement text count lines of that text; report the
    // document's line, where the reference is.
    if (withoutContext || errorCtxt != m_ctxt || line <= 0)
        line = CurrentLine();
    // The end of the file is on its last line, however far back libxml2 stopped.
    if (m_terminated && found == "end of file" && f.inputKnown) {
        bool known = false;
        const std::string_view left = libxml::SafeInputLeft(m_ctxt, known);
        line = CurrentLine();
        for (size_t i = 0; i < left.size(); ++i)
            if (left[i] == '\n' || (left[i] == '\r' && (i + 1 == left.size() || left[i + 1] != '\n')))
                ++line;
    }
    // Bytes the converter refused: libxml2 converts a block before parsing it, so its
    // line is where parsing was, not where the bytes are.
    m_lineFromScan = withoutContext || error.domain == XML_FROM_I18N;
    // The found text may go on past what has been fed so far; Run reads on for it.
    m_extendFound = f.inputKnown && !m_terminated && (!errorCtxt || errorCtxt == m_ctxt) &&
                    f.input.size() < CXmlErrorText::kInputCopy && m_ctxt && m_ctxt->input && m_ctxt->input->buf &&
                    !m_ctxt->input->buf->encoder;
    m_facts = std::move(f);
    Fail(status, std::move(found), std::move(expected), line);
}

// An error's facts: its own, and where the document stood.
XmlErrorFacts CXmlParseSession::ErrorFacts(const xmlError& error) const
{
    XmlErrorFacts f;
    CXmlErrorText::CopyError(error, f);
    f.terminated = m_terminated;
    f.rootClosed = m_rootClosed;
    f.openEndTag = OpenEndTag();
    return f;
}

int CXmlParseSession::CurrentLine() const
{
    if (m_ctxt && m_ctxt->input)
        return m_ctxt->input->line;
    return 0;
}

std::string CXmlParseSession::OpenEndTag() const
{
    if (m_nameStarts.empty())
        return {};
    return "</" + m_names.substr(m_nameStarts.back()) + ">";
}
