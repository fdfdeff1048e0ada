#pragma once
// libxml2's error reports as the texts the user reads: the message without its
// line end, and a schema's messages with their file and line.

#include <string>
#include <string_view>
#include <vector>

struct _xmlError;

// The message of an error, without the line end libxml2 gives it.
std::string_view MessageOf(const _xmlError* error);
bool IsWarning(const _xmlError* error);
// "file:line: message" where the error has a place, else the message alone.
std::string MessageWithPlace(const _xmlError* error);

// Collects the messages of a schema's parse: "file:line: message" where they have a
// place. A structured error handler for libxml2 (context: the collector).
class CSchemaMessages {
public:
    static void OnError(void* context, _xmlError* error);
    void Add(std::string text, bool warning);

    const std::vector<std::string>& Lines() const { return m_lines; }
    bool HasErrors() const { return m_errors > 0; }

private:
    std::vector<std::string> m_lines;
    int m_errors = 0;
};
