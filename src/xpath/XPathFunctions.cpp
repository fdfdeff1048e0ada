// The core function library and the comparisons, with XPath's conversions.

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "base/TextServices.h"
#include "xpath/XPathEvaluator.h"
#include "xpath/XPathNumber.h"
#include "xpath/XPathOrder.h"

namespace {

// Only these four bytes separate words here; a no-break space, for one, stays part of its word.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. "é" is C3
// A9: C3 counts and A9 does not, which gives 1.
size_t CountChars(std::string_view s)
{
    size_t n = 0;
    for (const char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Used for booleans, numbers and strings alike. With doubles the IEEE rules apply: if either side
// is NaN, Ne gives true and the other five operators give false. An op that is no comparison gives
// false.
template <class T> bool CompareValues(XPathOp op, const T& a, const T& b)
{
    switch (op) {
    case XPathOp::Eq:
        return a == b;
    case XPathOp::Ne:
        return a != b;
    case XPathOp::Lt:
        return a < b;
    case XPathOp::Le:
        return a <= b;
    case XPathOp::Gt:
        return a > b;
    case XPathOp::Ge:
        return a >= b;
    default:
        return false;
    }
}

// Gives the operator to use once the operands are swapped, which is not its negation: 3 < x
// becomes x > 3, not x >= 3. Eq and Ne are symmetric and come back unchanged.
XPathOp Mirror(XPathOp op)
{
    switch (op) {
    case XPathOp::Lt:
        return XPathOp::Gt;
    case XPathOp::Le:
        return XPathOp::Ge;
    case XPathOp::Gt:
        return XPathOp::Lt;
    case XPathOp::Ge:
        return XPathOp::Le;
    default:
        return op;
    }
}

bool IsEquality(XPathOp op)
{
    return op == XPathOp::Eq || op == XPathOp::Ne;
}

} // namespace

// Call this after the last node is added: ordered describes the list as it stands here, and a
// later push_back would make it stale. Sorting proves nothing about antichain, so that flag is
// cleared.
void CXPathEvaluator::SortNodes(XPathNodeSet& set)
{
    xpath::SortDocumentOrder(m_doc, set.nodes);
    set.ordered = true;
    set.antichain = false;
}

// Picks the comparison from the static types of the two operands, before either is evaluated. With
// a node-set on either side the test is existential: it holds as soon as one node, or one pair of
// nodes, satisfies it. An empty set therefore fails both = and != except against a boolean, where
// the set itself is converted.
bool CXPathEvaluator::Compare(XPathOp op, const XPathExpr& l, const XPathExpr& r, const Ctx& ctx)
{
    const bool lSet = l.type == XPathType::NodeSet;
    const bool rSet = r.type == XPathType::NodeSet;
    if (!lSet && !rSet) {
        // The order of these tests is the precedence of the conversions: a boolean on either side
        // makes both boolean, otherwise a number makes both numbers, and strings are compared as
        // text only when neither applies. So true() = "x" compares true with true.
        if (IsEquality(op)) {
            if (l.type == XPathType::Boolean || r.type == XPathType::Boolean)
                return CompareValues(op, EvalBoolean(l, ctx), EvalBoolean(r, ctx));
            if (l.type == XPathType::Number || r.type == XPathType::Number)
                return CompareValues(op, EvalNumber(l, ctx), EvalNumber(r, ctx));
            return CompareValues(op, EvalString(l, ctx), EvalString(r, ctx));
        }
        // Ordering goes through numbers whatever the types, so "10" > "9" is true although as text
        // it would be false.
        return CompareValues(op, EvalNumber(l, ctx), EvalNumber(r, ctx));
    }
    std::string scratch;
    if (lSet && rSet) {
        if (IsEquality(op)) {
            // Some pair of string-values equal (or different): the right side's values in a set.
            std::unordered_set<std::string> right;
            // The visitor returns true to stop the walk. For != two distinct values on the right
            // are enough, because no left value can equal both; for = all of them are needed.
            ForEachNode(r, ctx, [&](const XPathNode& n) {
                right.emplace(StringOf(n, scratch));
                return op == XPathOp::Ne && right.size() > 1;
            });
            // Without a right value there is no pair. This also keeps *right.begin() below from
            // being read on an empty set.
            if (right.empty())
                return false;
            bool found = false;
            ForEachNode(l, ctx, [&](const XPathNode& n) {
                const std::string_view v = StringOf(n, scratch);
                // For = one lookup per left node replaces a walk over all the pairs. For != a
                // right side of one value leaves only that value to differ from.
                if (op == XPathOp::Eq)
                    found = right.count(std::string(v)) != 0;
                else
                    found = right.size() > 1 || *right.begin() != v;
                return found;
            });
            return found;
        }
        // Some pair a < b (and so on): compare the extremes.
        double lMin = std::numeric_limits<double>::infinity();
        double lMax = -lMin;
        double rMin = lMin;
        double rMax = lMax;
        bool lAny = false;
        bool rAny = false;
        ForEachNode(l, ctx, [&](const XPathNode& n) {
            const double v = xpath::ToNumber(StringOf(n, scratch));
            // NaN satisfies no ordering, so a node whose text is no number takes no part in the
            // extremes.
            if (!std::isnan(v)) {
                lMin = std::min(lMin, v);
                lMax = std::max(lMax, v);
                lAny = true;
            }
            return false;
        });
        ForEachNode(r, ctx, [&](const XPathNode& n) {
            const double v = xpath::ToNumber(StringOf(n, scratch));
            if (!std::isnan(v)) {
                rMin = std::min(rMin, v);
                rMax = std::max(rMax, v);
                rAny = true;
            }
            return false;
        });
        // A side that gave no number can form no pair, and its extremes are still the infinities
        // they started with.
        if (!lAny || !rAny)
            return false;
        // For < the best chance is the smallest left value against the largest right one. With
        // left {5, 1} and right {3}, 1 < 3 makes < true, and 5 > 3 makes > true as well.
        switch (op) {
        case XPathOp::Lt:
            return lMin < rMax;
        case XPathOp::Le:
            return lMin <= rMax;
        case XPathOp::Gt:
            return lMax > rMin;
        default:
            return lMax >= rMin;
        }
    }
    // One node-set: put it on the left.
    const XPathExpr& set = lSet ? l : r;
    const XPathExpr& other = lSet ? r : l;
    // With the set moved to the left, the operator has to turn round too: 3 < set is tested as set
    // > 3.
    if (!lSet)
        op = Mirror(op);
    // Against a boolean the set counts as one value, true if it has a node, so the walk stops at
    // the first. An empty set = false() is thus true. Orderings compare the two booleans as 1 and
    // 0.
    if (other.type == XPathType::Boolean) {
        bool any = false;
        ForEachNode(set, ctx, [&](const XPathNode&) { return any = true; });
        const bool b = EvalBoolean(other, ctx);
        return IsEquality(op) ? CompareValues(op, any, b) : CompareValues(op, any ? 1.0 : 0.0, b ? 1.0 : 0.0);
    }
    bool found = false;
    // Only = and != compare text with a string operand. An ordering against a string falls through
    // to the numeric loop below, as does any comparison with a number.
    if (other.type == XPathType::String && IsEquality(op)) {
        const std::string s = EvalString(other, ctx);
        ForEachNode(set, ctx, [&](const XPathNode& n) {
            return found = CompareValues(op, StringOf(n, scratch), std::string_view(s));
        });
        return found;
    }
    const double v = EvalNumber(other, ctx);
    ForEachNode(set, ctx, [&](const XPathNode& n) {
        // A node reading "abc" becomes NaN here, so it satisfies != 3 but not = 3 or any ordering.
        return found = CompareValues(op, xpath::ToNumber(StringOf(n, scratch)), v);
    });
    return found;
}

// Evaluates one library call. The cases index e.args directly, so the argument count must already
// suit the function: a missing required argument is either read out of range or, through
// stringArg, silently replaced by the context node's string.
XPathValue CXPathEvaluator::EvalFunction(const XPathExpr& e, const Ctx& ctx)
{
    const auto& a = e.args;
    // The string of the argument, or of the context node without one.
    const auto stringArg = [&](size_t i) {
        if (i < a.size())
            return EvalString(*a[i], ctx);
        std::string s;
        m_doc.AppendStringValue(ctx.node, s);
        return s;
    };
    // The first node (in document order) of the argument, or the context node.
    const auto nodeArg = [&](std::optional<XPathNode>& node) {
        // With an argument that selects nothing, node stays empty rather than falling back to the
        // context node; callers must test it.
        if (a.empty()) {
            node = ctx.node;
            return;
        }
        ForEachNode(*a[0], ctx, [&](const XPathNode& n) {
            node = n;
            return true;
        });
    };
    switch (e.func) {
    case XPathFunc::Last:
        return XPathValue::Number(static_cast<double>(ctx.size));
    case XPathFunc::Position:
        return XPathValue::Number(static_cast<double>(ctx.position));
    case XPathFunc::Count: {
        // A path with steps is counted by CountPath, without filling a node-set here. Other
        // arguments are collected first and their size taken.
        if (a[0]->op == XPathOp::Path && !a[0]->steps.empty())
            return XPathValue::Number(static_cast<double>(CountPath(*a[0], ctx)));
        XPathNodeSet set;
        EvalNodes(*a[0], ctx, set);
        return XPathValue::Number(static_cast<double>(set.size()));
    }
    case XPathFunc::Id: {
        XPathValue result;
        // With no declared ID attribute nothing can match, so neither the index nor the argument
        // is evaluated.
        if (m_doc.IdAttributes().empty())
            return result;
        // The index is built by the first id() call that gets here and kept by the evaluator for
        // later ones. Its keys are views, not copies, so the text they refer to must outlive the
        // map.
        if (!m_pIds) {
            m_pIds = std::make_unique<std::unordered_map<std::string_view, XPathNode>>();
            for (uint32_t s = m_tree.SlotFirstChild(0); s; s = m_doc.NextInSubtree(s, 0)) {
                Tick();
                if (!m_doc.IsElementSlot(s))
                    continue;
                for (const auto& [element, attribute] : m_doc.IdAttributes()) {
                    if (m_doc.Label(s) != element)
                        continue;
                    const size_t i = m_doc.FindProperty(s, attribute);
                    // emplace does not replace an existing key, so when two elements carry the
                    // same ID value the one reached first keeps it.
                    if (i != std::string_view::npos)
                        m_pIds->emplace(m_doc.PropertyAt(s, i).second, m_doc.NodeAt(s));
                }
            }
        }
        std::string tokens;
        if (a[0]->type == XPathType::NodeSet) {
            std::string scratch;
            ForEachNode(*a[0], ctx, [&](const XPathNode& n) {
                tokens.append(StringOf(n, scratch));
                // The blank keeps the values of neighbouring nodes apart: "a" and "b" must give
                // two lookups, not one for "ab".
                tokens.push_back(' ');
                return false;
            });
        } else {
            tokens = EvalString(*a[0], ctx);
        }
        for (size_t i = 0; i < tokens.size();) {
            while (i < tokens.size() && IsBlank(tokens[i]))
                ++i;
            size_t j = i;
            while (j < tokens.size() && !IsBlank(tokens[j]))
                ++j;
            if (j > i) {
                const auto found = m_pIds->find(std::string_view(tokens).substr(i, j - i));
                if (found != m_pIds->end())
                    result.nodes.nodes.push_back(found->second);
            }
            i = j;
        }
        // The nodes were pushed in the order of the tokens, which need not be the order of the
        // document.
        SortNodes(result.nodes);
        return result;
    }
    case XPathFunc::LocalName:
    case XPathFunc::NamespaceUri:
    case XPathFunc::Name: {
        std::optional<XPathNode> node;
        nodeArg(node);
        if (!node)
            return XPathValue::String({});
        const XPathNodeKind kind = m_doc.KindOf(*node);
        const std::string_view qname = m_doc.QualifiedName(*node);
        if (e.func == XPathFunc::Name)
            return XPathValue::String(std::string(qname));
        // Only element and attribute names are cut at the prefix; the other kinds give their name
        // whole.
        if (e.func == XPathFunc::LocalName)
            return XPathValue::String(std::string(kind == XPathNodeKind::Element || kind == XPathNodeKind::Attribute
                                                      ? CXPathDocument::LocalOf(qname)
                                                      : qname));
        std::optional<std::string_view> uri;
        if (kind == XPathNodeKind::Element)
            uri = m_scope.ElementNamespace(node->slot);
        else if (kind == XPathNodeKind::Attribute)
            uri = m_scope.AttributeNamespace(node->slot, qname);
        // Kinds other than element and attribute never set uri, so they give an empty string.
        return XPathValue::String(uri ? std::string(*uri) : std::string());
    }
    case XPathFunc::String:
        return XPathValue::String(stringArg(0));
    case XPathFunc::Concat: {
        std::string s;
        for (const XPathExprPtr& arg : a)
            s += EvalString(*arg, ctx);
        return XPathValue::String(std::move(s));
    }
    case XPathFunc::StartsWith:
        // The view refers to a temporary string, which lives until the end of the full expression
        // and so outlasts the call.
        return XPathValue::Boolean(std::string_view(stringArg(0)).starts_with(stringArg(1)));
    case XPathFunc::Contains:
        return XPathValue::Boolean(stringArg(0).find(stringArg(1)) != std::string::npos);
    case XPathFunc::SubstringBefore: {
        const std::string s = stringArg(0);
        // An empty search string is found at 0, so substring-before gives an empty string;
        // substring-after below gives the whole of s.
        const size_t at = s.find(stringArg(1));
        return XPathValue::String(at == std::string::npos ? std::string() : s.substr(0, at));
    }
    case XPathFunc::SubstringAfter: {
        const std::string s = stringArg(0);
        const std::string t = stringArg(1);
        const size_t at = s.find(t);
        return XPathValue::String(at == std::string::npos ? std::string() : s.substr(at + t.size()));
    }
    case XPathFunc::Substring: {
        const std::string s = stringArg(0);
        // Positions are character numbers from 1, held as doubles so that infinities and NaN need
        // no special case. For ("abcde", 0, 3) start is 0 and end is 3, so positions 1 and 2 give
        // "ab". A start of -Infinity with an infinite length makes end NaN, and nothing is copied.
        const double start = xpath::Round(EvalNumber(*a[1], ctx));
        const double end =
            a.size() > 2 ? start + xpath::Round(EvalNumber(*a[2], ctx)) : std::numeric_limits<double>::infinity();
        // The characters at positions p with start <= p < end (none when either is NaN).
        std::string out;
        double p = 1;
        for (size_t i = 0; i < s.size(); p += 1) {
            size_t j = i + 1;
            // Takes in the continuation bytes, so a character is copied or dropped whole and p
            // advances by one for each.
            while (j < s.size() && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80)
                ++j;
            if (p >= start && p < end)
                out.append(s, i, j - i);
            i = j;
        }
        return XPathValue::String(std::move(out));
    }
    case XPathFunc::StringLength:
        return XPathValue::Number(static_cast<double>(CountChars(stringArg(0))));
    case XPathFunc::NormalizeSpace: {
        const std::string s = stringArg(0);
        std::string out;
        for (size_t i = 0; i < s.size();) {
            while (i < s.size() && IsBlank(s[i]))
                ++i;
            size_t j = i;
            while (j < s.size() && !IsBlank(s[j]))
                ++j;
            if (j > i) {
                // The separator is written only when another word follows one already copied, so
                // blanks at either end leave nothing: " a  b " becomes "a b".
                if (!out.empty())
                    out.push_back(' ');
                out.append(s, i, j - i);
            }
            i = j;
        }
        return XPathValue::String(std::move(out));
    }
    case XPathFunc::Translate: {
        const std::string s = stringArg(0);
        const std::string from = stringArg(1);
        const std::string to = stringArg(2);
        // Both lists are decoded to code points so that their indexes pair characters, not bytes.
        std::vector<char32_t> f;
        std::vector<char32_t> t;
        for (size_t i = 0; i < from.size();)
            f.push_back(text::DecodeNext(from, i));
        for (size_t i = 0; i < to.size();)
            t.push_back(text::DecodeNext(to, i));
        std::string out;
        for (size_t i = 0; i < s.size();) {
            const char32_t c = text::DecodeNext(s, i);
            // find returns the first match, so a character repeated in from follows its first
            // place. One whose place lies past the end of to is dropped: translate("banana", "an",
            // "o") turns a into o, removes n and gives "booo".
            const auto at = std::find(f.begin(), f.end(), c);
            if (at == f.end())
                text::AppendUtf8(out, c);
            else if (static_cast<size_t>(at - f.begin()) < t.size())
                text::AppendUtf8(out, t[static_cast<size_t>(at - f.begin())]);
        }
        return XPathValue::String(std::move(out));
    }
    case XPathFunc::Boolean:
        return XPathValue::Boolean(EvalBoolean(*a[0], ctx));
    case XPathFunc::Not:
        return XPathValue::Boolean(!EvalBoolean(*a[0], ctx));
    case XPathFunc::True:
        return XPathValue::Boolean(true);
    case XPathFunc::False:
        return XPathValue::Boolean(false);
    case XPathFunc::Lang: {
        const std::string want = EvalString(*a[0], ctx);
        // The nearest xml:lang on the context node's element or its ancestors.
        for (uint32_t s = ctx.node.slot; s; s = m_tree.SlotParent(s)) {
            if (!m_doc.IsElementSlot(s))
                continue;
            const size_t i = m_doc.FindProperty(s, "xml:lang");
            if (i == std::string_view::npos)
                continue;
            const std::string_view lang = m_doc.PropertyAt(s, i).second;
            const size_t n = want.size();
            // The nearest declaration decides, even when it does not match and one further up
            // would. A match is the whole value or a prefix ending at '-': "en" accepts "en-US"
            // but not "eng". Testing the size first keeps lang[n] in range.
            return XPathValue::Boolean(lang.size() >= n && text::EqualsNoCase(lang.substr(0, n), want) &&
                                       (lang.size() == n || lang[n] == '-'));
        }
        return XPathValue::Boolean(false);
    }
    case XPathFunc::NumberOf:
        if (a.empty()) {
            std::string scratch;
            return XPathValue::Number(xpath::ToNumber(StringOf(ctx.node, scratch)));
        }
        return XPathValue::Number(EvalNumber(*a[0], ctx));
    case XPathFunc::Sum: {
        double sum = 0;
        std::string scratch;
        XPathNodeSet set;
        EvalNodes(*a[0], ctx, set);
        // An empty set sums to 0; a single node whose text is no number makes the whole sum NaN.
        for (const XPathNode& n : set.nodes)
            sum += xpath::ToNumber(StringOf(n, scratch));
        return XPathValue::Number(sum);
    }
    case XPathFunc::Floor:
        return XPathValue::Number(std::floor(EvalNumber(*a[0], ctx)));
    case XPathFunc::Ceiling:
        return XPathValue::Number(std::ceil(EvalNumber(*a[0], ctx)));
    case XPathFunc::Round:
        return XPathValue::Number(xpath::Round(EvalNumber(*a[0], ctx)));
    }
    return {};
}
