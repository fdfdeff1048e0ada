#pragma once
// What went wrong with an expression, as facts: the texts the user sees are made
// from them above this layer (the string table), so the engine holds none.

#include <cstddef>
#include <string>

enum class XPathErrorCode {
    None,
    Syntax, // found something else than expected
    UnterminatedLiteral,
    UnknownAxis,     // name: the axis
    UnknownFunction, // name: the function
    ArgumentCount,   // name: the function; minArgs, maxArgs (-1: no upper bound)
    NotANodeSet,     // an operand that must be a node-set is not one
    UnknownPrefix,   // name: the prefix
    Variable,        // name: the variable (no variables can be bound)
    TooDeep,         // nested more than kMaxNesting levels
    Cancelled,       // the evaluation was stopped
};

// What the parser expected where it found something else.
enum class XPathExpected {
    Expression,
    Step,     // a location step after '/' or '//'
    NodeTest, // after an axis
    CloseParen,
    CloseBracket,
    Literal,  // processing-instruction('target')
    Operator, // input past the end of a complete expression
    ArgumentSeparator,
};

struct XPathError {
    XPathErrorCode code = XPathErrorCode::None;
    size_t position = 0; // 1-based, in characters of the expression
    std::string found;   // the text found there; empty at the end of the expression
    XPathExpected expected = XPathExpected::Expression;
    std::string name;
    int minArgs = 0;
    int maxArgs = 0;
    explicit operator bool() const { return code != XPathErrorCode::None; }
};
