#pragma once
// Small owners for the libxml2 objects of a validation, so that every path out of
// it (a finished run, a cancel, a throw) frees them.

#include <libxml/tree.h>

#include <libxml/dict.h>
#include <libxml/relaxng.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlschemas.h>

#include <memory>

namespace libxml {

template <class T, void (*Free)(T*)> struct FreeWith {
    void operator()(T* p) const
    {
        if (p)
            Free(p);
    }
};

using SchemaParserCtxtPtr =
    std::unique_ptr<xmlSchemaParserCtxt, FreeWith<xmlSchemaParserCtxt, xmlSchemaFreeParserCtxt>>;
using SchemaPtr = std::unique_ptr<xmlSchema, FreeWith<xmlSchema, xmlSchemaFree>>;
using SchemaValidCtxtPtr = std::unique_ptr<xmlSchemaValidCtxt, FreeWith<xmlSchemaValidCtxt, xmlSchemaFreeValidCtxt>>;
using RelaxNGParserCtxtPtr =
    std::unique_ptr<xmlRelaxNGParserCtxt, FreeWith<xmlRelaxNGParserCtxt, xmlRelaxNGFreeParserCtxt>>;
using RelaxNGPtr = std::unique_ptr<xmlRelaxNG, FreeWith<xmlRelaxNG, xmlRelaxNGFree>>;
using TextReaderPtr = std::unique_ptr<xmlTextReader, FreeWith<xmlTextReader, xmlFreeTextReader>>;
using DictPtr = std::unique_ptr<xmlDict, FreeWith<xmlDict, xmlDictFree>>;
using DtdPtr = std::unique_ptr<xmlDtd, FreeWith<xmlDtd, xmlFreeDtd>>;

// A schema validator's SAX plug: unplugging ends the validation (the checks made at
// the end of the document run then).
struct SchemaSAXUnplug {
    void operator()(xmlSchemaSAXPlugStruct* plug) const
    {
        if (plug)
            xmlSchemaSAXUnplug(plug);
    }
};
using SchemaSAXPlugPtr = std::unique_ptr<xmlSchemaSAXPlugStruct, SchemaSAXUnplug>;

} // namespace libxml
