#pragma once
// One parse: owns the libxml2 push parser context, feeds it the input block by block,
// turns its SAX events into handler calls under the guards (depth, attribute count,
// entity amplification, the length of a text or of a tag's attributes), counts what
// the document type declaration's text, and keeps the first error. Every callback catches what it throws: nothing
// unwinds through libxml2.
//
// Elements reach us through libxml2's non-namespace-aware (SAX1) start and end tag
// callbacks, so attributes come exactly as the file writes them (namespace
// declarations included, DTD defaults never), also in an entity's replacement text.

#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "xml/LibXml.h"
#include "xml/XmlAmplificationGuard.h"
#include "xml/XmlAttributeScan.h"
#include "xml/XmlAttributeWindow.h"
#include "xml/XmlBlockSource.h"
#include "xml/XmlErrorText.h"
#include "xml/XmlLimits.h"
#include "xml/XmlParser.h"
#include "xml/XmlPrologCopy.h"
#include "xml/XmlSplitParse.h"

class CXmlParseSession {
public:
    explicit CXmlParseSession(IXmlContentHandler& handler) : m_handler(handler) {}
    CXmlParseSession(const CXmlParseSession&) = delete;
    CXmlParseSession& operator=(const CXmlParseSession&) = delete;

    // Parses everything the source gives. A handler's exception is rethrown here,
    // after the parser is gone.
    XmlParseResult Run(IXmlBlockSource& source);
    // The document's libxml2 context while Run parses; null before and after, when
    // nothing may reach it.
    xmlParserCtxtPtr Context() const { return m_ctxt; }

    // The first part of a split file (XmlSplitParse.h): watch is asked at the tag
    // where the second part would begin, and when it takes over the parse stops there.
    void SetSplitWatch(IXmlSplitWatch* watch) { m_watch = watch; }
    // The second part: the guard counts inputBefore bytes as read before the first,
    // and not the first `uncounted` bytes fed (the prolog and the open elements'
    // tags), and keeps its room; SecondPartFacts() tells the rest after Run.
    void SetSecondPart(uint64_t inputBefore, uint64_t uncounted);
    // The input fed from byte `fed` on is the file's from byte `offset` on (a part of a
    // split file, fed its prolog and bare tags first): a split watch is told the
    // file's offsets.
    void SetFileOffset(uint64_t fed, uint64_t offset)
    {
        m_fedLead = fed;
        m_fileLead = offset;
    }
    const XmlSecondPartFacts& SecondPartFacts() const { return m_secondPart; }
    // The longest text, and the most bytes of one start tag's attributes, that the
    // parse delivers (xml_limits::kMaxBlock; tests lower it).
    void SetBlockLimit(uint64_t bytes) { m_maxBlock = bytes; }

private:
    static CXmlParseSession* Of(void* ctx);
    static const xmlSAXHandler& SaxHandler();

    // SAX callbacks; ctx is the parser context (the document's, or the one libxml2
    // makes for an entity's replacement text), whose _private is the session.
    static void OnInternalSubset(void* ctx, const xmlChar* name, const xmlChar* externalId,
                                 const xmlChar* systemId) noexcept;
    static void OnExternalSubset(void* ctx, const xmlChar* name, const xmlChar* externalId,
                                 const xmlChar* systemId) noexcept;
    static void OnStartElement(void* ctx, const xmlChar* name, const xmlChar** attributes) noexcept;
    static void OnEndElement(void* ctx, const xmlChar* name) noexcept;
    static void OnCharacters(void* ctx, const xmlChar* ch, int len) noexcept;
    static void OnCdataBlock(void* ctx, const xmlChar* ch, int len) noexcept;
    static void OnComment(void* ctx, const xmlChar* value) noexcept;
    static void OnProcessingInstruction(void* ctx, const xmlChar* target, const xmlChar* data) noexcept;
    static void OnReference(void* ctx, const xmlChar* name) noexcept;
    static xmlEntityPtr OnGetEntity(void* ctx, const xmlChar* name) noexcept;
    static xmlEntityPtr OnGetParameterEntity(void* ctx, const xmlChar* name) noexcept;
    static void OnEntityDecl(void* ctx, const xmlChar* name, int type, const xmlChar* publicId, const xmlChar* systemId,
                             xmlChar* content) noexcept;
    static void OnNotationDecl(void* ctx, const xmlChar* name, const xmlChar* publicId,
                               const xmlChar* systemId) noexcept;
    static void OnAttributeDecl(void* ctx, const xmlChar* element, const xmlChar* name, int type, int def,
                                const xmlChar* defaultValue, xmlEnumerationPtr tree) noexcept;
    static void OnError(void* session, xmlErrorPtr error) noexcept;

    // What the callbacks share.
    void DocumentType();
    void MarkProlog(xmlParserCtxtPtr ctxt);
    bool CountText(xmlParserCtxtPtr ctxt, size_t len);
    bool CountMarkup(xmlParserCtxtPtr ctxt, size_t len);
    void StartElement(xmlParserCtxtPtr ctxt, std::string_view name, size_t valueBytes, size_t nameBytes);
    bool HandOver(xmlParserCtxtPtr ctxt);
    void AddInput(uint64_t bytes);
    void EndElement();
    void Caught(xmlParserCtxtPtr ctxt, bool stop) noexcept;
    void NormaliseTokenValues(std::string_view element);

    bool RefuseFalseSubset();
    void Feed(const char* data, size_t size);
    void FeedNow(const char* data, size_t size);
    void CompleteErrorWithInputAfter(IXmlBlockSource& source);
    bool Live(xmlParserCtxtPtr ctxt);
    void Stop(xmlParserCtxtPtr ctxt);
    bool CountAttributes(const char* data, size_t size);
    bool FeedThroughWindow(const char* data, size_t size);
    void FailTooManyAttributes();
    void FailBlockTooLong(bool text);
    void FailTooDeep();
    void FailAmplification();
    void FailNotUtf8(xmlParserCtxtPtr ctxt, const char* piece, size_t bad);
    void Fail(XmlStatus status, std::string found, std::string expected, int line = -1);
    static void MarkFailed(xmlParserCtxtPtr ctxt);
    void TakeLibXmlError(const xmlError& error, bool withoutContext);
    XmlErrorFacts ErrorFacts(const xmlError& error) const;
    int CurrentLine() const;
    std::string OpenEndTag() const;

    IXmlContentHandler& m_handler;
    xmlParserCtxtPtr m_ctxt = nullptr; // the document's context
    IXmlSplitWatch* m_watch = nullptr; // asked at the first start tag past its SplitAt()
    uint64_t m_uncounted = 0;          // bytes still to feed that the guard does not count
    uint64_t m_fedLead = 0;            // SetFileOffset
    uint64_t m_fileLead = 0;
    XmlSecondPartFacts m_secondPart;
    uint64_t m_maxBlock = xml_limits::kMaxBlock;
    uint64_t m_textRun = 0; // bytes of text since the last tag
    bool m_failed = false;
    bool m_terminated = false;    // the last block has been fed
    bool m_rootClosed = false;    // the document element has ended
    bool m_doctypeSubset = false; // the document type declaration has an internal subset
    int m_doctypeLine = 0;        // where the document type declaration's name and ids end
    XmlParseResult m_result;
    std::exception_ptr m_exception;

    // The first libxml2 error, kept to describe it again with more input.
    XmlErrorFacts m_facts;
    bool m_extendFound = false;  // the found text reached the end of the input fed so far
    bool m_lineFromScan = false; // an encoding error: its line comes from the scan's decoding
    std::string_view m_unfed;    // the part of the last block that was never fed

    CXmlAmplificationGuard m_guard;
    CXmlAttributeScan m_attributeScan;
    bool m_scanning = false; // decoding for the count: its encoding errors are libxml2's to report
    // Input that libxml2 reads undecoded is not scanned as a whole, but fed through
    // the window guard.
    bool m_windowGuard = false;
    CXmlAttributeWindow m_attributeWindow;

    // Where the last CDATA piece of the document's input ended (a piece that starts
    // there continues its section), and whether it ended in CR.
    uint64_t m_cdataEnd = UINT64_MAX;
    bool m_cdataAfterCr = false;
    std::string m_cdataText; // scratch for a piece whose line ends are normalised

    CXmlPrologCopy m_prolog;       // the input before the document element, for its DOCTYPE
    CXmlDoctypeHold m_doctypeHold; // the DOCTYPE is fed in one piece

    // Names of the open elements, back to back; m_nameStarts holds where each begins.
    std::string m_names;
    std::vector<size_t> m_nameStarts;
    // The attribute list of one start tag.
    std::vector<XmlAttribute> m_attributes;
    // Attributes that the internal subset declares with a type other than CDATA, whose
    // values XML asks to be trimmed and their runs of blanks collapsed: by element,
    // the attribute names (true: such a type; false: CDATA, declared first).
    std::map<std::string, std::map<std::string, bool, std::less<>>, std::less<>> m_declaredTypes;
    std::string m_normalised; // scratch for those values
};
