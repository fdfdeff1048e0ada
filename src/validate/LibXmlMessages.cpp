/*
 * Turns libxml2 error records into readable text; OnError, given the collector as its context,
 * formats each one and passes it to Add, which counts the errors.
 */
#include "validate/LibXmlMessages.h"

#include <libxml/xmlerror.h>

#include <new>

#include "base/TextServices.h"
#include "model/StringTable.h"
#include "validate/SchemaChoice.h"

std::string_view MessageOf(const xmlError* error)
{
    if (!error || !error->message)
        return {};
    std::string_view message = error->message;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.remove_suffix(1);
    // The view points into the error's own message, so it must be copied before that error is
    // reset or freed.
    return message;
}

bool IsWarning(const xmlError* error)
{
    return error && error->level == XML_ERR_WARNING;
}

std::string MessageWithPlace(const xmlError* error)
{
    const std::string_view message = MessageOf(error);
    // A line of 0 or less counts as no place, even when a file is named.
    if (!error || !error->file || !*error->file || error->line <= 0)
        return std::string(message);
    // A file: URL is shown as the path it names.
    std::string file = error->file;
    if (file.compare(0, 5, "file:") == 0) {
        // A URL that yields no local path is shown unchanged.
        if (std::string path = LocalPathOf(file, "/"); !path.empty())
            file = std::move(path);
    }
    return text::Format(str::kSchemaMessageAt, {file, error->line, message});
}

void CSchemaMessages::OnError(void* context, xmlError* error)
{
    auto* self = static_cast<CSchemaMessages*>(context);
    if (!self || !error)
        return;
    try {
        self->Add(MessageWithPlace(error), IsWarning(error));
    } catch (const std::bad_alloc&) {
        ++self->m_errors; // nothing may unwind through libxml2; the schema counts as broken
    }
}

void CSchemaMessages::Add(std::string text, bool warning)
{
    if (!warning)
        ++m_errors;
    // Warnings are kept here too, so there can be lines while HasErrors is false.
    m_lines.push_back(std::move(text));
}
