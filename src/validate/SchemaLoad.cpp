#include "validate/SchemaLoad.h"

#include <libxml/parser.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "base/TextServices.h"
#include "model/StringTable.h"
#include "model/XMLEditorDoc.h"
#include "validate/LibXmlMessages.h"
#include "validate/LocalFilesScope.h"
#include "validate/SchemaChoice.h"
#include "xml/LibXml.h"

namespace {

// Every file of the choice can be opened (else the reason, once, in messages).
bool Readable(const SchemaChoice& choice, std::vector<std::string>& messages)
{
    if (choice.files.empty()) {
        messages.push_back(str::kSchemaNoneNamed);
        return false;
    }
    for (const SchemaDocument& file : choice.files) {
        const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
        int error = fd < 0 ? errno : 0;
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
            error = EISDIR;
        if (fd >= 0)
            ::close(fd);
        if (error) {
            messages.push_back(text::Format(str::kSchemaCannotRead, {file.path, std::strerror(error)}));
            return false;
        }
    }
    return true;
}

// What a parse left: the refused locations first (the reason the rest failed), then
// the schema's own messages; whether the schema can be used.
bool Settle(const SchemaChoice& choice, const CLocalFilesScope& files, const CSchemaMessages& parse, bool parsed,
            std::vector<std::string>& messages)
{
    for (const std::string& location : files.Refused())
        messages.push_back(text::Format(str::kSchemaNotLocal, {location}));
    const bool usable = parsed && files.Refused().empty() && !parse.HasErrors();
    if (!usable && files.Refused().empty())
        messages.push_back(text::Format(str::kSchemaHasErrors, {choice.SchemaFile()}));
    messages.insert(messages.end(), parse.Lines().begin(), parse.Lines().end());
    return usable;
}

// Several namespaces' schemas as one: a schema that imports each. Its own namespace
// is one of ours, so that it may import the schema of no namespace too.
std::string ImportingSchema(const SchemaChoice& choice)
{
    std::string text = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                       "targetNamespace=\"urn:x-veltrin:schema-set\">";
    for (const SchemaDocument& file : choice.files) {
        text += "<xs:import";
        if (!file.nameSpace.empty()) {
            std::string nameSpace = file.nameSpace;
            CXMLEditorDoc::EscapeEntities(nameSpace);
            text += " namespace=\"";
            text += nameSpace;
            text += '"';
        }
        text += " schemaLocation=\"";
        text += FileUrl(file.path);
        text += "\"/>";
    }
    text += "</xs:schema>";
    return text;
}

// The frame of every schema's reading: the files checked first, then parse() with
// the loader of local files and the messages collected, then what it left settled.
// parse gives an owner of what libxml2 read (null when it failed); a context that
// cannot be made throws std::bad_alloc.
template <class Parse>
auto ReadSchema(const SchemaChoice& choice, std::vector<std::string>& messages, Parse&& parse)
    -> decltype(parse(std::declval<CSchemaMessages&>()))
{
    if (!Readable(choice, messages))
        return nullptr;
    CSchemaMessages collected;
    CLocalFilesScope files;
    libxml::StructuredErrorScope errors(CSchemaMessages::OnError, &collected);
    auto schema = parse(collected);
    if (!Settle(choice, files, collected, schema != nullptr, messages))
        return nullptr;
    return schema;
}

template <class T> T* Made(T* made)
{
    if (!made)
        throw std::bad_alloc();
    return made;
}

} // namespace

libxml::SchemaPtr LoadXmlSchema(const SchemaChoice& choice, std::vector<std::string>& messages)
{
    return ReadSchema(choice, messages, [&](CSchemaMessages& collected) {
        libxml::SchemaParserCtxtPtr ctxt;
        std::string importing;
        if (choice.files.size() == 1) {
            ctxt.reset(Made(xmlSchemaNewParserCtxt(choice.files.front().path.c_str())));
        } else {
            importing = ImportingSchema(choice);
            ctxt.reset(Made(xmlSchemaNewMemParserCtxt(importing.data(), static_cast<int>(importing.size()))));
        }
        xmlSchemaSetParserStructuredErrors(ctxt.get(), CSchemaMessages::OnError, &collected);
        return libxml::SchemaPtr(xmlSchemaParse(ctxt.get()));
    });
}

libxml::RelaxNGPtr LoadRelaxNg(const SchemaChoice& choice, std::vector<std::string>& messages)
{
    return ReadSchema(choice, messages, [&](CSchemaMessages& collected) {
        libxml::RelaxNGParserCtxtPtr ctxt(Made(xmlRelaxNGNewParserCtxt(choice.SchemaFile().c_str())));
        xmlRelaxNGSetParserStructuredErrors(ctxt.get(), CSchemaMessages::OnError, &collected);
        return libxml::RelaxNGPtr(xmlRelaxNGParse(ctxt.get()));
    });
}

bool CheckDtd(const SchemaChoice& choice, std::vector<std::string>& messages)
{
    return ReadSchema(choice, messages, [&](CSchemaMessages&) {
               return libxml::DtdPtr(
                   xmlParseDTD(nullptr, reinterpret_cast<const xmlChar*>(choice.SchemaFile().c_str())));
           }) != nullptr;
}
