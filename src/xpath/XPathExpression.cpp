/*
 * Turns XPath text into a parsed tree and runs that tree against a document. Compile moves the
 * parser's tree behind a shared pointer to const, so copies of an expression share one tree.
 * Evaluate builds a fresh evaluator for each call, starts at the root node and sorts an unordered
 * node-set before returning it.
 */
#include "xpath/XPathExpression.h"

#include "xpath/XPathDocument.h"
#include "xpath/XPathOrder.h"
#include "xpath/XPathParser.h"

CXPathExpression CXPathExpression::Compile(std::string_view text, const CXPathPrefixTable& prefixes, XPathError& error)
{
    CXPathExpression e;
    CXPathParser parser(text, prefixes);
    XPathExprPtr root = parser.Parse(error);
    if (!root)
        return e;
    e.m_pRoot = std::shared_ptr<const XPathExpr>(std::move(root));
    e.m_text = std::string(text);
    return e;
}

XPathResult CXPathExpression::Evaluate(const CXPathDocument& doc, const XPathControl& control) const
{
    XPathResult result;
    // An expression never compiled, or whose parse failed, has no tree to run.
    if (!m_pRoot) {
        result.error.code = XPathErrorCode::Syntax;
        return result;
    }
    CXPathEvaluator evaluator(doc, control);
    try {
        result.value = evaluator.Evaluate(*m_pRoot, doc.NodeAt(0));
        if (result.value.type == XPathType::NodeSet && !result.value.nodes.ordered) {
            xpath::SortDocumentOrder(doc, result.value.nodes.nodes);
            result.value.nodes.ordered = true;
        }
        if (result.value.type != XPathType::NodeSet)
            result.text = evaluator.ToString(result.value);
    } catch (const XPathCancelled&) {
        result.value = XPathValue();
        result.error.code = XPathErrorCode::Cancelled;
    }
    return result;
}
