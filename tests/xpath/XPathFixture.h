#pragma once
// Documents for the XPath tests: loaded as the editor loads them (from a file,
// through CXMLEditorDoc), once per text, with the engine's view and the prefix
// table the document's own declarations give.

#include <memory>
#include <string>
#include <string_view>

#include "model/XMLEditorDoc.h"
#include "model/XPathRecords.h"
#include "store/TreeStore.h"
#include "xpath/XPathExpression.h"
#include "xpath/XPathPrefixTable.h"

struct CXPathFixture {
    CTreeStore tree;
    CXMLEditorDoc doc{tree};
    CXPathRecords records{tree};
    CXPathPrefixTable prefixes;

    // Loads the text (kept for the test program's life, shared by equal texts).
    static CXPathFixture& Of(std::string_view xml);
    // The result as text: a node-set as {path, path, ...} with canonical paths, any
    // other value as its string; an error as "error: " and its message.
    std::string Run(std::string_view expression);
    // The same over any document.
    static std::string Render(const CXPathDocument& doc, const CXPathPrefixTable& prefixes,
                              std::string_view expression);
};
