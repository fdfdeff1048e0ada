#pragma once
// The compiled form of an expression: a tree of operations with their static types,
// prefixes already resolved to namespace URIs and functions to their ids.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class XPathAxis : uint8_t {
    Ancestor,
    AncestorOrSelf,
    Attribute,
    Child,
    Descendant,
    DescendantOrSelf,
    Following,
    FollowingSibling,
    Namespace,
    Parent,
    Preceding,
    PrecedingSibling,
    Self,
};

enum class XPathTest : uint8_t {
    Name,      // local name in the namespace uri (none when uri is empty)
    Namespace, // p:*, any name in the namespace uri
    Any,       // *
    Node,      // node()
    Text,
    Comment,
    Pi, // processing-instruction(), with a target when hasTarget
};

enum class XPathType : uint8_t { NodeSet, Boolean, Number, String };

enum class XPathOp : uint8_t {
    Or,
    And,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    Arith, // args[0] op[0] args[1] op[1] args[2] ..., left to right
    Negate,
    Union,
    Number,
    Literal,
    Function,
    Path,
};

enum class XPathFunc : uint8_t {
    Last,
    Position,
    Count,
    Id,
    LocalName,
    NamespaceUri,
    Name,
    String,
    Concat,
    StartsWith,
    Contains,
    SubstringBefore,
    SubstringAfter,
    Substring,
    StringLength,
    NormalizeSpace,
    Translate,
    Boolean,
    Not,
    True,
    False,
    Lang,
    NumberOf,
    Sum,
    Floor,
    Ceiling,
    Round,
};

struct XPathExpr;
using XPathExprPtr = std::unique_ptr<XPathExpr>;

// A predicate and whether it depends on the proximity position (a number, or a
// call of position() or last() in its own context).
struct XPathPredicate {
    XPathExprPtr expr;
    bool positional = false;
};

struct XPathStep {
    XPathAxis axis = XPathAxis::Child;
    XPathTest test = XPathTest::Node;
    bool hasTarget = false;
    std::string local; // Name: the local name; Pi: the target
    std::string uri;   // Name, Namespace: the namespace URI ("" for none)
    std::string qname; // Name without a namespace: the name as an item's label has it
    std::vector<XPathPredicate> predicates;
};

struct XPathExpr {
    XPathOp op = XPathOp::Number;
    XPathType type = XPathType::Number;
    size_t position = 0; // where it starts in the expression, 1-based characters
    std::vector<XPathExprPtr> args;
    std::vector<char> arith; // Arith: '+', '-', '*', '/' (div), '%' (mod)
    double number = 0;
    std::string literal;
    XPathFunc func = XPathFunc::Last;
    bool usesPosition = false; // calls position() or last() in its own context

    // Path: where it starts (the root, the context node, or args[0] filtered by
    // filterPredicates), then its steps.
    enum class Start : uint8_t { Root, Context, Filter };
    Start start = Start::Context;
    std::vector<XPathPredicate> filterPredicates;
    std::vector<XPathStep> steps;
};
