#pragma once
// While one lives on a thread, the files libxml2 loads on that thread (a schema,
// its includes and imports, a DTD and its external parts) are opened only when they
// are local; a location that is not (http:, any other scheme, a file: URL naming
// another host) is refused and remembered, so that nothing is ever fetched from the
// network. Every other load, on other threads or outside a scope, is refused, as the
// document parser's own loader does: a document never has a file opened for it.

#include <string>
#include <vector>

class CLocalFilesScope {
public:
    CLocalFilesScope();
    ~CLocalFilesScope();
    CLocalFilesScope(const CLocalFilesScope&) = delete;
    CLocalFilesScope& operator=(const CLocalFilesScope&) = delete;

    // The locations refused inside this scope, in order.
    const std::vector<std::string>& Refused() const { return m_refused; }
    // The locations opened (or tried) inside this scope, in order.
    const std::vector<std::string>& Opened() const { return m_opened; }

private:
    friend struct CLocalFilesLoader;
    CLocalFilesScope* m_previous;
    std::vector<std::string> m_refused;
    std::vector<std::string> m_opened;
};
