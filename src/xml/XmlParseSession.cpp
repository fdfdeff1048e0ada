#include "xml/XmlParseSession.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "xml/XmlLegacyEncodings.h"
#include "xml/XmlLimits.h"

using namespace xml_limits;
using libxml::View;

namespace {

// The session parsing on this thread: libxml2 can raise an error through a context
// whose _private is not set yet.
thread_local CXmlParseSession* t_current = nullptr;

class CCurrentSession {
public:
    explicit CCurrentSession(CXmlParseSession* session) : m_previous(t_current) { t_current = session; }
    ~CCurrentSession() { t_current = m_previous; }
    CCurrentSession(const CCurrentSession&) = delete;
    CCurrentSession& operator=(const CCurrentSession&) = delete;

private:
    CXmlParseSession* m_previous;
};

// The one external-entity loader of the process: it refuses everything, so no file
// and no URL is ever opened on behalf of a document.
xmlParserInputPtr RefuseExternalEntity(const char* url, const char*, xmlParserCtxtPtr)
{
#ifdef VELTRIN_XML_TRACE
    std::fprintf(stderr, "  [loader] refused %s\n", url ? url : "-");
#else
    (void)url;
#endif
    return nullptr;
}

void InitLibXmlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(RefuseExternalEntity);
        if (xmlParserMaxDepth < kMaxDepth)
            xmlParserMaxDepth = kMaxDepth;
        RegisterLegacyEncodingSupersets();
    });
}

} // namespace

CXmlParseSession* CXmlParseSession::Of(void* ctx)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (ctxt && ctxt->_private)
        return static_cast<CXmlParseSession*>(ctxt->_private);
    return t_current;
}

const xmlSAXHandler& CXmlParseSession::SaxHandler()
{
    static const xmlSAXHandler sax = [] {
        xmlSAXHandler h;
        std::memset(&h, 0, sizeof h);
        // A SAX1 handler: libxml2 then parses every start tag, also those in an
        // entity's replacement text, without namespace processing, so attributes come
        // as written (namespace declarations included) and DTD defaults never. Its
        // errors come through the thread's structured error handler, with their
        // context.
        h.initialized = 1;
        // The DTD: libxml2 keeps the internal subset's entities in a document node
        // (which holds nothing else). The external subset is never read. Of an
        // attribute declaration only the type is used: its default is not part of
        // the file.
        h.startDocument = xmlSAX2StartDocument;
        h.internalSubset = OnInternalSubset;
        h.externalSubset = OnExternalSubset;
        h.entityDecl = OnEntityDecl;
        h.unparsedEntityDecl = xmlSAX2UnparsedEntityDecl;
        h.notationDecl = OnNotationDecl;
        h.attributeDecl = OnAttributeDecl;
        h.getEntity = OnGetEntity;
        h.getParameterEntity = OnGetParameterEntity;
        h.reference = OnReference;
        // Content.
        h.startElement = OnStartElement;
        h.endElement = OnEndElement;
        h.characters = OnCharacters;
        h.ignorableWhitespace = OnCharacters;
        h.cdataBlock = OnCdataBlock;
        h.comment = OnComment;
        h.processingInstruction = OnProcessingInstruction;
        return h;
    }();
    return sax;
}

// ---------------------------------------------------------------------------
// Callbacks. Each one catches everything: an exception must not unwind through
// libxml2's C frames. The parse then stops, and Run rethrows it.

void CXmlParseSession::Caught(xmlParserCtxtPtr ctxt, bool stop) noexcept
{
    if (!m_exception)
        m_exception = std::current_exception();
    m_failed = true;
    MarkFailed(m_ctxt);
    MarkFailed(ctxt);
    if (stop)
        Stop(ctxt);
}

void CXmlParseSession::OnInternalSubset(void* ctx, const xmlChar* name, const xmlChar* externalId,
                                        const xmlChar* systemId) noexcept
{
    CXmlParseSession* s = Of(ctx);
    if (!s)
        return;
    // libxml2 asks at this point whether an internal subset follows.
    auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    s->m_doctypeSubset = ctxt->input && ctxt->input->cur && *ctxt->input->cur == '[';
    s->m_doctypeLine = s->CurrentLine();
    xmlSAX2InternalSubset(ctx, name, externalId, systemId);
}

// The end of the document type declaration (the external subset itself is never read):
// the declaration as written goes to the handler.
void CXmlParseSession::OnExternalSubset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) noexcept
{
    CXmlParseSession* s = Of(ctx);
    if (!s || s->m_failed)
        return;
    try {
        if (s->RefuseFalseSubset())
            return;
        s->DocumentType();
    } catch (...) {
        s->Caught(static_cast<xmlParserCtxtPtr>(ctx), false);
    }
}

// libxml2's push parser, when a "[" follows "<!DOCTYPE name>" in the same block, takes
// what follows for an internal subset (the declaration has already ended), so
// "<!DOCTYPE a>[<!ENTITY e 'x'>]><a/>" would load. That "[" is text before the
// document element: an error, as it is when the block ends after the ">".
bool CXmlParseSession::RefuseFalseSubset()
{
    if (m_failed || m_doctypeSubset || !m_ctxt || m_ctxt->instate != XML_PARSER_DTD)
        return false;
    Fail(XmlStatus::SyntaxError, "[", "a document element", m_doctypeLine);
    return true;
}

// The declaration's text, from the copy of the input before the document element.
void CXmlParseSession::DocumentType()
{
    std::string encoding; // libxml2's converter: the copy is decoded with one of its own
    if (const xmlParserInput* in = m_ctxt ? m_ctxt->input : nullptr;
        in && in->buf && in->buf->encoder && in->buf->encoder->name)
        encoding = in->buf->encoder->name;
    const std::optional<std::string> text = m_prolog.DocumentType(encoding);
    m_prolog.Release();
    if (!text) {
        Fail(XmlStatus::SyntaxError, "a document type declaration that cannot be read back",
             "a document type declaration in the file's encoding");
        return;
    }
    m_handler.DocumentType(*text);
}

// A comment or processing instruction of the prolog has ended: the copy of the input
// before it is not needed (where libxml2's offsets are the input's own).
void CXmlParseSession::MarkProlog(xmlParserCtxtPtr ctxt)
{
    if (!m_prolog.Keeping() || ctxt != m_ctxt || ctxt->inputNr != 1)
        return;
    const xmlParserInput* in = ctxt->input;
    if (!in || !in->base || !in->cur || (in->buf && in->buf->encoder))
        return;
    m_prolog.Passed(static_cast<uint64_t>(in->consumed) + static_cast<uint64_t>(in->cur - in->base));
}

void CXmlParseSession::OnStartElement(void* ctx, const xmlChar* name, const xmlChar** attributes) noexcept
{
    auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    CXmlParseSession* s = Of(ctx);
    if (!s || !s->Live(ctxt))
        return;
    try {
        if (s->m_watch && ctxt == s->m_ctxt && s->HandOver(ctxt))
            return;
        if (s->m_prolog.Keeping() && ctxt == s->m_ctxt)
            s->m_prolog.Release(); // the document element starts
        if (s->m_nameStarts.size() >= kMaxDepth) {
            s->FailTooDeep();
            s->Stop(ctxt);
            return;
        }
        const std::string_view element = View(name);
        s->m_nameStarts.push_back(s->m_names.size());
        s->m_names += element;
        // Every attribute as written, namespace declarations included; each length is
        // measured once, and the values' total on the way.
        s->m_attributes.clear();
        size_t valueBytes = 0;
        size_t nameBytes = 0;
        for (const xmlChar** a = attributes; a && a[0]; a += 2) {
            const std::string_view name = View(a[0]);
            const std::string_view value = View(a[1]);
            nameBytes += name.size();
            valueBytes += value.size();
            s->m_attributes.push_back({name, value});
        }
        if (!s->m_declaredTypes.empty()) {
            s->NormaliseTokenValues(element);
            valueBytes = 0;
            for (const XmlAttribute& a : s->m_attributes)
                valueBytes += a.value.size();
        }
        s->StartElement(ctxt, element, valueBytes, nameBytes);
    } catch (...) {
        s->Caught(ctxt, true);
    }
}

// At the first start tag of the document's own input past the watch's offset: the
// facts for its check, and the parse stops here when the second part takes over.
bool CXmlParseSession::HandOver(xmlParserCtxtPtr ctxt)
{
    const uint64_t at = m_watch->SplitAt();
    const xmlParserInput* in = ctxt->input;
    if (at == UINT64_MAX || ctxt->inputNr != 1 || !in || !in->base || !in->cur)
        return false;
    const uint64_t fed = static_cast<uint64_t>(in->consumed) + static_cast<uint64_t>(in->cur - in->base);
    if (fed < m_fedLead)
        return false; // the lead-in of a part: its prolog and bare tags
    const uint64_t position = fed - m_fedLead + m_fileLead;
    if (position <= at)
        return false;
    XmlSplitFacts facts;
    facts.position = position;
    facts.undecoded = in->buf && !in->buf->encoder;
    facts.open.reserve(m_nameStarts.size());
    for (size_t i = 0; i < m_nameStarts.size(); ++i) {
        const size_t end = i + 1 < m_nameStarts.size() ? m_nameStarts[i + 1] : m_names.size();
        facts.open.push_back(std::string_view(m_names).substr(m_nameStarts[i], end - m_nameStarts[i]));
    }
    facts.textDelivered = m_guard.TextDelivered();
    facts.entityText = m_guard.EntityText();
    facts.entityReferences = m_ctxt->nbentities;
    facts.textRoom = m_guard.TextRoom();
    facts.entityRoom = m_guard.EntityRoom();
    // Not here: the watch is asked again past the offset it tells next, if any.
    if (!m_watch->TakeOver(facts))
        return false;
    Stop(ctxt);
    return true;
}

void CXmlParseSession::SetSecondPart(uint64_t inputBefore, uint64_t uncounted)
{
    m_guard.AddInput(inputBefore);
    m_guard.TrackRoom();
    m_uncounted = uncounted;
}

void CXmlParseSession::AddInput(uint64_t bytes)
{
    const uint64_t skipped = std::min(bytes, m_uncounted);
    m_uncounted -= skipped;
    m_guard.AddInput(bytes - skipped);
}

// Values of attributes declared with a type other than CDATA lose their leading and
// trailing blanks, and runs of blanks become one, as XML says (libxml2 leaves this to
// its namespace-aware path).
void CXmlParseSession::NormaliseTokenValues(std::string_view element)
{
    const auto declared = m_declaredTypes.find(element);
    if (declared == m_declaredTypes.end())
        return;
    m_normalised.clear();
    std::vector<std::pair<size_t, size_t>> spans(m_attributes.size(), {0, SIZE_MAX});
    for (size_t i = 0; i < m_attributes.size(); ++i) {
        const auto type = declared->second.find(m_attributes[i].name);
        if (type == declared->second.end() || !type->second)
            continue;
        const size_t start = m_normalised.size();
        for (const char c : m_attributes[i].value) {
            if (c != ' ')
                m_normalised += c;
            else if (m_normalised.size() > start && m_normalised.back() != ' ')
                m_normalised += ' ';
        }
        if (m_normalised.size() > start && m_normalised.back() == ' ')
            m_normalised.pop_back();
        spans[i] = {start, m_normalised.size() - start};
    }
    for (size_t i = 0; i < m_attributes.size(); ++i)
        if (spans[i].second != SIZE_MAX)
            m_attributes[i].value = std::string_view(m_normalised).substr(spans[i].first, spans[i].second);
}

// The element just pushed on the stack, with m_attributes, whose values hold valueBytes.
void CXmlParseSession::StartElement(xmlParserCtxtPtr ctxt, std::string_view name, size_t valueBytes, size_t nameBytes)
{
    m_cdataAfterCr = false;
    m_textRun = 0;
    if (!m_guard.AddText(valueBytes)) {
        FailAmplification();
        Stop(ctxt);
        return;
    }
    if (valueBytes + nameBytes > m_maxBlock) {
        FailBlockTooLong(false);
        Stop(ctxt);
        return;
    }
    m_handler.StartElement(name, m_attributes.data(), m_attributes.size());
}

void CXmlParseSession::OnEndElement(void* ctx, const xmlChar*) noexcept
{
    auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    CXmlParseSession* s = Of(ctx);
    if (!s || !s->Live(ctxt))
        return;
    try {
        s->EndElement();
    } catch (...) {
        s->Caught(ctxt, true);
    }
}

void CXmlParseSession::EndElement()
{
    m_cdataAfterCr = false;
    m_textRun = 0;
    m_handler.EndElement();
    if (!m_nameStarts.empty()) {
        m_names.resize(m_nameStarts.back());
        m_nameStarts.pop_back();
    }
    m_rootClosed = m_nameStarts.empty();
}

void CXmlParseSession::OnCharacters(void* ctx, const xmlChar* ch, int len) noexcept
{
    auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    CXmlParseSession* s = Of(ctx);
    if (!s || !s->Live(ctxt))
        return;
    try {
        s->m_cdataAfterCr = false;
        if (len > 0 && s->CountText(ctxt, static_cast<size_t>(len)))
            s->m_handler.Characters(std::string_view(reinterpret_cast<const char*>(ch), static_cast<size_t>(len)));
    } catch (...) {
        s->Caught(ctxt, true);
    }
}

// Counts len bytes of text (character data or CDATA) for the guards and the length of
// one text; false when it is not delivered: outside the document element, or past a
// limit (the parse then stops).
bool CXmlParseSession::CountText(xmlParserCtxtPtr ctxt, size_t len)
{
    if (m_nameStarts.empty())
        return false; // nothing outside the document element
    if (!m_guard.AddText(len)) {
        FailAmplification();
        Stop(ctxt);
        return false;
    }
    m_textRun += len;
    if (m_textRun > m_maxBlock) {
        FailBlockTooLong(true);
        Stop(ctxt);
        return false;
    }
    return true;
}

// Comments and processing instructions: counted for the amplification guard, and
// they end a text.
bool CXmlParseSession::CountMarkup(xmlParserCtxtPtr ctxt, size_t len)
{
    m_cdataAfterCr = false;
    m_textRun = 0;
    if (!m_guard.AddText(len)) {
        FailAmplification();
        Stop(ctxt);
        return false;
    }
    return true;
}

// libxml2's push parser hands CDATA over as it stands in the input, in pieces of a
// few hundred bytes, without the line-end normalisation XML asks for: CR LF and a
// lone CR become LF here, also when a CR LF pair is cut between two pieces.
void CXmlParseSession::OnCdataBlock(void* ctx, const xmlChar* ch, int len) noexcept
{
    auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    CXmlParseSession* s = Of(ctx);
    if (!s || !s->Live(ctxt))
        return;
    try {
        const char* text = reinterpret_cast<const char*>(ch);
        size_t size = len > 0 ? static_cast<size_t>(len) : 0;
        // A piece that starts where the last one ended continues its section.
        bool newSection = true;
        if (ctxt == s->m_ctxt && size > 0 && ctxt->input && ctxt->input->base) {
            const uint64_t at = ctxt->input->consumed + static_cast<uint64_t>(ch - ctxt->input->base);
            newSection = at != s->m_cdataEnd;
            s->m_cdataEnd = at + size;
        } else {
            s->m_cdataEnd = UINT64_MAX; // a whole section in one piece
        }
        if (newSection)
            s->m_cdataAfterCr = false;
        if (size == 0) {
            if (newSection && s->CountText(ctxt, 0))
                s->m_handler.CdataSection({}, true);
            return;
        }
        // libxml2's push parser checks the bytes of a CDATA section loosely (an
        // overlong form such as 0xC0 0xA7 passes) where it refuses them anywhere else:
        // checked here as elsewhere, so that no text loads that would not load again
        // once saved.
        if (const size_t bad = CXmlErrorText::FirstInvalidUtf8(std::string_view(text, size)); bad < size) {
            s->FailNotUtf8(ctxt, text, bad);
            return;
        }
        const bool afterCr = s->m_cdataAfterCr;
        s->m_cdataAfterCr = text[size - 1] == '\r';
        if (!std::memchr(text, '\r', size) && !(afterCr && text[0] == '\n')) {
            if (s->CountText(ctxt, size))
                s->m_handler.CdataSection(std::string_view(text, size), newSection);
            return;
        }
        std::string& out = s->m_cdataText;
        out.clear();
        for (size_t i = 0; i < size; ++i) {
            const char c = text[i];
            if (c == '\r') {
                out += '\n';
                if (i + 1 < size && text[i + 1] == '\n')
                    ++i;
            } else if (!(i == 0 && afterCr && c == '\n')) {
                out += c;
            }
        }
        // A piece that was only the LF of a CR LF pair cut in two still counts, as the
        // first of a section would.
        if (s->CountText(ctxt, out.size()) && (!out.empty() || newSection))
            s->m_handler.CdataSection(out, newSection);
    } catch (...) {
        s->Caught(ctxt, true);
    }
}

// Comments and processing instructions go to the handler, except inside the internal
// subset, whose text is the document type declaration's.
void CXmlParseSession::OnComment(void* ctx, const xmlChar* value) noexcept
{
    auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    CXmlParseSession* s = Of(ctx);
    if (!s || !s->Live(ctxt) || ctxt->inSubset != 0)
        return;
    try {
        const std::string_view text = View(value);
        if (s->CountMarkup(ctxt, text.size())) {
            s->MarkProlog(ctxt);
            s->m_handler.Comment(text);
        }
    } catch (...) {
        s->Caught(ctxt, true);
    }
}

void CXmlParseSession::OnProcessingInstruction(void* ctx, const xmlChar* target, const xmlChar* data) noexcept
{
    auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    CXmlParseSession* s = Of(ctx);
    if (!s || !s->Live(ctxt) || ctxt->inSubset != 0)
        return;
    try {
        const std::string_view name = View(target);
        const std::string_view text = View(data);
        if (s->CountMarkup(ctxt, name.size() + text.size())) {
            s->MarkProlog(ctxt);
            s->m_handler.ProcessingInstruction(name, text);
        }
    } catch (...) {
        s->Caught(ctxt, true);
    }
}

void CXmlParseSession::OnError(void* session, xmlErrorPtr error) noexcept
{
    // Errors without a parser context (encoding conversion, mostly) can come while
    // libxml2 grows or converts the input buffer: their input is not read.
    auto* s = static_cast<CXmlParseSession*>(session);
    if (!s || !error || s->m_scanning)
        return;
    try {
        s->TakeLibXmlError(*error, error->ctxt == nullptr);
    } catch (...) {
        s->Caught(static_cast<xmlParserCtxtPtr>(error->ctxt), false);
    }
}

// ---------------------------------------------------------------------------
// Feeding the parser.

// Through the DOCTYPE's hold while the prolog is read (CXmlDoctypeHold).
void CXmlParseSession::Feed(const char* data, size_t size)
{
    if (size == 0 || m_failed || m_ctxt->instate == XML_PARSER_EOF)
        return;
    if (m_doctypeHold.Done()) [[likely]] {
        FeedNow(data, size);
        return;
    }
    const std::string_view ready = m_doctypeHold.Take(data, size);
    FeedNow(ready.data(), ready.size());
    if (m_doctypeHold.Done())
        m_doctypeHold.Release();
}

void CXmlParseSession::FeedNow(const char* data, size_t size)
{
    if (size > 0 && !m_failed && m_ctxt->instate != XML_PARSER_EOF) {
        m_prolog.Append(data, size);
        xmlParseChunk(m_ctxt, data, static_cast<int>(size), 0);
    }
}

// After an error, the input that follows what was fed completes its description, so
// that the message does not depend on where a block ended: the found text that the
// end of the input cut short ("jun" for "junk"), taken again where libxml2 holds the
// input unconverted (UTF-8); and the bytes a converter refused, named from the bytes
// themselves rather than from whatever libxml2's buffer held after them.
void CXmlParseSession::CompleteErrorWithInputAfter(IXmlBlockSource& source)
{
    const bool encoding = m_lineFromScan && m_result.status == XmlStatus::EncodingError;
    if (!m_extendFound && !encoding)
        return;
    std::string after(m_doctypeHold.Held()); // held back, never fed
    after += m_unfed;                        // already scanned, never fed
    const size_t scanned = after.size();
    while (after.size() < CXmlErrorText::kInputCopy) {
        const char* block = nullptr;
        const ssize_t got = source.Next(block);
        if (got <= 0)
            break;
        after.append(block, std::min(static_cast<size_t>(got), CXmlErrorText::kInputCopy - after.size()));
    }
    if (encoding)
        CountAttributes(after.data() + scanned, after.size() - scanned);
    if (!m_extendFound)
        return;
    XmlErrorFacts f = m_facts;
    f.input += after;
    XmlStatus status = XmlStatus::SyntaxError;
    std::string found;
    std::string expected;
    CXmlErrorText::Describe(f, status, found, expected);
    m_result.status = status;
    m_result.found = std::move(found);
    m_result.expected = std::move(expected);
}

XmlParseResult CXmlParseSession::Run(IXmlBlockSource& source)
{
    InitLibXmlOnce();
    CCurrentSession current(this);
    libxml::StructuredErrorScope errorScope(&CXmlParseSession::OnError, this);

    // The context starts without input: libxml2 detects a BOM or UTF-16 when the
    // first bytes are parsed, by which time the context knows its session.
    xmlSAXHandler sax = SaxHandler();
    libxml::ParserCtxtPtr ctxt(xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr));
    if (!ctxt) {
        m_result.status = XmlStatus::OutOfMemory;
        m_result.line = 1;
        m_result.found = "too little memory";
        m_result.expected = "enough memory to load the file";
        return m_result;
    }
    // Once Run returns nothing reaches the context: the session forgets it before it is
    // freed.
    struct CForgetContext {
        CXmlParseSession& session;
        ~CForgetContext()
        {
            session.m_ctxt->_private = nullptr;
            session.m_ctxt = nullptr;
        }
    };
    m_ctxt = ctxt.get();
    m_ctxt->_private = this;
    const CForgetContext forget{*this};
    // Entities substituted, nothing from the network, no DTD loading, and libxml2's
    // size and amplification limits kept (no XML_PARSE_HUGE).
    xmlCtxtUseOptions(m_ctxt, XML_PARSE_NOENT | XML_PARSE_NONET);

    // The first kEncodingProbe bytes are fed before the attribute count starts (the
    // encoding is known once libxml2 has seen the XML declaration); they are kept and
    // counted then.
    std::string probe;
    bool counting = false;
    std::string encoding; // the decoder libxml2 uses, once it has chosen one
    auto noteEncoding = [&] {
        if (m_ctxt->input && m_ctxt->input->buf && m_ctxt->input->buf->encoder && m_ctxt->input->buf->encoder->name)
            encoding = m_ctxt->input->buf->encoder->name;
    };
    auto startCount = [&] {
        m_scanning = true; // its own errors are not the file's
        m_attributeScan.Open(encoding);
        m_scanning = false;
        m_windowGuard = encoding.empty();
        CountAttributes(probe.data(), probe.size());
        counting = true;
    };
    bool ended = false; // the source has nothing more
    while (!m_failed && m_ctxt->instate != XML_PARSER_EOF) {
        const char* block = nullptr;
        const ssize_t got = source.Next(block);
        if (got < 0) {
            m_result = XmlParseResult();
            m_result.status = XmlStatus::FileError;
            m_result.reason = std::strerror(errno);
            ended = true;
            break;
        }
        if (got == 0) {
            ended = true;
            if (!counting)
                startCount();
            if (!m_doctypeHold.Done()) {
                const std::string_view rest = m_doctypeHold.Rest();
                FeedNow(rest.data(), rest.size());
                m_doctypeHold.Release();
            }
            m_terminated = true;
            xmlParseChunk(m_ctxt, nullptr, 0, 1);
            break;
        }
        AddInput(static_cast<uint64_t>(got));
        const char* data = block;
        size_t size = static_cast<size_t>(got);
        if (!counting) {
            const size_t take = std::min(size, kEncodingProbe - probe.size());
            Feed(data, take);
            noteEncoding();
            probe.append(data, take);
            data += take;
            size -= take;
            if (m_failed)
                m_unfed = std::string_view(data, size);
            if (probe.size() == kEncodingProbe)
                startCount();
        }
        if (size > 0 && m_windowGuard) {
            if (!FeedThroughWindow(data, size))
                break;
        } else if (size > 0) {
            if (!CountAttributes(data, size)) {
                FailTooManyAttributes();
                break;
            }
            Feed(data, size);
        }
    }

    m_secondPart.textRoom = m_guard.TextRoom();
    m_secondPart.entityRoom = m_guard.EntityRoom();
    m_secondPart.entityReferences = m_ctxt->nbentities;

    if (m_exception)
        std::rethrow_exception(m_exception);
    if (m_result.status == XmlStatus::FileError)
        return m_result;
    if (m_result.status == XmlStatus::Ok && !m_failed && !m_ctxt->wellFormed) {
        // libxml2 refused the file without telling us why: take its last error.
        if (const xmlError* last = xmlCtxtGetLastError(m_ctxt); last && last->code != XML_ERR_OK) {
            const XmlErrorFacts f = ErrorFacts(*last);
            XmlStatus status = XmlStatus::SyntaxError;
            std::string found;
            std::string expected;
            CXmlErrorText::Describe(f, status, found, expected);
            Fail(status, std::move(found), std::move(expected), last->line);
        } else {
            Fail(XmlStatus::SyntaxError, "end of file", "well-formed XML");
        }
    }
    if (m_failed && m_lineFromScan && !counting)
        startCount(); // the scan has now seen everything read
    if (m_failed && !ended)
        CompleteErrorWithInputAfter(source);
    if (m_failed && m_lineFromScan && m_result.status == XmlStatus::EncodingError) {
        if (const int line = m_attributeScan.LineOfInvalidBytes(); line > 0) {
            m_result.line = line;
            m_result.found = "bytes invalid in the file's encoding (" + m_attributeScan.InvalidBytes() + ")";
        }
    }
    return m_result;
}
