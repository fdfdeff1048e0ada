#pragma once
// The engine's entry point: an expression compiled once against a prefix table,
// evaluated against the document as often as wanted (from any one thread at a time
// per evaluation; the compiled form is only read).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "xpath/XPathError.h"
#include "xpath/XPathEvaluator.h"
#include "xpath/XPathNode.h"
#include "xpath/XPathPrefixTable.h"
#include "xpath/XPathSyntax.h"
#include "xpath/XPathValue.h"

class CXPathDocument;

// An evaluation's outcome: a value, or the error that stopped it (Cancelled).
struct XPathResult {
    XPathValue value;
    XPathError error;
    explicit operator bool() const { return !error; }
    // The value's XPath string value (of a node-set: its first node's).
    std::string text;
};

class CXPathExpression {
public:
    CXPathExpression() = default;
    // Compiles text against the prefixes; on error, error says where and what, and
    // the expression is empty. An unknown function or prefix is an error here.
    static CXPathExpression Compile(std::string_view text, const CXPathPrefixTable& prefixes, XPathError& error);

    bool IsValid() const { return m_pRoot != nullptr; }
    XPathType Type() const { return m_pRoot ? m_pRoot->type : XPathType::String; }
    const std::string& Text() const { return m_text; }

    // Evaluates against the document with the root node as context. control's flag
    // stops it (the result's error is then Cancelled); its progress hears the nodes
    // visited. A node-set comes out in document order, without duplicates.
    XPathResult Evaluate(const CXPathDocument& doc, const XPathControl& control = {}) const;

private:
    std::shared_ptr<const XPathExpr> m_pRoot;
    std::string m_text;
};
