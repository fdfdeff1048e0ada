#include "xml/XmlParseSession.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parserInternals.h>

#include <string>
#include <string_view>

#include "xml/XmlLimits.h"

using namespace xml_limits;
using libxml::View;

// ---------------------------------------------------------------------------
// Entities and the declarations of the internal subset: what libxml2 asks of the
// session while it reads them. Each callback catches everything, as the others do.

void CXmlParseSession::OnReference(void* ctx, const xmlChar* name) noexcept
{
    // With entities substituted, libxml2 reports a reference only when it could not
    // resolve it (an entity that a DTD outside the file would have to declare). The
    // parser is stopped at the next content callback, not here inside the reference.
    auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    CXmlParseSession* s = Of(ctx);
    if (!s || s->m_failed || !name)
        return;
    try {
        s->Fail(XmlStatus::EntityError, "&" + std::string(View(name)) + ";", "an entity declared in the document");
    } catch (...) {
        s->Caught(ctxt, false);
    }
}

xmlEntityPtr CXmlParseSession::OnGetEntity(void* ctx, const xmlChar* name) noexcept
{
    auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (ctxt->inSubset == 0) {
        if (xmlEntityPtr predefined = xmlGetPredefinedEntity(name))
            return predefined;
    }
    CXmlParseSession* s = Of(ctx);
    if (!s)
        return nullptr;
    // Once the parse has failed no entity is expanded any more (libxml2 may go on to
    // the end of the block without callbacks; this keeps that cheap). The parser is
    // not stopped here: this runs in the middle of libxml2's reference parsing.
    // (Marking the context failed also keeps libxml2 from its own fallback lookup,
    // which would load an external entity or expand regardless.)
    if (s->m_failed) {
        MarkFailed(ctxt);
        return nullptr;
    }
    try {
        xmlEntityPtr entity = ctxt->myDoc ? xmlGetDocEntity(ctxt->myDoc, name) : nullptr;
        if (!entity)
            return nullptr;
        if (entity->etype == XML_EXTERNAL_GENERAL_PARSED_ENTITY) {
            // Its text lives in another file, which is never read.
            s->Fail(XmlStatus::EntityError, "&" + std::string(View(name)) + ";",
                    "an internal entity (external entities are not read)");
            MarkFailed(ctxt);
            return nullptr;
        }
        // Attribute values are expanded inside libxml2 before any callback sees them
        // (a thousand attributes of 5 MB each would take 5 GB), so the replacement
        // text is counted as it is looked up.
        if (entity->etype == XML_INTERNAL_GENERAL_ENTITY && entity->length > 0 &&
            !s->m_guard.AddEntityText(static_cast<size_t>(entity->length))) {
            s->FailAmplification();
            MarkFailed(ctxt);
            return nullptr;
        }
        return entity;
    } catch (...) {
        s->Caught(ctxt, false);
        return nullptr;
    }
}

xmlEntityPtr CXmlParseSession::OnGetParameterEntity(void* ctx, const xmlChar* name) noexcept
{
    auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    CXmlParseSession* s = Of(ctx);
    if (!s)
        return nullptr;
    if (s->m_failed) {
        MarkFailed(ctxt);
        return nullptr;
    }
    try {
        xmlEntityPtr entity = xmlSAX2GetParameterEntity(ctx, name);
        if (entity && entity->etype == XML_EXTERNAL_PARAMETER_ENTITY) {
            // Declarations in another file are never read: referring to them is an
            // error, rather than silently loading a document without them.
            s->Fail(XmlStatus::EntityError, "%" + std::string(View(name)) + ";",
                    "an internal parameter entity (external entities are not read)");
            MarkFailed(ctxt);
            return nullptr;
        }
        return entity;
    } catch (...) {
        s->Caught(ctxt, false);
        return nullptr;
    }
}

void CXmlParseSession::OnEntityDecl(void* ctx, const xmlChar* name, int type, const xmlChar* publicId,
                                    const xmlChar* systemId, xmlChar* content) noexcept
{
    auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    CXmlParseSession* s = Of(ctx);
    if (!s || s->m_failed)
        return;
    try {
        if (s->RefuseFalseSubset())
            return;
        // An entity's replacement text is parsed at each reference, out of sight of
        // the scan of the input, so a start tag inside it is counted here.
        if (content) {
            CXmlAttributeCounter counter;
            const std::string_view text = View(content);
            if (!counter.Scan(text.data(), text.size())) {
                s->FailTooManyAttributes();
                return;
            }
        }
        xmlSAX2EntityDecl(ctx, name, type, publicId, systemId, content);
    } catch (...) {
        s->Caught(ctxt, false);
    }
}

void CXmlParseSession::OnNotationDecl(void* ctx, const xmlChar* name, const xmlChar* publicId,
                                      const xmlChar* systemId) noexcept
{
    // A notation needs a system or a public identifier (libxml2 leaves the check to
    // the tree builder's callback, which is not used here).
    auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    CXmlParseSession* s = Of(ctx);
    if (!s || s->m_failed || publicId || systemId)
        return;
    try {
        s->Fail(XmlStatus::SyntaxError, "notation \"" + std::string(View(name)) + "\" without an identifier",
                "a SYSTEM or PUBLIC identifier");
    } catch (...) {
        s->Caught(ctxt, false);
    }
}

void CXmlParseSession::OnAttributeDecl(void* ctx, const xmlChar* element, const xmlChar* name, int type, int,
                                       const xmlChar*, xmlEnumerationPtr tree) noexcept
{
    xmlFreeEnumeration(tree); // ours to free
    CXmlParseSession* s = Of(ctx);
    if (!s || s->m_failed || !element || !name)
        return;
    try {
        if (s->RefuseFalseSubset())
            return;
        // The first declaration of an attribute is the binding one.
        s->m_declaredTypes[std::string(View(element))].emplace(View(name), type != XML_ATTRIBUTE_CDATA);
    } catch (...) {
        s->Caught(static_cast<xmlParserCtxtPtr>(ctx), false);
    }
}
