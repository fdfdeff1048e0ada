#pragma once
// Reads an expression into its compiled form: tokens, then recursive descent over
// the grammar. The recursion follows the expression's own nesting, which is
// limited (kMaxNesting), never the document's.

#include <string_view>
#include <vector>

#include "xpath/XPathError.h"
#include "xpath/XPathSyntax.h"

class CXPathPrefixTable;

class CXPathParser {
public:
    static constexpr int kMaxNesting = 200;

    CXPathParser(std::string_view text, const CXPathPrefixTable& prefixes);
    // The compiled expression, or null with error set.
    XPathExprPtr Parse(XPathError& error);

    enum class Tok : uint8_t {
        End,
        Slash,
        DoubleSlash,
        Pipe,
        Plus,
        Minus,
        Eq,
        Ne,
        Lt,
        Le,
        Gt,
        Ge,
        LParen,
        RParen,
        LBracket,
        RBracket,
        Dot,
        DotDot,
        At,
        Comma,
        ColonColon,
        Star,
        Dollar,
        Number,
        Literal,
        Name,       // an NCName or a QName (prefix:local)
        PrefixStar, // prefix:*
    };
    struct Token {
        Tok kind = Tok::End;
        size_t offset = 0; // bytes into the text
        size_t length = 0;
        std::string_view text; // Name, PrefixStar: the name; Literal: the content
        double number = 0;
    };

private:
    struct Failure {};
    [[noreturn]] void Fail(XPathErrorCode code, const Token& at, std::string_view name = {});
    [[noreturn]] void Expect(XPathExpected what);
    size_t CharPosition(size_t offset) const;
    void Lex();
    const Token& Peek(size_t ahead = 0) const;
    const Token& Take() { return m_tokens[m_pos++]; }
    bool Accept(Tok kind);

    XPathExprPtr Node(XPathOp op, XPathType type, const Token& at);
    XPathExprPtr Or();
    XPathExprPtr And();
    XPathExprPtr Equality();
    XPathExprPtr Relational();
    XPathExprPtr Additive();
    XPathExprPtr Multiplicative();
    XPathExprPtr Unary();
    XPathExprPtr Union();
    XPathExprPtr PathExpr();
    XPathExprPtr Primary();
    XPathExprPtr FunctionCall();
    void RelativePath(XPathExpr& path);
    static void Fuse(std::vector<XPathStep>& steps);
    bool StartsStep() const;
    void Step(XPathExpr& path);
    void Predicates(std::vector<XPathPredicate>& out);
    void RequireNodeSet(const XPathExpr& e);
    void Enter();
    void Leave() { --m_depth; }

    std::string_view m_text;
    const CXPathPrefixTable& m_prefixes;
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    int m_depth = 0;
    XPathError* m_pError = nullptr;
};
