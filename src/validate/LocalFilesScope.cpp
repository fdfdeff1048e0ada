#include "validate/LocalFilesScope.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <mutex>
#include <new>

#include "validate/SchemaChoice.h"

namespace {
thread_local CLocalFilesScope* t_scope = nullptr;

// The loader is libxml2's one for the whole process: installed while any scope
// lives, the one it replaced put back after the last.
std::mutex g_mutex;
int g_scopes = 0;
xmlExternalEntityLoader g_replaced = nullptr;
} // namespace

struct CLocalFilesLoader {
    static xmlParserInputPtr Load(const char* url, const char* /*id*/, xmlParserCtxtPtr ctxt)
    {
        CLocalFilesScope* scope = t_scope;
        if (!scope || !url)
            return nullptr;
        try {
            if (!IsLocalLocation(url)) {
                scope->m_refused.emplace_back(url);
                return nullptr;
            }
            scope->m_opened.emplace_back(url);
        } catch (const std::bad_alloc&) {
            return nullptr; // nothing may unwind through libxml2
        }
        // libxml2 opens a path or a file: URL (file:///p, file://localhost/p) itself.
        return xmlNewInputFromFile(ctxt, url);
    }
};

CLocalFilesScope::CLocalFilesScope() : m_previous(t_scope)
{
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        if (g_scopes++ == 0) {
            g_replaced = xmlGetExternalEntityLoader();
            xmlSetExternalEntityLoader(CLocalFilesLoader::Load);
        }
    }
    t_scope = this;
}

CLocalFilesScope::~CLocalFilesScope()
{
    t_scope = m_previous;
    const std::lock_guard<std::mutex> lock(g_mutex);
    // Put back only what was replaced, and only when no one has installed another since.
    if (--g_scopes == 0 && xmlGetExternalEntityLoader() == CLocalFilesLoader::Load)
        xmlSetExternalEntityLoader(g_replaced);
}
