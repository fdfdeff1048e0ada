/*
 * Loads each XML text once, evaluates expressions over it and writes the results as strings the
 * tests can compare. Of goes through a temporary file and builds the prefix table; Run hands the
 * fixture's document and table to Render, which compiles, evaluates and formats.
 */
#include "xpath/XPathFixture.h"

#include <map>

#include "model/XPathErrorText.h"
#include "support/TestSupport.h"
#include "xpath/XPathPaths.h"

CXPathFixture& CXPathFixture::Of(std::string_view xml)
{
    // The transparent comparison finds a string_view without building a string. Fixtures are held
    // by pointer, so returned references stay valid as the map grows.
    static std::map<std::string, std::unique_ptr<CXPathFixture>, std::less<>> s_loaded;
    const auto found = s_loaded.find(xml);
    if (found != s_loaded.end())
        return *found->second;
    auto f = std::make_unique<CXPathFixture>();
    CTempDir dir;
    const std::string path = dir.File("doc.xml");
    WriteFile(path, xml);
    f->doc.LoadXMLFile(path);
    f->records.Doc().LearnDeclarations();
    f->prefixes = CXPathPrefixTable::FromDocument(f->records.Doc());
    return *s_loaded.emplace(std::string(xml), std::move(f)).first->second;
}

std::string CXPathFixture::Run(std::string_view expression)
{
    return Render(records.Doc(), prefixes, expression);
}

std::string CXPathFixture::Render(const CXPathDocument& doc, const CXPathPrefixTable& prefixes,
                                  std::string_view expression)
{
    XPathError error;
    const CXPathExpression e = CXPathExpression::Compile(expression, prefixes, error);
    if (error)
        return "error: " + DescribeXPathError(error);
    const XPathResult r = e.Evaluate(doc);
    if (!r)
        return "error: " + DescribeXPathError(r.error);
    if (r.value.type != XPathType::NodeSet)
        return r.text;
    CXPathPaths paths(doc, prefixes);
    std::string s = "{";
    for (const XPathNode& n : r.value.nodes.nodes) {
        // A size above 1 means a path already follows the brace.
        if (s.size() > 1)
            s += ", ";
        paths.AppendCanonical(n, s);
    }
    return s + "}";
}
