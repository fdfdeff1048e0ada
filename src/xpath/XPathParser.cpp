#include "xpath/XPathParser.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "xpath/XPathPrefixTable.h"

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
// Names: ASCII letters and '_' (and any character beyond ASCII) start one; digits,
// '.' and '-' may follow.
bool IsNameStart(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 0x80;
}
bool IsNameChar(char c)
{
    return IsNameStart(c) || IsDigit(c) || c == '.' || c == '-';
}

struct AxisName {
    const char* name;
    XPathAxis axis;
};
constexpr AxisName kAxes[] = {
    {"ancestor", XPathAxis::Ancestor},
    {"ancestor-or-self", XPathAxis::AncestorOrSelf},
    {"attribute", XPathAxis::Attribute},
    {"child", XPathAxis::Child},
    {"descendant", XPathAxis::Descendant},
    {"descendant-or-self", XPathAxis::DescendantOrSelf},
    {"following", XPathAxis::Following},
    {"following-sibling", XPathAxis::FollowingSibling},
    {"namespace", XPathAxis::Namespace},
    {"parent", XPathAxis::Parent},
    {"preceding", XPathAxis::Preceding},
    {"preceding-sibling", XPathAxis::PrecedingSibling},
    {"self", XPathAxis::Self},
};

// What an argument must be: any value, or a node-set.
enum class Arg : uint8_t { Any, Nodes };

struct FunctionInfo {
    const char* name;
    XPathFunc func;
    int minArgs;
    int maxArgs; // -1: any number
    XPathType result;
    Arg arg;
};
constexpr FunctionInfo kFunctions[] = {
    {"last", XPathFunc::Last, 0, 0, XPathType::Number, Arg::Any},
    {"position", XPathFunc::Position, 0, 0, XPathType::Number, Arg::Any},
    {"count", XPathFunc::Count, 1, 1, XPathType::Number, Arg::Nodes},
    {"id", XPathFunc::Id, 1, 1, XPathType::NodeSet, Arg::Any},
    {"local-name", XPathFunc::LocalName, 0, 1, XPathType::String, Arg::Nodes},
    {"namespace-uri", XPathFunc::NamespaceUri, 0, 1, XPathType::String, Arg::Nodes},
    {"name", XPathFunc::Name, 0, 1, XPathType::String, Arg::Nodes},
    {"string", XPathFunc::String, 0, 1, XPathType::String, Arg::Any},
    {"concat", XPathFunc::Concat, 2, -1, XPathType::String, Arg::Any},
    {"starts-with", XPathFunc::StartsWith, 2, 2, XPathType::Boolean, Arg::Any},
    {"contains", XPathFunc::Contains, 2, 2, XPathType::Boolean, Arg::Any},
    {"substring-before", XPathFunc::SubstringBefore, 2, 2, XPathType::String, Arg::Any},
    {"substring-after", XPathFunc::SubstringAfter, 2, 2, XPathType::String, Arg::Any},
    {"substring", XPathFunc::Substring, 2, 3, XPathType::String, Arg::Any},
    {"string-length", XPathFunc::StringLength, 0, 1, XPathType::Number, Arg::Any},
    {"normalize-space", XPathFunc::NormalizeSpace, 0, 1, XPathType::String, Arg::Any},
    {"translate", XPathFunc::Translate, 3, 3, XPathType::String, Arg::Any},
    {"boolean", XPathFunc::Boolean, 1, 1, XPathType::Boolean, Arg::Any},
    {"not", XPathFunc::Not, 1, 1, XPathType::Boolean, Arg::Any},
    {"true", XPathFunc::True, 0, 0, XPathType::Boolean, Arg::Any},
    {"false", XPathFunc::False, 0, 0, XPathType::Boolean, Arg::Any},
    {"lang", XPathFunc::Lang, 1, 1, XPathType::Boolean, Arg::Any},
    {"number", XPathFunc::NumberOf, 0, 1, XPathType::Number, Arg::Any},
    {"sum", XPathFunc::Sum, 1, 1, XPathType::Number, Arg::Nodes},
    {"floor", XPathFunc::Floor, 1, 1, XPathType::Number, Arg::Any},
    {"ceiling", XPathFunc::Ceiling, 1, 1, XPathType::Number, Arg::Any},
    {"round", XPathFunc::Round, 1, 1, XPathType::Number, Arg::Any},
};

bool IsNodeType(std::string_view name)
{
    return name == "comment" || name == "text" || name == "processing-instruction" || name == "node";
}

using Tok = CXPathParser::Tok;

} // namespace

CXPathParser::CXPathParser(std::string_view text, const CXPathPrefixTable& prefixes)
    : m_text(text), m_prefixes(prefixes)
{
}

size_t CXPathParser::CharPosition(size_t offset) const
{
    size_t chars = 0;
    for (size_t i = 0; i < offset && i < m_text.size(); ++i) {
        if ((static_cast<unsigned char>(m_text[i]) & 0xC0) != 0x80)
            ++chars;
    }
    return chars + 1;
}

void CXPathParser::Fail(XPathErrorCode code, const Token& at, std::string_view name)
{
    XPathError& e = *m_pError;
    e.code = code;
    e.position = CharPosition(at.offset);
    e.found = std::string(m_text.substr(std::min(at.offset, m_text.size()), at.length));
    e.name = std::string(name);
    throw Failure();
}

void CXPathParser::Expect(XPathExpected what)
{
    m_pError->expected = what;
    Fail(XPathErrorCode::Syntax, Peek());
}

const CXPathParser::Token& CXPathParser::Peek(size_t ahead) const
{
    return m_tokens[std::min(m_pos + ahead, m_tokens.size() - 1)];
}

bool CXPathParser::Accept(Tok kind)
{
    if (Peek().kind != kind)
        return false;
    ++m_pos;
    return true;
}

void CXPathParser::Enter()
{
    if (++m_depth > kMaxNesting)
        Fail(XPathErrorCode::TooDeep, Peek());
}

void CXPathParser::Lex()
{
    const std::string_view t = m_text;
    size_t i = 0;
    const auto add = [&](Tok kind, size_t start, size_t length) {
        Token tok;
        tok.kind = kind;
        tok.offset = start;
        tok.length = length;
        tok.text = t.substr(start, length);
        m_tokens.push_back(tok);
        i = start + length;
    };
    while (true) {
        while (i < t.size() && IsSpace(t[i]))
            ++i;
        if (i >= t.size())
            break;
        const char c = t[i];
        const char next = i + 1 < t.size() ? t[i + 1] : '\0';
        switch (c) {
        case '/':
            add(next == '/' ? Tok::DoubleSlash : Tok::Slash, i, next == '/' ? 2 : 1);
            continue;
        case '|':
            add(Tok::Pipe, i, 1);
            continue;
        case '+':
            add(Tok::Plus, i, 1);
            continue;
        case '-':
            add(Tok::Minus, i, 1);
            continue;
        case '=':
            add(Tok::Eq, i, 1);
            continue;
        case '(':
            add(Tok::LParen, i, 1);
            continue;
        case ')':
            add(Tok::RParen, i, 1);
            continue;
        case '[':
            add(Tok::LBracket, i, 1);
            continue;
        case ']':
            add(Tok::RBracket, i, 1);
            continue;
        case '@':
            add(Tok::At, i, 1);
            continue;
        case ',':
            add(Tok::Comma, i, 1);
            continue;
        case '*':
            add(Tok::Star, i, 1);
            continue;
        case '$':
            add(Tok::Dollar, i, 1);
            continue;
        case '<':
            add(next == '=' ? Tok::Le : Tok::Lt, i, next == '=' ? 2 : 1);
            continue;
        case '>':
            add(next == '=' ? Tok::Ge : Tok::Gt, i, next == '=' ? 2 : 1);
            continue;
        case '!':
            if (next == '=') {
                add(Tok::Ne, i, 2);
                continue;
            }
            break;
        case ':':
            if (next == ':') {
                add(Tok::ColonColon, i, 2);
                continue;
            }
            break;
        case '"':
        case '\'': {
            const size_t close = t.find(c, i + 1);
            if (close == std::string_view::npos) {
                Token at;
                at.offset = i;
                at.length = t.size() - i;
                Fail(XPathErrorCode::UnterminatedLiteral, at);
            }
            const size_t start = i;
            add(Tok::Literal, start, close + 1 - start);
            m_tokens.back().text = t.substr(start + 1, close - start - 1);
            continue;
        }
        default:
            break;
        }
        if (IsDigit(c) || (c == '.' && IsDigit(next))) {
            size_t j = i;
            while (j < t.size() && IsDigit(t[j]))
                ++j;
            if (j < t.size() && t[j] == '.') {
                ++j;
                while (j < t.size() && IsDigit(t[j]))
                    ++j;
            }
            double value = 0;
            std::from_chars(t.data() + i, t.data() + j, value);
            add(Tok::Number, i, j - i);
            m_tokens.back().number = value;
            continue;
        }
        if (c == '.') {
            add(next == '.' ? Tok::DotDot : Tok::Dot, i, next == '.' ? 2 : 1);
            continue;
        }
        if (IsNameStart(c)) {
            size_t j = i + 1;
            while (j < t.size() && IsNameChar(t[j]))
                ++j;
            if (j + 1 < t.size() && t[j] == ':' && t[j + 1] == '*') {
                const size_t start = i;
                add(Tok::PrefixStar, start, j + 2 - start);
                m_tokens.back().text = t.substr(start, j - start);
                continue;
            }
            if (j + 1 < t.size() && t[j] == ':' && IsNameStart(t[j + 1])) {
                j += 2;
                while (j < t.size() && IsNameChar(t[j]))
                    ++j;
            }
            add(Tok::Name, i, j - i);
            continue;
        }
        // A character no token starts with (one whole character, for the message).
        Token at;
        at.offset = i;
        at.length = 1;
        while (i + at.length < t.size() && (static_cast<unsigned char>(t[i + at.length]) & 0xC0) == 0x80)
            ++at.length;
        m_pError->expected = XPathExpected::Expression;
        Fail(XPathErrorCode::Syntax, at);
    }
    Token end;
    end.kind = Tok::End;
    end.offset = t.size();
    m_tokens.push_back(end);
}

XPathExprPtr CXPathParser::Parse(XPathError& error)
{
    error = XPathError();
    m_pError = &error;
    m_tokens.clear();
    m_pos = 0;
    m_depth = 0;
    try {
        Lex();
        XPathExprPtr e = Or();
        if (Peek().kind != Tok::End)
            Expect(XPathExpected::Operator);
        return e;
    } catch (const Failure&) {
        return nullptr;
    }
}

XPathExprPtr CXPathParser::Node(XPathOp op, XPathType type, const Token& at)
{
    auto e = std::make_unique<XPathExpr>();
    e->op = op;
    e->type = type;
    e->position = CharPosition(at.offset);
    return e;
}

void CXPathParser::RequireNodeSet(const XPathExpr& e)
{
    if (e.type == XPathType::NodeSet)
        return;
    XPathError& error = *m_pError;
    error.code = XPathErrorCode::NotANodeSet;
    error.position = e.position;
    throw Failure();
}

// An n-ary node for a run of one operator (and, or, |) or of + - (* div mod): the
// evaluation then goes through the run in a loop, however long it is.
XPathExprPtr CXPathParser::Or()
{
    Enter();
    XPathExprPtr left = And();
    if (Peek().kind == Tok::Name && Peek().text == "or") {
        XPathExprPtr run = Node(XPathOp::Or, XPathType::Boolean, Peek());
        run->position = left->position;
        run->usesPosition = left->usesPosition;
        run->args.push_back(std::move(left));
        while (Peek().kind == Tok::Name && Peek().text == "or") {
            Take();
            run->args.push_back(And());
            run->usesPosition |= run->args.back()->usesPosition;
        }
        left = std::move(run);
    }
    Leave();
    return left;
}

XPathExprPtr CXPathParser::And()
{
    XPathExprPtr left = Equality();
    if (Peek().kind == Tok::Name && Peek().text == "and") {
        XPathExprPtr run = Node(XPathOp::And, XPathType::Boolean, Peek());
        run->position = left->position;
        run->usesPosition = left->usesPosition;
        run->args.push_back(std::move(left));
        while (Peek().kind == Tok::Name && Peek().text == "and") {
            Take();
            run->args.push_back(Equality());
            run->usesPosition |= run->args.back()->usesPosition;
        }
        left = std::move(run);
    }
    return left;
}

XPathExprPtr CXPathParser::Equality()
{
    XPathExprPtr left = Relational();
    int chained = 0;
    while (Peek().kind == Tok::Eq || Peek().kind == Tok::Ne) {
        const Token& op = Take();
        Enter(); // a chain nests to the left
        ++chained;
        XPathExprPtr e = Node(op.kind == Tok::Eq ? XPathOp::Eq : XPathOp::Ne, XPathType::Boolean, op);
        e->position = left->position;
        e->args.push_back(std::move(left));
        e->args.push_back(Relational());
        e->usesPosition = e->args[0]->usesPosition || e->args[1]->usesPosition;
        left = std::move(e);
    }
    m_depth -= chained;
    return left;
}

XPathExprPtr CXPathParser::Relational()
{
    XPathExprPtr left = Additive();
    int chained = 0;
    while (true) {
        XPathOp op;
        switch (Peek().kind) {
        case Tok::Lt:
            op = XPathOp::Lt;
            break;
        case Tok::Le:
            op = XPathOp::Le;
            break;
        case Tok::Gt:
            op = XPathOp::Gt;
            break;
        case Tok::Ge:
            op = XPathOp::Ge;
            break;
        default:
            m_depth -= chained;
            return left;
        }
        const Token& at = Take();
        Enter();
        ++chained;
        XPathExprPtr e = Node(op, XPathType::Boolean, at);
        e->position = left->position;
        e->args.push_back(std::move(left));
        e->args.push_back(Additive());
        e->usesPosition = e->args[0]->usesPosition || e->args[1]->usesPosition;
        left = std::move(e);
    }
}

XPathExprPtr CXPathParser::Additive()
{
    XPathExprPtr left = Multiplicative();
    if (Peek().kind != Tok::Plus && Peek().kind != Tok::Minus)
        return left;
    XPathExprPtr run = Node(XPathOp::Arith, XPathType::Number, Peek());
    run->position = left->position;
    run->usesPosition = left->usesPosition;
    run->args.push_back(std::move(left));
    while (Peek().kind == Tok::Plus || Peek().kind == Tok::Minus) {
        run->arith.push_back(Take().kind == Tok::Plus ? '+' : '-');
        run->args.push_back(Multiplicative());
        run->usesPosition |= run->args.back()->usesPosition;
    }
    return run;
}

XPathExprPtr CXPathParser::Multiplicative()
{
    const auto isOp = [this] {
        const Token& t = Peek();
        return t.kind == Tok::Star || (t.kind == Tok::Name && (t.text == "div" || t.text == "mod"));
    };
    XPathExprPtr left = Unary();
    if (!isOp())
        return left;
    XPathExprPtr run = Node(XPathOp::Arith, XPathType::Number, Peek());
    run->position = left->position;
    run->usesPosition = left->usesPosition;
    run->args.push_back(std::move(left));
    while (isOp()) {
        const Token& t = Take();
        run->arith.push_back(t.kind == Tok::Star ? '*' : t.text == "div" ? '/' : '%');
        run->args.push_back(Unary());
        run->usesPosition |= run->args.back()->usesPosition;
    }
    return run;
}

XPathExprPtr CXPathParser::Unary()
{
    std::vector<Token> minus;
    while (Peek().kind == Tok::Minus) {
        minus.push_back(Take());
        Enter();
    }
    XPathExprPtr e = Union();
    while (!minus.empty()) {
        XPathExprPtr n = Node(XPathOp::Negate, XPathType::Number, minus.back());
        n->usesPosition = e->usesPosition;
        n->args.push_back(std::move(e));
        e = std::move(n);
        minus.pop_back();
        Leave();
    }
    return e;
}

XPathExprPtr CXPathParser::Union()
{
    XPathExprPtr left = PathExpr();
    if (Peek().kind != Tok::Pipe)
        return left;
    RequireNodeSet(*left);
    XPathExprPtr run = Node(XPathOp::Union, XPathType::NodeSet, Peek());
    run->position = left->position;
    run->usesPosition = left->usesPosition;
    run->args.push_back(std::move(left));
    while (Accept(Tok::Pipe)) {
        run->args.push_back(PathExpr());
        RequireNodeSet(*run->args.back());
        run->usesPosition |= run->args.back()->usesPosition;
    }
    return run;
}

bool CXPathParser::StartsStep() const
{
    switch (Peek().kind) {
    case Tok::Star:
    case Tok::PrefixStar:
    case Tok::At:
    case Tok::Dot:
    case Tok::DotDot:
        return true;
    case Tok::Name:
        return Peek(1).kind != Tok::LParen || IsNodeType(Peek().text);
    default:
        return false;
    }
}

XPathExprPtr CXPathParser::PathExpr()
{
    const Token& t = Peek();
    const bool filter = t.kind == Tok::Dollar || t.kind == Tok::LParen || t.kind == Tok::Literal ||
                        t.kind == Tok::Number ||
                        (t.kind == Tok::Name && Peek(1).kind == Tok::LParen && !IsNodeType(t.text));
    if (filter) {
        XPathExprPtr primary = Primary();
        if (Peek().kind != Tok::LBracket && Peek().kind != Tok::Slash && Peek().kind != Tok::DoubleSlash)
            return primary;
        RequireNodeSet(*primary);
        XPathExprPtr path = Node(XPathOp::Path, XPathType::NodeSet, t);
        path->start = XPathExpr::Start::Filter;
        path->usesPosition = primary->usesPosition;
        path->args.push_back(std::move(primary));
        Predicates(path->filterPredicates);
        if (Peek().kind == Tok::Slash || Peek().kind == Tok::DoubleSlash) {
            if (Take().kind == Tok::DoubleSlash)
                path->steps.push_back({XPathAxis::DescendantOrSelf, XPathTest::Node, false, {}, {}, {}, {}});
            if (!StartsStep())
                Expect(XPathExpected::Step);
            RelativePath(*path);
        }
        return path;
    }
    XPathExprPtr path = Node(XPathOp::Path, XPathType::NodeSet, t);
    if (Accept(Tok::Slash)) {
        path->start = XPathExpr::Start::Root;
        if (StartsStep())
            RelativePath(*path);
    } else if (Accept(Tok::DoubleSlash)) {
        path->start = XPathExpr::Start::Root;
        path->steps.push_back({XPathAxis::DescendantOrSelf, XPathTest::Node, false, {}, {}, {}, {}});
        if (!StartsStep())
            Expect(XPathExpected::Step);
        RelativePath(*path);
    } else {
        path->start = XPathExpr::Start::Context;
        if (!StartsStep())
            Expect(XPathExpected::Expression);
        RelativePath(*path);
    }
    return path;
}

void CXPathParser::RelativePath(XPathExpr& path)
{
    Step(path);
    while (Peek().kind == Tok::Slash || Peek().kind == Tok::DoubleSlash) {
        if (Take().kind == Tok::DoubleSlash)
            path.steps.push_back({XPathAxis::DescendantOrSelf, XPathTest::Node, false, {}, {}, {}, {}});
        if (!StartsStep())
            Expect(XPathExpected::Step);
        Step(path);
    }
    Fuse(path.steps);
}

// "//name[p]" is descendant-or-self::node()/child::name[p]: the same nodes as
// descendant::name[p] when no predicate asks for positions, found in one scan
// instead of a step from every node of the document.
void CXPathParser::Fuse(std::vector<XPathStep>& steps)
{
    std::vector<XPathStep> out;
    for (size_t i = 0; i < steps.size(); ++i) {
        XPathStep& s = steps[i];
        const bool anyNode = s.axis == XPathAxis::DescendantOrSelf && s.test == XPathTest::Node && s.predicates.empty();
        if (anyNode && i + 1 < steps.size()) {
            XPathStep& next = steps[i + 1];
            const bool positional = std::any_of(next.predicates.begin(), next.predicates.end(),
                                                [](const XPathPredicate& p) { return p.positional; });
            if (!positional && (next.axis == XPathAxis::Child || next.axis == XPathAxis::Descendant)) {
                next.axis = XPathAxis::Descendant;
                continue;
            }
            if (!positional && (next.axis == XPathAxis::Self || next.axis == XPathAxis::DescendantOrSelf)) {
                next.axis = XPathAxis::DescendantOrSelf;
                continue;
            }
        }
        out.push_back(std::move(s));
    }
    steps = std::move(out);
}

void CXPathParser::Step(XPathExpr& path)
{
    XPathStep step;
    if (Accept(Tok::Dot)) {
        step.axis = XPathAxis::Self;
        path.steps.push_back(std::move(step));
        return;
    }
    if (Accept(Tok::DotDot)) {
        step.axis = XPathAxis::Parent;
        path.steps.push_back(std::move(step));
        return;
    }
    if (Accept(Tok::At)) {
        step.axis = XPathAxis::Attribute;
    } else if (Peek().kind == Tok::Name && Peek(1).kind == Tok::ColonColon) {
        const Token& name = Take();
        const auto found =
            std::find_if(std::begin(kAxes), std::end(kAxes), [&](const AxisName& a) { return name.text == a.name; });
        if (found == std::end(kAxes))
            Fail(XPathErrorCode::UnknownAxis, name, name.text);
        step.axis = found->axis;
        Take();
    }
    const Token& t = Peek();
    if (t.kind == Tok::Star) {
        Take();
        step.test = XPathTest::Any;
    } else if (t.kind == Tok::PrefixStar) {
        Take();
        const auto uri = m_prefixes.Find(t.text);
        if (!uri)
            Fail(XPathErrorCode::UnknownPrefix, t, t.text);
        step.test = XPathTest::Namespace;
        step.uri = std::string(*uri);
    } else if (t.kind == Tok::Name && Peek(1).kind == Tok::LParen && IsNodeType(t.text)) {
        Take();
        Take();
        if (t.text == "node") {
            step.test = XPathTest::Node;
        } else if (t.text == "text") {
            step.test = XPathTest::Text;
        } else if (t.text == "comment") {
            step.test = XPathTest::Comment;
        } else {
            step.test = XPathTest::Pi;
            if (Peek().kind == Tok::Literal) {
                step.hasTarget = true;
                step.local = std::string(Take().text);
            } else if (Peek().kind != Tok::RParen) {
                Expect(XPathExpected::Literal);
            }
        }
        if (!Accept(Tok::RParen))
            Expect(XPathExpected::CloseParen);
    } else if (t.kind == Tok::Name) {
        Take();
        step.test = XPathTest::Name;
        const size_t colon = t.text.find(':');
        if (colon != std::string_view::npos) {
            const std::string_view prefix = t.text.substr(0, colon);
            const auto uri = m_prefixes.Find(prefix);
            if (!uri)
                Fail(XPathErrorCode::UnknownPrefix, t, prefix);
            step.uri = std::string(*uri);
            step.local = std::string(t.text.substr(colon + 1));
        } else {
            step.local = std::string(t.text);
            step.qname = step.local;
        }
    } else {
        Expect(XPathExpected::NodeTest);
    }
    Predicates(step.predicates);
    path.steps.push_back(std::move(step));
}

void CXPathParser::Predicates(std::vector<XPathPredicate>& out)
{
    while (Accept(Tok::LBracket)) {
        XPathPredicate p;
        p.expr = Or();
        p.positional = p.expr->type == XPathType::Number || p.expr->usesPosition;
        if (!Accept(Tok::RBracket))
            Expect(XPathExpected::CloseBracket);
        out.push_back(std::move(p));
    }
}

XPathExprPtr CXPathParser::Primary()
{
    const Token& t = Peek();
    switch (t.kind) {
    case Tok::Dollar: {
        Take();
        const Token& name = Peek();
        Fail(XPathErrorCode::Variable, t, name.kind == Tok::Name ? name.text : std::string_view());
    }
    case Tok::LParen: {
        Take();
        XPathExprPtr e = Or();
        if (!Accept(Tok::RParen))
            Expect(XPathExpected::CloseParen);
        return e;
    }
    case Tok::Literal: {
        Take();
        XPathExprPtr e = Node(XPathOp::Literal, XPathType::String, t);
        e->literal = std::string(t.text);
        return e;
    }
    case Tok::Number: {
        Take();
        XPathExprPtr e = Node(XPathOp::Number, XPathType::Number, t);
        e->number = t.number;
        return e;
    }
    default:
        return FunctionCall();
    }
}

XPathExprPtr CXPathParser::FunctionCall()
{
    const Token& name = Take();
    const auto found = std::find_if(std::begin(kFunctions), std::end(kFunctions),
                                    [&](const FunctionInfo& f) { return name.text == f.name; });
    if (found == std::end(kFunctions))
        Fail(XPathErrorCode::UnknownFunction, name, name.text);
    Take(); // (
    XPathExprPtr call = Node(XPathOp::Function, found->result, name);
    call->func = found->func;
    call->usesPosition = found->func == XPathFunc::Last || found->func == XPathFunc::Position;
    if (Peek().kind != Tok::RParen) {
        Enter();
        while (true) {
            call->args.push_back(Or());
            call->usesPosition |= call->args.back()->usesPosition;
            if (!Accept(Tok::Comma))
                break;
        }
        Leave();
    }
    if (!Accept(Tok::RParen))
        Expect(call->args.empty() ? XPathExpected::Expression : XPathExpected::ArgumentSeparator);
    const int n = static_cast<int>(call->args.size());
    if (n < found->minArgs || (found->maxArgs >= 0 && n > found->maxArgs)) {
        m_pError->minArgs = found->minArgs;
        m_pError->maxArgs = found->maxArgs;
        Fail(XPathErrorCode::ArgumentCount, name, name.text);
    }
    if (found->arg == Arg::Nodes) {
        for (const XPathExprPtr& a : call->args)
            RequireNodeSet(*a);
    }
    return call;
}
