#pragma once
// Small owners for libxml2 objects, so every path out of the parser frees them, and
// a look at a parser context's input that never reads a stale pointer.

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstddef>
#include <memory>
#include <string_view>

namespace libxml {

// libxml2's text (UTF-8, null-terminated) as a view; empty for null.
inline std::string_view View(const xmlChar* s)
{
    return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

// A parser context together with the document that holds the internal subset's
// entities (the only thing our SAX handler lets libxml2 build).
struct ParserCtxtDeleter {
    void operator()(xmlParserCtxt* ctxt) const
    {
        if (ctxt->myDoc) {
            xmlFreeDoc(ctxt->myDoc);
            ctxt->myDoc = nullptr;
        }
        xmlFreeParserCtxt(ctxt);
    }
};
using ParserCtxtPtr = std::unique_ptr<xmlParserCtxt, ParserCtxtDeleter>;

// A buffer of libxml2's (xmlBufferCreate).
struct BufferDeleter {
    void operator()(xmlBuffer* buffer) const { xmlBufferFree(buffer); }
};
using BufferPtr = std::unique_ptr<xmlBuffer, BufferDeleter>;

// An encoding handler from xmlFindCharEncodingHandler (closing a built-in one is a no-op).
struct EncodingHandlerDeleter {
    void operator()(xmlCharEncodingHandler* handler) const { xmlCharEncCloseFunc(handler); }
};
using EncodingHandlerPtr = std::unique_ptr<xmlCharEncodingHandler, EncodingHandlerDeleter>;

// Installs a structured error handler for this thread (libxml2 keeps it per thread)
// for the life of a scope, and puts the previous one back.
class StructuredErrorScope {
public:
    StructuredErrorScope(xmlStructuredErrorFunc handler, void* context)
        : m_previous(xmlStructuredError), m_previousContext(xmlStructuredErrorContext)
    {
        xmlSetStructuredErrorFunc(context, handler);
    }
    ~StructuredErrorScope() { xmlSetStructuredErrorFunc(m_previousContext, m_previous); }
    StructuredErrorScope(const StructuredErrorScope&) = delete;
    StructuredErrorScope& operator=(const StructuredErrorScope&) = delete;

private:
    xmlStructuredErrorFunc m_previous;
    void* m_previousContext;
};

// The input of ctxt from its position on, when it is safe to read: its pointers must
// lie in the buffer that holds it now (while libxml2 grows or converts a buffer they
// can point into freed memory). known is false when they do not.
inline std::string_view SafeInputLeft(xmlParserCtxtPtr ctxt, bool& known)
{
    known = true;
    if (!ctxt || !ctxt->input)
        return {};
    const xmlParserInput* in = ctxt->input;
    if (!in->cur || !in->end || !in->base)
        return {};
    if (in->buf && in->buf->buffer) {
        const xmlChar* content = xmlBufContent(in->buf->buffer);
        const size_t use = xmlBufUse(in->buf->buffer);
        if (!content || in->base != content || in->end > content + use || in->cur < in->base || in->cur > in->end) {
            known = false;
            return {};
        }
    }
    if (in->cur >= in->end)
        return {};
    return {reinterpret_cast<const char*>(in->cur), static_cast<size_t>(in->end - in->cur)};
}

} // namespace libxml
