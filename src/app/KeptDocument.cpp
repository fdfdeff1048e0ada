/*
 * Builds a store and its document together and returns the document; the reference is valid until
 * the next call.
 */
#include "app/KeptDocument.h"

#include <memory>

#include "model/XMLEditorDoc.h"
#include "store/TreeStore.h"

namespace {
struct CLoadedDocument {
    CTreeStore tree;
    CXMLEditorDoc doc{tree};
};
} // namespace

CXMLEditorDoc& NewKeptDocument()
{
    static std::unique_ptr<CLoadedDocument>* s_kept = new std::unique_ptr<CLoadedDocument>;
    // The old document goes first, so two large ones are never held at once.
    s_kept->reset();
    *s_kept = std::make_unique<CLoadedDocument>();
    return (*s_kept)->doc;
}
