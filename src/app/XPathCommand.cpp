/*
 * Evaluates XPath expressions over one loaded document and prints the results in the order given.
 * The bindings fill a prefix table, then come a first compile, the load, and a second compile with
 * the document's own declarations added, before evaluation writes to a buffered standard output.
 * The order matters: the first compile catches mistakes early, and only the second yields
 * expressions fit to evaluate.
 */
#include "app/XPathCommand.h"

#include <memory>

#include "base/TextServices.h"
#include "files/FileSink.h"
#include "model/StringTable.h"
#include "model/XMLEditorDoc.h"
#include "model/XPathErrorText.h"
#include "model/XPathRecords.h"
#include "services/Prompt.h"
#include "store/TreeStore.h"
#include "xpath/XPathExpression.h"
#include "xpath/XPathPaths.h"

namespace {

struct CLoadedDocument {
    // Must stay ahead of doc, which is constructed from it and so is destroyed before it.
    CTreeStore tree;
    CXMLEditorDoc doc{tree};
};

void ShowError(const std::string& text)
{
    Prompt().MessageBox(text, MsgButtons::Ok, MsgIcon::Error);
}

bool ReadBindings(const std::vector<std::string>& namespaces, CXPathPrefixTable& table)
{
    for (const std::string& binding : namespaces) {
        const size_t eq = binding.find('=');
        // The first = splits the binding, so p=urn:a=b binds p to urn:a=b. With no = the prefix is
        // cut to empty.
        const std::string_view prefix = std::string_view(binding).substr(0, eq == std::string::npos ? 0 : eq);
        // Refused are p (no =), =urn:a (no prefix), a:b=urn:c (a colon in the prefix) and p= (no
        // URI).
        if (eq == std::string::npos || prefix.empty() || prefix.find(':') != std::string_view::npos ||
            eq + 1 == binding.size()) {
            ShowError(text::Format(str::kCliBadNamespace, {binding}));
            return false;
        }
        table.Bind(prefix, std::string_view(binding).substr(eq + 1));
    }
    return true;
}

// Compiles every expression; false (the error shown) at the first that fails.
bool CompileAll(const std::vector<std::string>& expressions, const CXPathPrefixTable& table,
                std::vector<CXPathExpression>& out, bool prefixesKnown)
{
    // The same vector is filled twice, so the first pass's results have to go.
    out.clear();
    for (const std::string& text : expressions) {
        XPathError error;
        out.push_back(CXPathExpression::Compile(text, table, error));
        // With prefixesKnown false an unknown prefix passes, and the entry pushed for it only
        // holds the place until the second pass; other errors stop at once.
        if (error && (prefixesKnown || error.code != XPathErrorCode::UnknownPrefix)) {
            ShowError(DescribeXPathError(error));
            return false;
        }
    }
    return true;
}

} // namespace

int RunXPathCommand(const std::vector<std::string>& expressions, const std::vector<std::string>& namespaces,
                    const std::string& file)
{
    CXPathPrefixTable table;
    if (!ReadBindings(namespaces, table))
        return 2;
    // A mistake in an expression is said before a large file is read; only its
    // prefixes wait for the document's declarations.
    std::vector<CXPathExpression> compiled;
    if (!CompileAll(expressions, table, compiled, false))
        return 2;

    // Kept until the process ends, as the format command keeps its document: the
    // system takes the memory back at once.
    static std::unique_ptr<CLoadedDocument>* s_kept = new std::unique_ptr<CLoadedDocument>;
    s_kept->reset();
    *s_kept = std::make_unique<CLoadedDocument>();
    CLoadedDocument& loaded = **s_kept;
    if (!loaded.doc.LoadXMLFile(file))
        return 1;

    CXPathRecords records(loaded.tree);
    CXPathDocument& doc = records.Doc();
    // The declarations must be in the table before the second compile, which treats a prefix that
    // is still unknown as an error.
    doc.LearnDeclarations();
    table.AddDeclarations(doc.Declarations());
    if (!CompileAll(expressions, table, compiled, true))
        return 2;

    CStdoutSink stdoutSink;
    CBufferedSink out(stdoutSink);
    CXPathPaths paths(doc, table);
    std::string line;
    std::string scratch;
    for (const CXPathExpression& e : compiled) {
        const XPathResult result = e.Evaluate(doc);
        if (!result) {
            ShowError(DescribeXPathError(result.error));
            return 2;
        }
        // A value that is not a node-set has no nodes to list, so its text makes one line.
        if (result.value.type != XPathType::NodeSet) {
            line = result.text;
            line += '\n';
            out.Write(line.data(), line.size());
            continue;
        }
        for (const XPathNode& node : result.value.nodes.nodes) {
            line.clear();
            paths.AppendCanonical(node, line);
            line += '\t';
            text::AppendEscaped(line, doc.StringValue(node, scratch));
            line += '\n';
            out.Write(line.data(), line.size());
        }
    }
    if (!out.Flush() || !stdoutSink.Flush()) {
        ShowError(text::Format(str::kCliCannotWriteOutput, {stdoutSink.ErrorString()}));
        return 1;
    }
    return 0;
}
