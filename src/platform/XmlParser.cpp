#include "platform/XmlParser.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <exception>
#include <mutex>
#include <new>
#include <vector>

#include "platform/LibXml.h"
#include "platform/TextServices.h"

namespace {

// Input is read and fed to libxml2 in blocks of this size.
constexpr size_t kChunkSize = size_t(1) << 20;
// This much of the first block is fed before the attribute count starts: enough for
// the XML declaration, which tells libxml2 the encoding.
constexpr size_t kEncodingProbe = 4096;
// Deep documents must load (libxml2's default is 256 levels). A level costs about
// a hundred bytes in libxml2, here and in the store; this bound only stops absurd
// files. (libxml2's push parser does not check its own limit, so we do.)
constexpr unsigned kMaxDepth = 1'000'000;
// Entity expansion guard: past this much delivered text, the text may not exceed
// kMaxAmplification times the bytes read.
constexpr uint64_t kAmplificationFloor = uint64_t(8) << 20;
constexpr uint64_t kMaxAmplification = 100;
// libxml2 checks a start tag for duplicate attributes pair by pair: 100,000
// attributes on one element take 3 s, a million would take minutes. This many
// (under a second) are loaded, more are refused.
constexpr uint64_t kMaxAttributes = 50'000;

// The one external-entity loader of the process: it refuses everything, so no file
// and no URL is ever opened on behalf of a document.
xmlParserInputPtr RefuseExternalEntity(const char* url, const char*, xmlParserCtxtPtr)
{
#ifdef VELTRIN_XML_TRACE
    std::fprintf(stderr, "  [loader] refused %s\n", url ? url : "-");
#endif
    (void)url;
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
    });
}

bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Quoted(std::string_view s)
{
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    out += s;
    out += '"';
    return out;
}

std::string CodePointText(unsigned value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "character U+%04X", value);
    return buf;
}

// True when nothing but white space is left of the input.
bool OnlySpaceLeft(xmlParserCtxtPtr ctxt)
{
    if (!ctxt || !ctxt->input || !ctxt->input->cur || !ctxt->input->end)
        return true;
    for (const xmlChar* p = ctxt->input->cur; p < ctxt->input->end; ++p)
        if (!IsXmlSpace(static_cast<char>(*p)))
            return false;
    return true;
}

std::string_view InputLeft(xmlParserCtxtPtr ctxt)
{
    if (!ctxt || !ctxt->input || !ctxt->input->cur || !ctxt->input->end || ctxt->input->cur >= ctxt->input->end)
        return {};
    return {reinterpret_cast<const char*>(ctxt->input->cur), static_cast<size_t>(ctxt->input->end - ctxt->input->cur)};
}

// The end tag just parsed, "</name>", read back from the parser's position (just
// after the tag), or empty when the input there is not an end tag.
std::string EndTagBefore(xmlParserCtxtPtr ctxt)
{
    if (!ctxt || !ctxt->input || !ctxt->input->cur || !ctxt->input->base)
        return {};
    const char* base = reinterpret_cast<const char*>(ctxt->input->base);
    const char* p = reinterpret_cast<const char*>(ctxt->input->cur);
    if (p > base && p[-1] == '>')
        --p;
    while (p > base && IsXmlSpace(p[-1]))
        --p;
    const char* nameEnd = p;
    while (p > base && !IsXmlSpace(p[-1]) && p[-1] != '<' && p[-1] != '/' && p[-1] != '>')
        --p;
    if (p == nameEnd || p - base < 2 || p[-2] != '<' || p[-1] != '/')
        return {};
    return "</" + std::string(p, nameEnd) + ">";
}

bool IsShowable(char32_t cp)
{
    return cp != 0xFFFD && cp >= 0x20 && !(cp >= 0x7F && cp <= 0x9F);
}

// Counts the attributes of each start tag in the text fed to the parser, so that
// a tag with more than kMaxAttributes attributes is refused before libxml2's
// pairwise duplicate check sees it. A small state machine over UTF-8 (or any
// encoding that keeps ASCII's bytes for markup): it knows comments, CDATA sections,
// processing instructions and declarations (with a DOCTYPE's internal subset) well
// enough never to count inside them.
class CAttributeCounter {
public:
    // Returns false as soon as a start tag holds too many attributes.
    bool Scan(const char* data, size_t size)
    {
        size_t i = 0;
        while (i < size) {
            // The long runs (text, attribute values, names) are skipped in tight loops.
            switch (m_state) {
            case State::Text: {
                const void* lt = std::memchr(data + i, '<', size - i);
                if (!lt)
                    return true;
                i = static_cast<size_t>(static_cast<const char*>(lt) - data) + 1;
                m_state = State::Open;
                continue;
            }
            case State::TagQuote: {
                const void* q = std::memchr(data + i, m_quote, size - i);
                if (!q)
                    return true;
                i = static_cast<size_t>(static_cast<const char*>(q) - data) + 1;
                m_state = State::Tag;
                continue;
            }
            case State::Tag:
                i = FindTagStop(data, i, size);
                if (i == size)
                    return true;
                break;
            default:
                break;
            }
            const char c = data[i++];
            switch (m_state) {
            case State::Text:
            case State::TagQuote:
                break;
            case State::Open: // after '<'
                if (c == '!') {
                    m_state = State::Bang;
                    m_match = 0;
                } else if (c == '?') {
                    m_state = State::Pi;
                    m_match = 0;
                } else if (c == '/') {
                    m_state = State::EndTag;
                } else {
                    m_state = State::Tag;
                    m_count = 0;
                    --i; // the name's first byte
                }
                break;
            case State::Tag: // at a quote, '=' or '>'
                if (c == '"' || c == '\'') {
                    m_quote = c;
                    m_state = State::TagQuote;
                } else if (c == '=') {
                    if (++m_count > kMaxAttributes)
                        return false;
                } else {
                    m_state = State::Text;
                }
                break;
            case State::EndTag:
                if (c == '>')
                    m_state = State::Text;
                break;
            case State::Bang: // "<!" so far: a comment, a CDATA section or a declaration
                if (m_match == 0 && c == '-') {
                    m_match = 1;
                } else if (m_match == 1 && c == '-') {
                    m_state = State::Comment;
                    m_match = 0;
                } else if (c == '[' && m_depth == 0) {
                    m_state = State::Cdata;
                    m_match = 0;
                } else {
                    m_state = State::Decl;
                    --i; // this byte is part of the declaration
                }
                break;
            case State::Comment: // until "-->"
                if (c == '-')
                    m_match = m_match < 2 ? m_match + 1 : 2;
                else if (c == '>' && m_match == 2)
                    m_state = m_depth ? State::Decl : State::Text;
                else
                    m_match = 0;
                break;
            case State::Cdata: // until "]]>"
                if (c == ']')
                    m_match = m_match < 2 ? m_match + 1 : 2;
                else if (c == '>' && m_match == 2)
                    m_state = State::Text;
                else
                    m_match = 0;
                break;
            case State::Pi: // until "?>"
                if (c == '>' && m_match == 1)
                    m_state = m_depth ? State::Decl : State::Text;
                else
                    m_match = c == '?' ? 1 : 0;
                break;
            case State::Decl: // a declaration; '[' opens a DOCTYPE's internal subset
                if (c == '"' || c == '\'') {
                    m_quote = c;
                    m_state = State::DeclQuote;
                } else if (c == '[') {
                    ++m_depth;
                } else if (c == ']') {
                    if (m_depth)
                        --m_depth;
                } else if (c == '<' && m_depth) {
                    m_state = State::DeclOpen;
                } else if (c == '>' && m_depth == 0) {
                    m_state = State::Text;
                }
                break;
            case State::DeclOpen: // '<' inside the internal subset
                if (c == '!') {
                    m_state = State::Bang;
                    m_match = 0;
                } else if (c == '?') {
                    m_state = State::Pi;
                    m_match = 0;
                } else {
                    m_state = State::Decl;
                }
                break;
            case State::DeclQuote:
                if (c == m_quote)
                    m_state = State::Decl;
                break;
            }
        }
        return true;
    }

private:
    enum class State { Text, Open, Tag, TagQuote, EndTag, Bang, Comment, Cdata, Pi, Decl, DeclOpen, DeclQuote };

    static bool IsTagStop(char c) { return c == '"' || c == '\'' || c == '=' || c == '>'; }

    // Offset of the first quote, '=' or '>' at or after i, or size: 16 bytes at a time
    // where the processor allows (tags are a good part of every file).
    static size_t FindTagStop(const char* data, size_t i, size_t size)
    {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"'), apos = _mm_set1_epi8('\''), eq = _mm_set1_epi8('='),
                      gt = _mm_set1_epi8('>');
        for (; i + 16 <= size; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, apos)),
                                             _mm_or_si128(_mm_cmpeq_epi8(v, eq), _mm_cmpeq_epi8(v, gt)));
            if (const int mask = _mm_movemask_epi8(hit))
                return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        }
#endif
        while (i < size && !IsTagStop(data[i]))
            ++i;
        return i;
    }

    State m_state = State::Text;
    char m_quote = 0;
    int m_match = 0;
    unsigned m_depth = 0; // '[' nesting of the internal subset
    uint64_t m_count = 0;
};

// Feeds the counter the document's text as UTF-8. A file in another encoding is
// decoded for the count with a second instance of the encoder libxml2 chose, so
// that UTF-16, UCS-4 or EBCDIC markup is counted as reliably as UTF-8.
class CAttributeScan {
public:
    // Chooses the decoder; null or an unknown name means the input is scanned as is.
    void Open(const xmlCharEncodingHandler* encoder)
    {
        if (!encoder || !encoder->name)
            return;
        m_decoder.reset(xmlFindCharEncodingHandler(encoder->name));
        m_in.reset(xmlBufferCreate());
        m_out.reset(xmlBufferCreate());
        if (!m_decoder || !m_in || !m_out)
            m_decoder.reset();
    }

    // False when a start tag holds too many attributes.
    bool Scan(const char* data, size_t size)
    {
        if (!m_decoder)
            return m_counter.Scan(data, size);
        if (m_broken)
            return true; // libxml2 stops at the same bytes, with its own error
        if (xmlBufferAdd(m_in.get(), reinterpret_cast<const xmlChar*>(data), static_cast<int>(size)) != 0) {
            m_broken = true;
            return true;
        }
        const int written = xmlCharEncInFunc(m_decoder.get(), m_out.get(), m_in.get());
        if (written < 0)
            m_broken = true;
        const bool ok = m_counter.Scan(reinterpret_cast<const char*>(xmlBufferContent(m_out.get())),
                                       static_cast<size_t>(xmlBufferLength(m_out.get())));
        xmlBufferEmpty(m_out.get());
        return ok;
    }

private:
    CAttributeCounter m_counter;
    libxml::EncodingHandlerPtr m_decoder;
    libxml::BufferPtr m_in;  // undecoded bytes left over (a character cut by the block end)
    libxml::BufferPtr m_out; // the decoded text of one block
    bool m_broken = false;
};

// One parse: owns the libxml2 context, turns SAX2 events into handler calls, and
// keeps the first error.
class CParseSession {
public:
    explicit CParseSession(IXmlContentHandler& handler) : m_handler(handler) {}

    // Feeds blocks through the push parser: next(data) points data at the next block
    // and returns its size, 0 at the end, or -1 with errno set.
    template <class Reader> XmlParseResult Run(Reader&& next);

private:
    static CParseSession& Of(void* ctx)
    {
        return *static_cast<CParseSession*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
    }

    // SAX2 callbacks; ctx is the parser context (the document's, or the one libxml2
    // makes for an entity's replacement text), whose _private is the session.
    static void OnStartElementNs(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                                 int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int nbDefaulted,
                                 const xmlChar** attributes);
    static void OnEndElementNs(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri);
    static void OnCharacters(void* ctx, const xmlChar* ch, int len);
    static void OnReference(void* ctx, const xmlChar* name);
    static xmlEntityPtr OnGetEntity(void* ctx, const xmlChar* name);
    static xmlEntityPtr OnGetParameterEntity(void* ctx, const xmlChar* name);
    static void OnEntityDecl(void* ctx, const xmlChar* name, int type, const xmlChar* publicId, const xmlChar* systemId,
                             xmlChar* content);
    static void OnParserError(void* ctx, xmlErrorPtr error);
    static void OnGlobalError(void* session, xmlErrorPtr error);

    static const xmlSAXHandler& SaxHandler();

    // Called at the top of every content callback: false when the parse has failed
    // and must not deliver anything more (the parser is then stopped).
    bool Live(xmlParserCtxtPtr ctxt);
    void Stop(xmlParserCtxtPtr ctxt);
    bool CheckAmplification(size_t more);
    bool CheckEntityExpansion(size_t more);
    bool CheckRatio(uint64_t& produced, size_t more);
    void FailTooManyAttributes();
    bool CountAttributes(const char* data, size_t size);
    void FailTooDeep();

    void Fail(XmlStatus status, std::string found, std::string expected, int line = -1);
    void FailException(std::exception_ptr e);
    static void MarkFailed(xmlParserCtxtPtr ctxt);
    void TakeLibXmlError(const xmlError& error);
    int CurrentLine() const;
    int EndLine() const;
    std::string OpenEndTag() const;
    std::string WhatCloses(const std::string& endTag) const;
    std::string LongConstruct() const;
    static std::string InputAt(xmlParserCtxtPtr ctxt, bool atEnd);
    void Describe(const xmlError& error, XmlStatus& status, std::string& found, std::string& expected) const;

    IXmlContentHandler& m_handler;
    xmlParserCtxtPtr m_ctxt = nullptr; // the document's context
    bool m_failed = false;
    bool m_terminated = false; // the last block has been fed
    bool m_rootClosed = false; // the document element has ended
    XmlParseResult m_result;
    std::exception_ptr m_exception;

    uint64_t m_bytesRead = 0;
    uint64_t m_textDelivered = 0; // characters and attribute values
    uint64_t m_entityText = 0;    // replacement text of every entity reference
    CAttributeScan m_attributeScan;
    bool m_scanning = false; // decoding for the count: its encoding errors are libxml2's to report

    // Names of the open elements, back to back; m_nameStarts holds where each begins.
    std::string m_names;
    std::vector<size_t> m_nameStarts;
    // Scratch for one start tag's attribute names, and the attribute list.
    std::string m_attrNames;
    std::vector<size_t> m_attrNameEnds;
    std::vector<XmlAttribute> m_attributes;
};

const xmlSAXHandler& CParseSession::SaxHandler()
{
    static const xmlSAXHandler sax = [] {
        xmlSAXHandler h;
        std::memset(&h, 0, sizeof h);
        h.initialized = XML_SAX2_MAGIC;
        // The DTD: libxml2 keeps the internal subset's entities in a document node
        // (which holds nothing else). The external subset is never read.
        h.startDocument = xmlSAX2StartDocument;
        h.internalSubset = xmlSAX2InternalSubset;
        h.entityDecl = OnEntityDecl;
        h.unparsedEntityDecl = xmlSAX2UnparsedEntityDecl;
        h.getEntity = OnGetEntity;
        h.getParameterEntity = OnGetParameterEntity;
        h.reference = OnReference;
        // Content.
        h.startElementNs = OnStartElementNs;
        h.endElementNs = OnEndElementNs;
        h.characters = OnCharacters;
        h.ignorableWhitespace = OnCharacters;
        h.cdataBlock = OnCharacters;
        h.serror = OnParserError;
        return h;
    }();
    return sax;
}

bool CParseSession::Live(xmlParserCtxtPtr ctxt)
{
    if (!m_failed)
        return true;
    Stop(ctxt);
    return false;
}

void CParseSession::Stop(xmlParserCtxtPtr ctxt)
{
    // Only from content callbacks, where libxml2 expects it. An entity's context is
    // stopped too, so its replacement text ends at once.
    if (ctxt && ctxt != m_ctxt && ctxt->instate != XML_PARSER_EOF)
        xmlStopParser(ctxt);
    if (m_ctxt && m_ctxt->instate != XML_PARSER_EOF)
        xmlStopParser(m_ctxt);
}

void AmplificationTexts(uint64_t input, uint64_t text, std::string& found, std::string& expected)
{
    char buf[160];
    std::snprintf(buf, sizeof buf, "entity references expanding %llu bytes of input into more than %llu bytes of text",
                  static_cast<unsigned long long>(input), static_cast<unsigned long long>(text));
    found = buf;
    std::snprintf(buf, sizeof buf, "at most %llu times as much text as input",
                  static_cast<unsigned long long>(kMaxAmplification));
    expected = buf;
}

// Adds more to a count of text produced and fails the parse once the count passes
// the floor and is out of proportion to the input read so far.
bool CParseSession::CheckRatio(uint64_t& produced, size_t more)
{
    produced += more;
    if (produced <= kAmplificationFloor || produced <= kMaxAmplification * m_bytesRead)
        return true;
    std::string found;
    std::string expected;
    AmplificationTexts(m_bytesRead, produced, found, expected);
    Fail(XmlStatus::AmplificationError, std::move(found), std::move(expected));
    return false;
}

bool CParseSession::CheckAmplification(size_t more)
{
    return CheckRatio(m_textDelivered, more);
}

// The same rule for the replacement text of entity references as they are looked up:
// attribute values are expanded inside libxml2 before any callback sees them (a
// thousand attributes of 5 MB each would take 5 GB), so they are counted here.
bool CParseSession::CheckEntityExpansion(size_t more)
{
    return CheckRatio(m_entityText, more);
}

bool CParseSession::CountAttributes(const char* data, size_t size)
{
    m_scanning = true;
    const bool ok = m_attributeScan.Scan(data, size);
    m_scanning = false;
    return ok;
}

void CParseSession::FailTooDeep()
{
    char found[80];
    std::snprintf(found, sizeof found, "elements nested more than %u levels deep", kMaxDepth);
    Fail(XmlStatus::LimitError, found, "fewer levels of nesting (this program's limit)");
}

void CParseSession::FailTooManyAttributes()
{
    char found[80];
    std::snprintf(found, sizeof found, "a start tag with more than %llu attributes",
                  static_cast<unsigned long long>(kMaxAttributes));
    Fail(XmlStatus::LimitError, found, "fewer attributes on one element (this program's limit)");
}

void CParseSession::OnStartElementNs(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar*,
                                     int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int nbDefaulted,
                                     const xmlChar** attributes)
{
    auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    CParseSession& s = Of(ctx);
    if (!s.Live(ctxt))
        return;
    try {
        if (s.m_nameStarts.size() >= kMaxDepth) {
            s.FailTooDeep();
            s.Stop(ctxt);
            return;
        }
        // The element's name, "prefix:local" as written, pushed on the open-name stack.
        s.m_nameStarts.push_back(s.m_names.size());
        if (prefix) {
            s.m_names += reinterpret_cast<const char*>(prefix);
            s.m_names += ':';
        }
        s.m_names += reinterpret_cast<const char*>(localname);

        // Namespace declarations are ordinary attributes here; attributes that only a
        // DTD's defaults supplied (they come last) are not part of the file.
        const int own = nbAttributes - nbDefaulted;
        s.m_attrNames.clear();
        s.m_attrNameEnds.clear();
        for (int i = 0; i < nbNamespaces; ++i) {
            const xmlChar* nsPrefix = namespaces[2 * i];
            s.m_attrNames += "xmlns";
            if (nsPrefix) {
                s.m_attrNames += ':';
                s.m_attrNames += reinterpret_cast<const char*>(nsPrefix);
            }
            s.m_attrNameEnds.push_back(s.m_attrNames.size());
        }
        for (int i = 0; i < own; ++i) {
            const xmlChar** a = attributes + 5 * i; // localname, prefix, URI, value, end
            if (a[1]) {
                s.m_attrNames += reinterpret_cast<const char*>(a[1]);
                s.m_attrNames += ':';
            }
            s.m_attrNames += reinterpret_cast<const char*>(a[0]);
            s.m_attrNameEnds.push_back(s.m_attrNames.size());
        }

        size_t valueBytes = 0;
        s.m_attributes.clear();
        size_t start = 0;
        const std::string_view names(s.m_attrNames);
        for (int i = 0; i < nbNamespaces; ++i) {
            const xmlChar* nsUri = namespaces[2 * i + 1];
            const std::string_view value =
                nsUri ? std::string_view(reinterpret_cast<const char*>(nsUri)) : std::string_view();
            const size_t end = s.m_attrNameEnds[static_cast<size_t>(i)];
            s.m_attributes.push_back({names.substr(start, end - start), value});
            valueBytes += value.size();
            start = end;
        }
        for (int i = 0; i < own; ++i) {
            const xmlChar** a = attributes + 5 * i;
            const std::string_view value(reinterpret_cast<const char*>(a[3]), static_cast<size_t>(a[4] - a[3]));
            const size_t end = s.m_attrNameEnds[static_cast<size_t>(nbNamespaces + i)];
            s.m_attributes.push_back({names.substr(start, end - start), value});
            valueBytes += value.size();
            start = end;
        }
        if (!s.CheckAmplification(valueBytes)) {
            s.Stop(ctxt);
            return;
        }
        const size_t nameStart = s.m_nameStarts.back();
        s.m_handler.StartElement(std::string_view(s.m_names).substr(nameStart), s.m_attributes.data(),
                                 s.m_attributes.size());
    } catch (...) {
        s.FailException(std::current_exception());
        s.Stop(ctxt);
    }
}

void CParseSession::OnEndElementNs(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    CParseSession& s = Of(ctx);
    if (!s.Live(ctxt))
        return;
    try {
        s.m_handler.EndElement();
        if (!s.m_nameStarts.empty()) {
            s.m_names.resize(s.m_nameStarts.back());
            s.m_nameStarts.pop_back();
        }
        s.m_rootClosed = s.m_nameStarts.empty();
    } catch (...) {
        s.FailException(std::current_exception());
        s.Stop(ctxt);
    }
}

void CParseSession::OnCharacters(void* ctx, const xmlChar* ch, int len)
{
    auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    CParseSession& s = Of(ctx);
    if (!s.Live(ctxt))
        return;
    if (len <= 0 || s.m_nameStarts.empty())
        return; // nothing outside the document element
    if (!s.CheckAmplification(static_cast<size_t>(len))) {
        s.Stop(ctxt);
        return;
    }
    try {
        s.m_handler.Characters(std::string_view(reinterpret_cast<const char*>(ch), static_cast<size_t>(len)));
    } catch (...) {
        s.FailException(std::current_exception());
        s.Stop(ctxt);
    }
}

void CParseSession::OnReference(void* ctx, const xmlChar* name)
{
    // With entities substituted, libxml2 reports a reference only when it could not
    // resolve it (an entity that a DTD outside the file would have to declare). The
    // parser is stopped at the next content callback, not here inside the reference.
    CParseSession& s = Of(ctx);
    if (s.m_failed || !name)
        return;
    const char* n = reinterpret_cast<const char*>(name);
    s.Fail(XmlStatus::EntityError, std::string("&") + n + ";", "an entity declared in the document");
}

xmlEntityPtr CParseSession::OnGetEntity(void* ctx, const xmlChar* name)
{
    auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (ctxt->inSubset == 0) {
        if (xmlEntityPtr predefined = xmlGetPredefinedEntity(name))
            return predefined;
    }
    CParseSession& s = Of(ctx);
    // Once the parse has failed no entity is expanded any more (libxml2 may go on to
    // the end of the block without callbacks; this keeps that cheap). The parser is
    // not stopped here: this runs in the middle of libxml2's reference parsing.
    // (Marking the context failed also keeps libxml2 from its own fallback lookup,
    // which would load an external entity or expand regardless.)
    if (s.m_failed) {
        MarkFailed(ctxt);
        return nullptr;
    }
    xmlEntityPtr entity = ctxt->myDoc ? xmlGetDocEntity(ctxt->myDoc, name) : nullptr;
    if (!entity)
        return nullptr;
    if (entity->etype == XML_EXTERNAL_GENERAL_PARSED_ENTITY) {
        // Its text lives in another file, which is never read.
        s.Fail(XmlStatus::EntityError, std::string("&") + reinterpret_cast<const char*>(name) + ";",
               "an internal entity (external entities are not read)");
        MarkFailed(ctxt);
        return nullptr;
    }
    if (entity->etype == XML_INTERNAL_GENERAL_ENTITY && entity->length > 0 &&
        !s.CheckEntityExpansion(static_cast<size_t>(entity->length))) {
        MarkFailed(ctxt);
        return nullptr;
    }
    return entity;
}

xmlEntityPtr CParseSession::OnGetParameterEntity(void* ctx, const xmlChar* name)
{
    auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    CParseSession& s = Of(ctx);
    if (s.m_failed) {
        MarkFailed(ctxt);
        return nullptr;
    }
    xmlEntityPtr entity = xmlSAX2GetParameterEntity(ctx, name);
    if (entity && entity->etype == XML_EXTERNAL_PARAMETER_ENTITY) {
        // Declarations in another file are never read: referring to them is an error,
        // rather than silently loading a document without them.
        s.Fail(XmlStatus::EntityError, std::string("%") + reinterpret_cast<const char*>(name) + ";",
               "an internal parameter entity (external entities are not read)");
        MarkFailed(ctxt);
        return nullptr;
    }
    return entity;
}

void CParseSession::OnEntityDecl(void* ctx, const xmlChar* name, int type, const xmlChar* publicId,
                                 const xmlChar* systemId, xmlChar* content)
{
    CParseSession& s = Of(ctx);
    if (s.m_failed)
        return;
    // An entity's replacement text is parsed at each reference, out of sight of the
    // scan of the input, so a start tag inside it is counted here.
    if (content) {
        CAttributeCounter counter;
        if (!counter.Scan(reinterpret_cast<const char*>(content),
                          std::strlen(reinterpret_cast<const char*>(content)))) {
            s.FailTooManyAttributes();
            return;
        }
    }
    xmlSAX2EntityDecl(ctx, name, type, publicId, systemId, content);
}

void CParseSession::OnParserError(void* ctx, xmlErrorPtr error)
{
    if (!ctx || !error)
        return;
    Of(ctx).TakeLibXmlError(*error);
}

void CParseSession::OnGlobalError(void* session, xmlErrorPtr error)
{
    // Errors libxml2 raises without a parser context (encoding conversion, mostly).
    if (!session || !error)
        return;
    auto* s = static_cast<CParseSession*>(session);
    if (s->m_scanning)
        return;
    s->TakeLibXmlError(*error);
}

void CParseSession::TakeLibXmlError(const xmlError& error)
{
    // Building with VELTRIN_XML_TRACE prints every error libxml2 raises (for work on
    // the descriptions below).
#ifdef VELTRIN_XML_TRACE
    std::fprintf(stderr,
                 "  [libxml] instate=%d domain=%d code=%d level=%d line=%d col=%d str1=%s str2=%s int1=%d msg=%s",
                 m_ctxt ? m_ctxt->instate : -9, error.domain, error.code, error.level, error.line, error.int2,
                 error.str1 ? error.str1 : "-", error.str2 ? error.str2 : "-", error.int1,
                 error.message ? error.message : "-\n");
#endif
    if (m_failed)
        return;
    // The program is not namespace-aware: an undeclared prefix is just part of a name.
    if (error.domain == XML_FROM_NAMESPACE)
        return;
    const bool fatal = error.level == XML_ERR_FATAL;
    // An entity that only an unread external DTD could declare is an error here.
    const bool promoted = error.code == XML_WAR_UNDECLARED_ENTITY;
    if (!fatal && !promoted)
        return;
    XmlStatus status = XmlStatus::SyntaxError;
    std::string found;
    std::string expected;
    Describe(error, status, found, expected);
    int line = error.line;
    // Errors inside an entity's replacement text count lines of that text; report the
    // document's line, where the reference is.
    if (error.ctxt != m_ctxt || line <= 0)
        line = CurrentLine();
    // The end of the file is on its last line, however far back libxml2 stopped.
    if (m_terminated && found == "end of file")
        line = EndLine();
    Fail(status, std::move(found), std::move(expected), line);
}

// The line on which the input ends: the parser's line plus the line ends it has
// not consumed.
int CParseSession::EndLine() const
{
    int line = CurrentLine();
    const std::string_view left = InputLeft(m_ctxt);
    for (size_t i = 0; i < left.size(); ++i)
        if (left[i] == '\n' || (left[i] == '\r' && (i + 1 == left.size() || left[i + 1] != '\n')))
            ++line;
    return line;
}

int CParseSession::CurrentLine() const
{
    if (m_ctxt && m_ctxt->input)
        return m_ctxt->input->line;
    return 0;
}

void CParseSession::Fail(XmlStatus status, std::string found, std::string expected, int line)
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
void CParseSession::MarkFailed(xmlParserCtxtPtr ctxt)
{
    if (!ctxt)
        return;
    ctxt->wellFormed = 0;
    ctxt->disableSAX = 1;
}

void CParseSession::FailException(std::exception_ptr e)
{
    if (m_exception)
        return;
    m_exception = e;
    m_failed = true;
    MarkFailed(m_ctxt);
}

std::string CParseSession::OpenEndTag() const
{
    if (m_nameStarts.empty())
        return {};
    return "</" + m_names.substr(m_nameStarts.back()) + ">";
}

// The construct the parser is in, for a limit error: "a comment", "a start tag"...
std::string CParseSession::LongConstruct() const
{
    const std::string_view left = InputLeft(m_ctxt);
    auto starts = [&](std::string_view p) { return left.substr(0, p.size()) == p; };
    if (starts("<!--") || (m_ctxt && m_ctxt->instate == XML_PARSER_COMMENT))
        return "a comment";
    if (starts("<![CDATA[") || (m_ctxt && m_ctxt->instate == XML_PARSER_CDATA_SECTION))
        return "a CDATA section";
    if (starts("<?") || (m_ctxt && m_ctxt->instate == XML_PARSER_PI))
        return "a processing instruction";
    if (starts("<!DOCTYPE") || (m_ctxt && m_ctxt->instate == XML_PARSER_DTD))
        return "a document type declaration";
    if (starts("</"))
        return "an end tag";
    if (starts("<"))
        return "a start tag";
    return "a piece of markup";
}

// What would have closed the construct the input ended in.
std::string CParseSession::WhatCloses(const std::string& endTag) const
{
    const std::string_view left = InputLeft(m_ctxt);
    auto starts = [&](std::string_view p) { return left.substr(0, p.size()) == p; };
    if (starts("<!--"))
        return "-->";
    if (starts("<![CDATA["))
        return "]]>";
    if (starts("<?"))
        return "?>";
    if (starts("<!DOCTYPE"))
        return "the end of the document type declaration";
    if (starts("<!"))
        return ">";
    if (starts("<"))
        return ">";
    if (starts("&"))
        return ";";
    switch (m_ctxt ? m_ctxt->instate : XML_PARSER_EOF) {
    case XML_PARSER_CDATA_SECTION:
        return "]]>";
    case XML_PARSER_COMMENT:
        return "-->";
    case XML_PARSER_PI:
        return "?>";
    case XML_PARSER_DTD:
        return "]>";
    case XML_PARSER_START_TAG:
    case XML_PARSER_END_TAG:
        return ">";
    default:
        break;
    }
    if (!endTag.empty())
        return endTag;
    return "a document element";
}

// A short piece of the input at the parser's position, as the "found" text: a tag up
// to its '>', or a word. A character that cannot be shown is named by its code.
std::string CParseSession::InputAt(xmlParserCtxtPtr ctxt, bool atEnd)
{
    const std::string_view left = InputLeft(ctxt);
    if (left.empty())
        return atEnd ? "end of file" : "";
    if (IsXmlSpace(left[0]))
        return "white space";
    size_t pos = 0;
    const char32_t first = text::DecodeNext(left, pos);
    if (first == 0xFFFD && !(left.size() >= 3 && left.substr(0, 3) == "\xEF\xBF\xBD")) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "the byte 0x%02X", static_cast<unsigned char>(left[0]));
        return buf;
    }
    if (!IsShowable(first))
        return CodePointText(static_cast<unsigned>(first));
    const bool tag = left[0] == '<';
    size_t n = pos;
    size_t chars = 1;
    while (n < left.size() && chars < 40) {
        const char c = left[n];
        if (IsXmlSpace(c) || c == '<')
            break;
        if (tag && c == '>') {
            ++n;
            break;
        }
        if (!tag && (c == '>' || c == '=' || c == '"' || c == '\''))
            break;
        size_t next = n;
        if (!IsShowable(text::DecodeNext(left, next)))
            break;
        n = next;
        ++chars;
    }
    return std::string(left.substr(0, n));
}

void CParseSession::Describe(const xmlError& error, XmlStatus& status, std::string& found, std::string& expected) const
{
    const auto ctxt = static_cast<xmlParserCtxtPtr>(error.ctxt);
    const std::string message = error.message ? error.message : "";
    const std::string str1 = error.str1 ? error.str1 : "";
    const std::string str2 = error.str2 ? error.str2 : "";
    const bool atEnd = m_terminated && (!ctxt || ctxt == m_ctxt) && OnlySpaceLeft(m_ctxt);
    const std::string here = atEnd ? "end of file" : InputAt(ctxt ? ctxt : m_ctxt, m_terminated);
    const std::string endTag = OpenEndTag();
    status = XmlStatus::SyntaxError;
    found = here.empty() ? "end of file" : here;
    // The message, without its line end, for the cases without a better text.
    std::string plain = message;
    while (!plain.empty() && (plain.back() == '\n' || plain.back() == ' '))
        plain.pop_back();
    expected = plain;

    switch (error.code) {
    case XML_ERR_NO_MEMORY:
        status = XmlStatus::OutOfMemory;
        found = "too little memory";
        expected = "enough memory to load the file";
        break;
    case XML_ERR_DOCUMENT_EMPTY:
    case XML_ERR_DOCUMENT_START:
        expected = "a document element";
        break;
    case XML_ERR_DOCUMENT_END:
    case XML_ERR_EXTRA_CONTENT:
        if (m_terminated && !m_rootClosed) {
            // The file ended inside something: say what would have closed it.
            found = "end of file";
            expected = WhatCloses(endTag);
        } else {
            expected = "end of file";
        }
        break;
    case XML_ERR_TAG_NAME_MISMATCH:
        // libxml2 names a prefixed end tag by its local part; the input has it whole.
        found = EndTagBefore(ctxt);
        if (found.empty())
            found = "</" + str2 + ">";
        expected = endTag.empty() ? "</" + str1 + ">" : endTag;
        break;
    case XML_ERR_TAG_NOT_FINISHED:
    case XML_ERR_LTSLASH_REQUIRED:
        expected = endTag.empty() ? "an end tag" : endTag;
        break;
    case XML_ERR_GT_REQUIRED:
        expected = ">";
        break;
    case XML_ERR_LT_REQUIRED:
        expected = "<";
        break;
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_WAR_UNDECLARED_ENTITY:
    case XML_ERR_UNPARSED_ENTITY:
    case XML_ERR_ENTITY_IS_EXTERNAL:
    case XML_ERR_ENTITY_IS_PARAMETER: {
        // Found: the reference as written; expected: what kind of entity would do.
        status = XmlStatus::EntityError;
        const bool parameter = error.code != XML_ERR_ENTITY_IS_PARAMETER && message.rfind("PEReference", 0) == 0;
        if (!str1.empty())
            found = (parameter ? "%" : "&") + str1 + ";";
        if (error.code == XML_ERR_UNPARSED_ENTITY)
            expected = "a parsed entity (an unparsed entity cannot be referenced in text)";
        else if (error.code == XML_ERR_ENTITY_IS_EXTERNAL)
            expected = "an internal entity (external entities are not read)";
        else if (error.code == XML_ERR_ENTITY_IS_PARAMETER)
            expected = "a general entity";
        else if (message.find("failed to parse") != std::string::npos)
            expected = "an entity whose text is well-formed";
        else
            expected = "an entity declared in the document";
        break;
    }
    case XML_ERR_ENTITY_LOOP:
        status = XmlStatus::AmplificationError;
        found = "entity references that refer to themselves or expand too much";
        expected = "entities of reasonable size";
        break;
    case XML_ERR_ENTITY_PE_INTERNAL:
        expected = "a declaration without parameter entity references (not allowed inside the internal subset)";
        break;
    case XML_ERR_ENTITYREF_SEMICOL_MISSING:
    case XML_ERR_PEREF_SEMICOL_MISSING:
        expected = ";";
        break;
    case XML_ERR_ENTITYREF_NO_NAME:
    case XML_ERR_PEREF_NO_NAME:
        expected = "an entity name";
        break;
    case XML_ERR_INVALID_HEX_CHARREF:
    case XML_ERR_INVALID_DEC_CHARREF:
    case XML_ERR_INVALID_CHARREF:
        expected = "a valid character reference";
        break;
    case XML_ERR_INVALID_CHAR:
        if (message.find("not proper UTF-8") != std::string::npos || message.find("Bytes:") != std::string::npos) {
            status = XmlStatus::EncodingError;
            const size_t at = message.find("Bytes:");
            if (at != std::string::npos) {
                std::string bytes = message.substr(at + 6);
                while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == ' '))
                    bytes.pop_back();
                while (!bytes.empty() && bytes.front() == ' ')
                    bytes.erase(0, 1);
                found = "bytes that are not UTF-8 (" + bytes + ")";
            } else {
                found = "bytes that are not UTF-8";
            }
            expected = "UTF-8 text (or an encoding declaration)";
        } else {
            if (error.int1 >= 0 && message.find("Char") != std::string::npos)
                found = CodePointText(static_cast<unsigned>(error.int1));
            expected = "a character allowed in XML";
        }
        break;
    case XML_ERR_INVALID_ENCODING:
    case XML_I18N_CONV_FAILED:
        status = XmlStatus::EncodingError;
        {
            const size_t at = message.find("bytes ");
            if (at != std::string::npos) {
                std::string bytes = message.substr(at + 6);
                while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == ' '))
                    bytes.pop_back();
                found = "bytes invalid in the file's encoding (" + bytes + ")";
            } else {
                found = "bytes invalid in the file's encoding";
            }
        }
        expected = "text in the file's encoding";
        break;
    case XML_ERR_UNKNOWN_ENCODING:
    case XML_ERR_UNSUPPORTED_ENCODING:
    case XML_I18N_NO_HANDLER:
    case XML_I18N_NO_NAME:
        status = XmlStatus::EncodingError;
        found = str1.empty() ? "an unknown encoding" : "encoding " + Quoted(str1);
        expected = "an encoding this program knows (for example UTF-8, UTF-16, ISO-8859-1)";
        break;
    case XML_ERR_ENCODING_NAME:
        status = XmlStatus::EncodingError;
        expected = "an encoding name";
        break;
    case XML_ERR_ATTRIBUTE_NOT_STARTED:
        expected = "\" or '";
        break;
    case XML_ERR_ATTRIBUTE_NOT_FINISHED:
        if (message.find("too long") != std::string::npos) {
            status = XmlStatus::LimitError;
            found = "an attribute value longer than 10000000 bytes";
            expected = "a shorter attribute value (the parser's limit)";
        } else {
            expected = "the closing quote of the attribute value";
        }
        break;
    case XML_ERR_ATTRIBUTE_WITHOUT_VALUE:
    case XML_ERR_EQUAL_REQUIRED:
        expected = "=";
        break;
    case XML_ERR_ATTRIBUTE_REDEFINED:
        found = str1.empty() ? "a repeated attribute" : "attribute " + str1 + " again";
        expected = "each attribute once";
        break;
    case XML_ERR_LT_IN_ATTRIBUTE:
        found = "<";
        expected = "an attribute value without '<'";
        break;
    case XML_ERR_NAME_REQUIRED:
        expected = "a name";
        break;
    case XML_ERR_SPACE_REQUIRED:
        // "attributes construct error" at the end of the input is a start tag cut short.
        expected = atEnd && message.find("attributes construct") != std::string::npos ? ">" : "white space";
        break;
    case XML_ERR_STRING_NOT_STARTED:
    case XML_ERR_LITERAL_NOT_STARTED:
        expected = "\" or '";
        break;
    case XML_ERR_STRING_NOT_CLOSED:
    case XML_ERR_LITERAL_NOT_FINISHED:
        expected = "the closing quote";
        break;
    case XML_ERR_COMMENT_NOT_FINISHED:
        expected = "-->";
        break;
    case XML_ERR_HYPHEN_IN_COMMENT:
        expected = "-->";
        break;
    case XML_ERR_PI_NOT_FINISHED:
        expected = "?>";
        break;
    case XML_ERR_CDATA_NOT_FINISHED:
        expected = "]]>";
        break;
    case XML_ERR_MISPLACED_CDATA_END:
        found = "]]>";
        expected = "text without ]]>";
        break;
    case XML_ERR_RESERVED_XML_NAME:
        expected = atEnd ? "the rest of the XML declaration" : "the XML declaration only at the very start of the file";
        break;
    case XML_ERR_PI_NOT_STARTED:
        expected = "the target name of a processing instruction";
        break;
    case XML_ERR_XMLDECL_NOT_FINISHED:
        expected = "?>";
        break;
    case XML_ERR_VERSION_MISSING:
        expected = "version=\"1.0\"";
        break;
    case XML_ERR_DOCTYPE_NOT_FINISHED:
        expected = "the end of the document type declaration";
        break;
    case XML_ERR_NAME_TOO_LONG:
        status = XmlStatus::LimitError;
        found = "a name longer than 50000 characters";
        expected = "a shorter name (the parser's limit)";
        break;
    case XML_ERR_INTERNAL_ERROR:
        if (message.find("Excessive depth") != std::string::npos) {
            status = XmlStatus::LimitError;
            char buf[80];
            std::snprintf(buf, sizeof buf, "elements nested more than %u levels deep", xmlParserMaxDepth);
            found = buf;
            expected = "fewer levels of nesting (the parser's limit)";
        } else if (message.find("Huge input lookup") != std::string::npos) {
            // The push parser looks for the end of a construct at most this far ahead.
            status = XmlStatus::LimitError;
            const std::string what = LongConstruct();
            found = what + " longer than " + std::to_string(XML_MAX_LOOKUP_LIMIT) + " bytes";
            expected = "a shorter " + what.substr(what.find(' ') + 1) + " (the parser's limit)";
        } else if (message.find("too long") != std::string::npos || message.find("huge") != std::string::npos) {
            status = XmlStatus::LimitError;
            expected = "input within the parser's limits (" + plain + ")";
        }
        break;
    default:
        if (message.find("too long") != std::string::npos || message.find("Huge") != std::string::npos ||
            message.find("huge") != std::string::npos)
            status = XmlStatus::LimitError;
        break;
    }
    if (error.domain == XML_FROM_I18N || error.domain == XML_FROM_IO) {
        if (status == XmlStatus::SyntaxError)
            status = XmlStatus::EncodingError;
    }
}

template <class Reader> XmlParseResult CParseSession::Run(Reader&& next)
{
    InitLibXmlOnce();
    libxml::StructuredErrorScope errorScope(&CParseSession::OnGlobalError, this);

    const char* block = nullptr;
    ssize_t got = next(block);
    if (got < 0) {
        m_result.status = XmlStatus::FileError;
        m_result.reason = std::strerror(errno);
        return m_result;
    }
    // The first bytes go with the context, so that libxml2 detects a BOM or UTF-16.
    const int head = static_cast<int>(got < 4 ? got : 4);
    xmlSAXHandler sax = SaxHandler();
    libxml::ParserCtxtPtr ctxt(xmlCreatePushParserCtxt(&sax, nullptr, block, head, nullptr));
    if (!ctxt) {
        m_result.status = XmlStatus::OutOfMemory;
        m_result.line = 1;
        m_result.found = "too little memory";
        m_result.expected = "enough memory to load the file";
        return m_result;
    }
    m_ctxt = ctxt.get();
    // Entities substituted, nothing from the network, no DTD loading, and libxml2's
    // size and amplification limits kept (no XML_PARSE_HUGE).
    xmlCtxtUseOptions(m_ctxt, XML_PARSE_NOENT | XML_PARSE_NONET);
    m_ctxt->_private = this;

    m_bytesRead = static_cast<uint64_t>(got);
    const char* data = block + head;
    size_t size = static_cast<size_t>(got - head);
    // The encoding is known once libxml2 has seen the XML declaration, so a little
    // is fed before the attribute count starts (a few kilobytes cannot hold too many
    // attributes); then that part is counted too, to start the count in step.
    const size_t probe = std::min(size, kEncodingProbe);
    if (probe > 0)
        xmlParseChunk(m_ctxt, data, static_cast<int>(probe), 0);
    m_attributeScan.Open(m_ctxt->input && m_ctxt->input->buf ? m_ctxt->input->buf->encoder : nullptr);
    CountAttributes(block, static_cast<size_t>(head) + probe);
    data += probe;
    size -= probe;
    while (!m_failed && m_ctxt->instate != XML_PARSER_EOF) {
        if (size > 0) {
            if (!CountAttributes(data, size)) {
                FailTooManyAttributes();
                break;
            }
            xmlParseChunk(m_ctxt, data, static_cast<int>(size), 0);
            if (m_failed || m_ctxt->instate == XML_PARSER_EOF)
                break;
        }
        got = next(block);
        if (got < 0) {
            m_result = XmlParseResult();
            m_result.status = XmlStatus::FileError;
            m_result.reason = std::strerror(errno);
            break;
        }
        if (got == 0) {
            m_terminated = true;
            xmlParseChunk(m_ctxt, nullptr, 0, 1);
            break;
        }
        m_bytesRead += static_cast<uint64_t>(got);
        data = block;
        size = static_cast<size_t>(got);
    }

    if (m_exception)
        std::rethrow_exception(m_exception);
    if (m_result.status == XmlStatus::Ok && !m_failed && !m_ctxt->wellFormed) {
        // libxml2 refused the file without telling us why: take its last error.
        if (const xmlError* last = xmlCtxtGetLastError(m_ctxt); last && last->code != XML_ERR_OK) {
            XmlStatus status;
            std::string found;
            std::string expected;
            Describe(*last, status, found, expected);
            Fail(status, std::move(found), std::move(expected), last->line);
        } else {
            Fail(XmlStatus::SyntaxError, "end of file", "well-formed XML");
        }
    }
    return m_result;
}

// A file descriptor that closes itself.
class CFileHandle {
public:
    explicit CFileHandle(int fd) : m_fd(fd) {}
    ~CFileHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

std::string XmlParseResult::Description() const
{
    switch (status) {
    case XmlStatus::Ok:
        return "No error.";
    case XmlStatus::FileError:
        return "The file cannot be read: " + reason + ".";
    default:
        return "Error on line " + std::to_string(line) + ": found " + found + " while expecting " + expected + ".";
    }
}

XmlParseResult CXmlParser::ParseFile(const std::string& path, IXmlContentHandler& handler)
{
    CFileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        XmlParseResult result;
        result.status = XmlStatus::FileError;
        result.reason = std::strerror(errno);
        return result;
    }
    struct stat st {};
    if (::fstat(file.Get(), &st) == 0 && S_ISDIR(st.st_mode)) {
        XmlParseResult result;
        result.status = XmlStatus::FileError;
        result.reason = std::strerror(EISDIR);
        return result;
    }
    std::vector<char> buffer(kChunkSize);
    CParseSession session(handler);
    return session.Run([&](const char*& block) -> ssize_t {
        char* buf = buffer.data();
        const size_t cap = buffer.size();
        block = buf;
        size_t total = 0;
        // Fill the whole block (a pipe or a slow file may give less per read).
        while (total < cap) {
            const ssize_t n = ::read(file.Get(), buf + total, cap - total);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return -1;
            }
            if (n == 0)
                break;
            total += static_cast<size_t>(n);
        }
        return static_cast<ssize_t>(total);
    });
}

XmlParseResult CXmlParser::ParseBuffer(std::string_view data, IXmlContentHandler& handler)
{
    CParseSession session(handler);
    size_t pos = 0;
    return session.Run([&](const char*& block) -> ssize_t {
        const size_t n = std::min(kChunkSize, data.size() - pos);
        block = data.data() + pos;
        pos += n;
        return static_cast<ssize_t>(n);
    });
}
