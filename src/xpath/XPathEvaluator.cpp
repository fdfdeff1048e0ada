/*
 * Evaluates a compiled XPath expression tree against one document. Evaluate starts a recursion in
 * which each typed method converts its operand directly to the type its caller wants, so many
 * node-sets are tested without being built. A path goes through EvalSteps, which feeds the
 * node-set of one step into the next. EvalStep calls CollectAxis to walk an axis and
 * ApplyPredicates to filter by position, then restores document order. Two flags on a node-set,
 * ordered and antichain (no node inside another), tell the next step whether it can skip a sort.
 * Scratch buffers and the m_pCount slot are shared by nested evaluations, so each must be handed
 * back in step with its use.
 */
#include "xpath/XPathEvaluator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "xpath/XPathNumber.h"
#include "xpath/XPathOrder.h"

namespace {

// CollectAxis yields these axes nearest node first, which is the order positions count in. The
// nodes have to be reversed after the predicates have run, not before, to get document order.
bool IsReverse(XPathAxis axis)
{
    return axis == XPathAxis::Ancestor || axis == XPathAxis::AncestorOrSelf || axis == XPathAxis::Preceding ||
           axis == XPathAxis::PrecedingSibling;
}

// Axes whose nodes from one context are never ancestors of each other.
bool GivesAntichain(XPathAxis axis)
{
    // The default takes in axes that can return a node together with its own descendants or
    // ancestors. For the two descendant axes EvalStep also accepts the answer of the scan itself.
    switch (axis) {
    case XPathAxis::Child:
    case XPathAxis::Attribute:
    case XPathAxis::Namespace:
    case XPathAxis::Self:
    case XPathAxis::Parent:
    case XPathAxis::FollowingSibling:
    case XPathAxis::PrecedingSibling:
        return true;
    default:
        return false;
    }
}

// Axes whose scan tells whether it found nodes inside one another.
bool IsDescendant(XPathAxis axis)
{
    return axis == XPathAxis::Descendant || axis == XPathAxis::DescendantOrSelf;
}

// The label test of an element name without a namespace, resolved once per step:
// shared labels compare as pointers, the others by text.
struct CLabelKey {
    const char* shared;
    std::string_view text;
    bool Matches(const char* label) const { return (shared && label == shared) || CLabelArena::View(label) == text; }
};

} // namespace

// The tree is held by reference and the name mode is decided once here, so the document must
// outlive the evaluator and must not gain namespace declarations while it is in use. The control
// is copied, but its cancel flag is still read through the caller's pointer.
CXPathEvaluator::CXPathEvaluator(const CXPathDocument& doc, const XPathControl& control)
    : m_doc(doc), m_tree(doc.Tree()), m_control(control), m_plainNames(!doc.MayHaveDeclarations()), m_scope(doc)
{
}

CXPathEvaluator::~CXPathEvaluator() = default;

// Tick calls this at each multiple of 0x4000 visited nodes. The progress mask is a multiple of
// that interval, so the callback runs on every fourth poll: at 65536, 131072 and so on. An
// interval that does not divide 0x10000 would make it miss counts.
void CXPathEvaluator::Poll()
{
    if (m_control.cancel && m_control.cancel->load(std::memory_order_relaxed))
        throw XPathCancelled();
    if (m_control.progress && (m_visited & 0xFFFF) == 0)
        m_control.progress(m_visited);
}

// Hands out buffers as a stack: a predicate that evaluates a path of its own while a step is still
// filling its buffer gets the next one. The vectors sit behind pointers so that a reference stays
// valid when m_scratch grows. Each call needs one ReleaseScratch, in reverse order, after the last
// use of the buffer.
std::vector<XPathNode>& CXPathEvaluator::Scratch()
{
    if (m_scratchUsed == m_scratch.size())
        m_scratch.push_back(std::make_unique<std::vector<XPathNode>>());
    std::vector<XPathNode>& v = *m_scratch[m_scratchUsed++];
    v.clear();
    return v;
}

XPathValue CXPathEvaluator::Evaluate(const XPathExpr& e, const XPathNode& context)
{
    // Position and size keep their defaults of 1, so the outermost expression sees a context of a
    // single node.
    Ctx ctx;
    ctx.node = context;
    return Eval(e, ctx);
}

// --- conversions --------------------------------------------------------------

std::string CXPathEvaluator::ToString(const XPathValue& v) const
{
    switch (v.type) {
    case XPathType::String:
        return v.string;
    case XPathType::Boolean:
        return v.boolean ? "true" : "false";
    case XPathType::Number:
        return xpath::NumberText(v.number);
    case XPathType::NodeSet:
        break;
    }
    if (v.nodes.empty())
        return {};
    // A node-set converts through its first node in document order. A linear scan finds it in an
    // unordered set, which is cheaper than a sort and leaves the caller's value untouched.
    XPathNode first = v.nodes.nodes.front();
    if (!v.nodes.ordered) {
        for (const XPathNode& n : v.nodes.nodes) {
            if (xpath::Precedes(m_doc, n, first))
                first = n;
        }
    }
    std::string s;
    m_doc.AppendStringValue(first, s);
    return s;
}

double CXPathEvaluator::ToNumber(const XPathValue& v) const
{
    switch (v.type) {
    case XPathType::Number:
        return v.number;
    case XPathType::Boolean:
        return v.boolean ? 1 : 0;
    case XPathType::String:
        return xpath::ToNumber(v.string);
    case XPathType::NodeSet:
        break;
    }
    // A node-set becomes a number by way of its string-value, so its first node in document order
    // decides.
    return xpath::ToNumber(ToString(v));
}

bool CXPathEvaluator::ToBoolean(const XPathValue& v)
{
    switch (v.type) {
    case XPathType::Boolean:
        return v.boolean;
    case XPathType::Number:
        // NaN compares unequal to 0, so without the second test it would count as true.
        return v.number != 0 && !std::isnan(v.number);
    case XPathType::String:
        return !v.string.empty();
    case XPathType::NodeSet:
        break;
    }
    return !v.nodes.empty();
}

// --- expressions --------------------------------------------------------------

XPathValue CXPathEvaluator::Eval(const XPathExpr& e, const Ctx& ctx)
{
    // Dispatches on the static type of the expression. The typed methods do the work, and this
    // only wraps their result.
    switch (e.type) {
    case XPathType::Boolean:
        return XPathValue::Boolean(EvalBoolean(e, ctx));
    case XPathType::Number:
        return XPathValue::Number(EvalNumber(e, ctx));
    case XPathType::String:
        return XPathValue::String(EvalString(e, ctx));
    case XPathType::NodeSet:
        break;
    }
    XPathValue v;
    EvalNodes(e, ctx, v.nodes);
    return v;
}

// Operators are handled by op first; what is left is converted from its static type. Or and And
// stop at the first operand that settles the result, so later operands may not be evaluated at
// all.
bool CXPathEvaluator::EvalBoolean(const XPathExpr& e, const Ctx& ctx)
{
    switch (e.op) {
    case XPathOp::Or:
        for (const XPathExprPtr& a : e.args) {
            if (EvalBoolean(*a, ctx))
                return true;
        }
        return false;
    case XPathOp::And:
        for (const XPathExprPtr& a : e.args) {
            if (!EvalBoolean(*a, ctx))
                return false;
        }
        return true;
    case XPathOp::Eq:
    case XPathOp::Ne:
    case XPathOp::Lt:
    case XPathOp::Le:
    case XPathOp::Gt:
    case XPathOp::Ge:
        return Compare(e.op, *e.args[0], *e.args[1], ctx);
    default:
        break;
    }
    switch (e.type) {
    case XPathType::Boolean:
        return EvalFunction(e, ctx).boolean;
    case XPathType::Number: {
        const double n = EvalNumber(e, ctx);
        return n != 0 && !std::isnan(n);
    }
    case XPathType::String:
        return !EvalString(e, ctx).empty();
    case XPathType::NodeSet:
        break;
    }
    bool any = false;
    // The callback returns true at once, so the walk ends at the first node found.
    ForEachNode(e, ctx, [&](const XPathNode&) { return any = true; });
    return any;
}

double CXPathEvaluator::EvalNumber(const XPathExpr& e, const Ctx& ctx)
{
    switch (e.op) {
    case XPathOp::Number:
        return e.number;
    case XPathOp::Negate:
        return -EvalNumber(*e.args[0], ctx);
    case XPathOp::Arith:
        return Arith(e, ctx);
    default:
        break;
    }
    switch (e.type) {
    case XPathType::Number:
        return EvalFunction(e, ctx).number;
    case XPathType::Boolean:
        return EvalBoolean(e, ctx) ? 1 : 0;
    case XPathType::String:
        return xpath::ToNumber(EvalString(e, ctx));
    case XPathType::NodeSet:
        break;
    }
    // Goes through EvalString, which takes just the first node of the set.
    return xpath::ToNumber(EvalString(e, ctx));
}

// A chain of operators is stored flat and folded from the left; arith[i - 1] stands between args[i
// - 1] and args[i]. For 10 - 4 - 3 the value goes 10, 6, 3. Division by zero follows
// floating-point rules and gives an infinity or NaN, not an error.
double CXPathEvaluator::Arith(const XPathExpr& e, const Ctx& ctx)
{
    double v = EvalNumber(*e.args[0], ctx);
    for (size_t i = 1; i < e.args.size(); ++i) {
        const double r = EvalNumber(*e.args[i], ctx);
        switch (e.arith[i - 1]) {
        case '+':
            v += r;
            break;
        case '-':
            v -= r;
            break;
        case '*':
            v *= r;
            break;
        case '/':
            v /= r;
            break;
        default:
            v = std::fmod(v, r); // the sign of the dividend, as XPath's mod
            break;
        }
    }
    return v;
}

std::string CXPathEvaluator::EvalString(const XPathExpr& e, const Ctx& ctx)
{
    switch (e.type) {
    case XPathType::String:
        if (e.op == XPathOp::Literal)
            return e.literal;
        return EvalFunction(e, ctx).string;
    case XPathType::Number:
        return xpath::NumberText(EvalNumber(e, ctx));
    case XPathType::Boolean:
        return EvalBoolean(e, ctx) ? "true" : "false";
    case XPathType::NodeSet:
        break;
    }
    std::string s;
    // Stops after one node, and ForEachNode delivers in document order here, so this is the
    // string-value of the first node. An empty set leaves the string empty.
    ForEachNode(e, ctx, [&](const XPathNode& n) {
        m_doc.AppendStringValue(n, s);
        return true;
    });
    return s;
}

void CXPathEvaluator::EvalNodes(const XPathExpr& e, const Ctx& ctx, XPathNodeSet& out)
{
    out.clear();
    switch (e.op) {
    case XPathOp::Path:
        EvalPath(e, ctx, out);
        return;
    case XPathOp::Union: {
        // Reused for each operand, as EvalNodes clears its output first. The operands are simply
        // appended, so order is restored once at the end, and nesting between nodes of different
        // operands has to be assumed.
        XPathNodeSet part;
        for (const XPathExprPtr& a : e.args) {
            EvalNodes(*a, ctx, part);
            out.nodes.insert(out.nodes.end(), part.nodes.begin(), part.nodes.end());
        }
        xpath::SortDocumentOrder(m_doc, out.nodes);
        out.ordered = true;
        out.antichain = false;
        return;
    }
    default:
        // Any other node-set expression is treated as a function call, whose result is moved out
        // with its ordered and antichain flags.
        out = std::move(EvalFunction(e, ctx).nodes);
        return;
    }
}

// --- paths --------------------------------------------------------------------

void CXPathEvaluator::EvalPath(const XPathExpr& e, const Ctx& ctx, XPathNodeSet& out)
{
    EvalSteps(e, ctx, e.steps.size(), out);
}

// Evaluates all steps but the last into a set, then counts the last one. The path must have at
// least one step, as both size() - 1 and back() depend on it.
size_t CXPathEvaluator::CountPath(const XPathExpr& e, const Ctx& ctx)
{
    XPathNodeSet in;
    EvalSteps(e, ctx, e.steps.size() - 1, in);
    const XPathStep& last = e.steps.back();
    const XPathAxis a = last.axis;
    // Counting without a set is right only if no node can be reached from two contexts. One
    // context gives each node once; several do so on these axes when no context lies inside
    // another. With a parent step, two siblings would both count the same parent.
    const bool unique =
        in.size() == 1 || (in.ordered && in.antichain &&
                           (a == XPathAxis::Child || a == XPathAxis::Attribute || a == XPathAxis::Namespace ||
                            a == XPathAxis::Self || a == XPathAxis::Descendant || a == XPathAxis::DescendantOrSelf));
    if (!unique) {
        XPathNodeSet out;
        EvalStep(last, in, out);
        return out.size();
    }
    // Each node once: count them as the axis finds them.
    size_t n = 0;
    std::vector<XPathNode>& part = Scratch();
    bool antichain = true;
    for (const XPathNode& context : in.nodes) {
        part.clear();
        // Armed anew for each context, because CollectAxis takes the pointer and clears it. If the
        // step has a positional predicate the nodes go to part instead, so n grows through either
        // the pointer or part.size(), not both.
        m_pCount = &n;
        const size_t first = CollectAxis(last, context, part, antichain);
        // CollectAxis can return before it takes the pointer, when a constant position such as [0]
        // can match nothing. Left set, it would make a path inside a later predicate count into n.
        m_pCount = nullptr;
        ApplyPredicates(last.predicates, first, part);
        n += part.size();
    }
    ReleaseScratch();
    return n;
}

void CXPathEvaluator::EvalSteps(const XPathExpr& e, const Ctx& ctx, size_t steps, XPathNodeSet& out)
{
    XPathNodeSet cur;
    switch (e.start) {
    case XPathExpr::Start::Root:
        cur.nodes.push_back(m_doc.NodeAt(0));
        break;
    case XPathExpr::Start::Context:
        cur.nodes.push_back(ctx.node);
        break;
    case XPathExpr::Start::Filter:
        EvalNodes(*e.args[0], ctx, cur);
        if (!e.filterPredicates.empty()) {
            // Positions in the predicates of a filter expression count in document order, so the
            // set must be sorted before they run.
            if (!cur.ordered) {
                xpath::SortDocumentOrder(m_doc, cur.nodes);
                cur.ordered = true;
                cur.antichain = false;
            }
            ApplyPredicates(e.filterPredicates, 0, cur.nodes);
        }
        break;
    }
    XPathNodeSet next;
    // An empty set ends the path early, since a step from no nodes gives none. Swapping lets the
    // two sets reuse their storage from step to step.
    for (size_t i = 0; i < steps && !cur.empty(); ++i) {
        EvalStep(e.steps[i], cur, next);
        std::swap(cur, next);
    }
    out = std::move(cur);
}

// Runs one step from every node of the input and leaves the result in document order. Predicates
// are applied per context, so a[1] after several parents keeps the first a of each parent.
void CXPathEvaluator::EvalStep(const XPathStep& step, const XPathNodeSet& in, XPathNodeSet& out)
{
    out.clear();
    const bool reverse = IsReverse(step.axis);
    // With a single context the nodes are collected straight into the result. Axis order is
    // document order or its exact reverse, so no sort is needed.
    if (in.size() == 1) {
        bool antichain = true;
        const size_t first = CollectAxis(step, in.nodes.front(), out.nodes, antichain);
        ApplyPredicates(step.predicates, first, out.nodes);
        if (reverse)
            std::reverse(out.nodes.begin(), out.nodes.end());
        out.ordered = true;
        out.antichain = GivesAntichain(step.axis) || (IsDescendant(step.axis) && antichain);
        return;
    }
    std::vector<XPathNode>& part = Scratch();
    bool antichain = true;
    for (const XPathNode& context : in.nodes) {
        part.clear();
        const size_t first = CollectAxis(step, context, part, antichain);
        ApplyPredicates(step.predicates, first, part);
        if (reverse)
            std::reverse(part.begin(), part.end());
        out.nodes.insert(out.nodes.end(), part.begin(), part.end());
    }
    ReleaseScratch();
    const XPathAxis a = step.axis;
    // If no context lies inside another, their subtrees are disjoint runs in document order and
    // the parts can be joined as they are. With nested contexts this fails for children: if x
    // holds y and z, and y holds w, the contexts x and y give y, z, w, while document order is y,
    // w, z.
    if (in.ordered && in.antichain &&
        (a == XPathAxis::Child || a == XPathAxis::Attribute || a == XPathAxis::Namespace || a == XPathAxis::Self ||
         a == XPathAxis::Descendant || a == XPathAxis::DescendantOrSelf)) {
        out.ordered = true;
        out.antichain = GivesAntichain(a) || (IsDescendant(a) && antichain);
    } else if (in.ordered && (a == XPathAxis::Attribute || a == XPathAxis::Namespace || a == XPathAxis::Self)) {
        out.ordered = true;
        out.antichain = a != XPathAxis::Self || in.antichain;
    } else {
        // Parts from different contexts may overlap or interleave here, so the joined list must go
        // through the sort before it can be marked ordered.
        xpath::SortDocumentOrder(m_doc, out.nodes);
        out.ordered = true;
        out.antichain = false;
    }
}

// Tests the predicates before index first on one node as it is found, before its position is
// known. The context keeps position 1 and size 1 and each result is taken as a boolean, so a
// predicate that depends on position, or is a number, must be marked positional and stay out of
// this range.
bool CXPathEvaluator::LeadingPredicates(const XPathStep& step, size_t first, const XPathNode& node)
{
    Ctx ctx;
    ctx.node = node;
    for (size_t i = 0; i < first; ++i) {
        if (!EvalBoolean(*step.predicates[i].expr, ctx))
            return false;
    }
    return true;
}

// Filters the list once per predicate from index from on, and each predicate sees the survivors of
// the one before, renumbered from 1. The nodes must come in axis order, so that
// preceding-sibling::*[1] keeps the nearest sibling.
void CXPathEvaluator::ApplyPredicates(const std::vector<XPathPredicate>& preds, size_t from,
                                      std::vector<XPathNode>& nodes)
{
    for (size_t p = from; p < preds.size() && !nodes.empty(); ++p) {
        const XPathExpr& e = *preds[p].expr;
        if (e.op == XPathOp::Number) {
            const double n = e.number;
            // A constant position picks its node without a loop. A fraction, zero, NaN or a number
            // past the end fails the test and empties the list.
            if (n >= 1 && n <= static_cast<double>(nodes.size()) && n == std::floor(n)) {
                // Copied first, because assign must not be given a reference into the vector it
                // overwrites.
                const XPathNode keep = nodes[static_cast<size_t>(n) - 1];
                nodes.assign(1, keep);
            } else {
                nodes.clear();
            }
            continue;
        }
        Ctx ctx;
        // Taken before filtering, since the size must be that of the list this predicate started
        // with, not of the nodes kept so far.
        ctx.size = nodes.size();
        size_t kept = 0;
        for (size_t i = 0; i < nodes.size(); ++i) {
            ctx.node = nodes[i];
            ctx.position = i + 1;
            bool keep;
            if (e.type == XPathType::Number)
                keep = EvalNumber(e, ctx) == static_cast<double>(i + 1);
            else
                keep = EvalBoolean(e, ctx);
            if (keep)
                nodes[kept++] = nodes[i];
        }
        nodes.resize(kept);
    }
}

bool CXPathEvaluator::MatchElementName(const XPathStep& step, uint32_t slot)
{
    const std::string_view label = m_doc.Label(slot);
    if (step.test == XPathTest::Name) {
        // In a document without declarations, a test without a namespace needs only a text
        // comparison.
        if (m_plainNames && step.uri.empty())
            return label == step.qname;
        // The local part is compared first, so that the namespace is resolved only for elements
        // whose name already fits.
        if (CXPathDocument::LocalOf(label) != step.local)
            return false;
    }
    // A namespace test (any name in one namespace) arrives here directly. An element whose
    // namespace cannot be resolved does not match.
    const auto uri = m_scope.ElementNamespace(slot);
    return uri && *uri == step.uri;
}

bool CXPathEvaluator::MatchAttributeName(const XPathStep& step, uint32_t slot, std::string_view name)
{
    if (step.test == XPathTest::Any)
        return true;
    if (step.test == XPathTest::Name) {
        // A default namespace does not apply to attributes, so a name without a namespace is
        // compared as written.
        if (step.uri.empty())
            return name == step.qname;
        if (CXPathDocument::LocalOf(name) != step.local)
            return false;
    } else if (step.test != XPathTest::Namespace) {
        return step.test == XPathTest::Node;
    }
    const auto uri = m_scope.AttributeNamespace(slot, name);
    return uri && *uri == step.uri;
}

bool CXPathEvaluator::SimpleAttribute(const XPathStep& step) const
{
    return step.test == XPathTest::Name && step.uri.empty();
}

bool CXPathEvaluator::TestItem(const XPathStep& step, uint32_t slot)
{
    const XPathNodeKind kind = m_doc.KindOf(slot);
    switch (step.test) {
    case XPathTest::Node:
        return kind != XPathNodeKind::None;
    case XPathTest::Text:
        return kind == XPathNodeKind::Text;
    case XPathTest::Comment:
        return kind == XPathNodeKind::Comment;
    case XPathTest::Pi:
        return kind == XPathNodeKind::ProcessingInstruction &&
               (!step.hasTarget || CXPathDocument::PiTarget(m_doc.Label(slot)) == step.local);
    case XPathTest::Any:
        // Name tests on the attribute and namespace axes select attributes and namespace nodes, so
        // an element must fail them there.
        return kind == XPathNodeKind::Element && step.axis != XPathAxis::Attribute && step.axis != XPathAxis::Namespace;
    case XPathTest::Name:
    case XPathTest::Namespace:
        return kind == XPathNodeKind::Element && step.axis != XPathAxis::Attribute &&
               step.axis != XPathAxis::Namespace && MatchElementName(step, slot);
    }
    return false;
}

bool CXPathEvaluator::TestNode(const XPathStep& step, const XPathNode& node)
{
    if (node.IsItem())
        return TestItem(step, node.slot);
    if (step.test == XPathTest::Node)
        return true;
    if (node.IsAttribute()) {
        // On other axes a name test means elements, so self::id does not match an attribute named
        // id. Only node(), accepted above, does.
        if (step.axis != XPathAxis::Attribute || step.test == XPathTest::Text || step.test == XPathTest::Comment ||
            step.test == XPathTest::Pi)
            return false;
        return MatchAttributeName(step, node.slot, m_doc.PropertyAt(node.slot, node.Index()).first);
    }
    // A namespace node: its name is its prefix, in no namespace.
    if (step.axis != XPathAxis::Namespace)
        return false;
    if (step.test == XPathTest::Any)
        return true;
    if (step.test != XPathTest::Name || !step.uri.empty())
        return false;
    return m_doc.QualifiedName(node) == step.local;
}

size_t CXPathEvaluator::CollectAxis(const XPathStep& step, const XPathNode& c, std::vector<XPathNode>& out,
                                    bool& antichain)
{
    const std::vector<XPathPredicate>& preds = step.predicates;
    size_t first = 0;
    // Predicates before the first positional one can be tested node by node during the walk. The
    // returned index tells the caller where ApplyPredicates has to go on.
    while (first < preds.size() && !preds[first].positional)
        ++first;
    // [n] right after them: the first n nodes are all it needs.
    size_t limit = std::numeric_limits<size_t>::max();
    if (first < preds.size() && preds[first].expr->op == XPathOp::Number) {
        const double n = preds[first].expr->number;
        // For a[@k][3] the walk ends at the third a that has k, and ApplyPredicates then picks it
        // out of the three. A number that is no possible position gives 0 and skips the walk; the
        // upper bound keeps the cast within the range of a 64-bit size_t.
        limit = n >= 1 && n == std::floor(n) && n < 4e18 ? static_cast<size_t>(n) : 0;
        if (limit == 0)
            return first;
    }
    // Counting (count() of the last step): nothing is kept. Taken here, before any
    // predicate evaluates a path of its own.
    size_t* const count = first == preds.size() ? m_pCount : nullptr;
    m_pCount = nullptr;
    size_t taken = 0;
    // Adds the node when the leading predicates hold; true when the limit is reached.
    const auto take = [&](const XPathNode& n) {
        if (first == 0 || LeadingPredicates(step, first, n)) {
            if (count)
                ++*count;
            else
                out.push_back(n);
            ++taken;
        }
        return taken >= limit;
    };
    const bool plainName = step.test == XPathTest::Name && m_plainNames && step.uri.empty();
    const CLabelKey key{plainName ? m_tree.SharedLabel(step.qname) : nullptr, step.qname};
    // The node test for items on the axes that run over items.
    const auto test = [&](uint32_t s) {
        // The two commonest tests read the slot's data and label directly and skip the kind lookup
        // in TestItem. They must accept the same items as TestItem does.
        if (plainName)
            return m_tree.SlotData(s) != 0 && key.Matches(m_tree.SlotLabel(s));
        if (step.test == XPathTest::Any)
            return m_tree.SlotData(s) != 0;
        return TestItem(step, s);
    };
    // Pre-order over the subtree below r (r itself excluded); stops when f says so.
    const auto walkBelow = [&](uint32_t r, auto&& f) {
        // Slot 0 is the document root and is nobody's child or sibling, so 0 can mark the end in
        // this and the other link walks.
        for (uint32_t s = m_tree.SlotFirstChild(r); s; s = m_doc.NextInSubtree(s, r)) {
            Tick();
            if (f(s))
                return true;
        }
        return false;
    };
    // Reverse document order over the subtree of r, r itself last.
    const auto walkReverse = [&](uint32_t r, auto&& f) {
        // Starts at the last, deepest node. From each node it goes to the deepest last node of the
        // previous sibling, or to the parent when there is none. If r holds a and c, and a holds
        // b, the order is c, b, a, r.
        uint32_t x = r;
        while (const uint32_t l = m_tree.SlotLastChild(x))
            x = l;
        while (true) {
            Tick();
            if (f(x))
                return true;
            if (x == r)
                return false;
            if (uint32_t p = m_tree.SlotPrev(x)) {
                x = p;
                while (const uint32_t l = m_tree.SlotLastChild(x))
                    x = l;
            } else {
                x = m_tree.SlotParent(x);
            }
        }
    };
    const auto item = [&](uint32_t s) { return m_doc.NodeAt(s); };

    switch (step.axis) {
    case XPathAxis::Child:
        if (!c.IsItem())
            break;
        for (uint32_t s = m_tree.SlotFirstChild(c.slot); s; s = m_tree.SlotNext(s)) {
            Tick();
            if (test(s) && take(item(s)))
                break;
        }
        break;
    case XPathAxis::Descendant:
    case XPathAxis::DescendantOrSelf: {
        const bool self = step.axis == XPathAxis::DescendantOrSelf && TestNode(step, c);
        if (self && take(c))
            break;
        if (!c.IsItem())
            break;
        const uint32_t r = c.slot;
        if (m_tree.SlotsInDocumentOrder()) {
            // The tight loop: the subtree is a run of slots; freed ones have no generation.
            const uint32_t end = m_doc.SubtreeEnd(r);
            uint32_t matchEnd = self ? end : 0; // the end of the last match's subtree
            for (uint32_t s = r + 1; s < end; ++s) {
                Tick();
                if (m_tree.SlotGen(s) == 0 || !test(s))
                    continue;
                // A match that starts before the end of the previous match's subtree lies inside
                // it: after a match at slot 4 whose subtree ends at 9, a match at 6 is nested.
                // This looks at the node test alone, so a match that a predicate rejects can clear
                // the flag too, which costs a sort later but no wrong order.
                if (antichain) {
                    if (s < matchEnd)
                        antichain = false;
                    else
                        matchEnd = m_doc.SubtreeEnd(s);
                }
                if (take(item(s)))
                    break;
            }
            break;
        }
        // The same over the slots' links, for a document whose slots are out of order.
        uint32_t s = m_tree.SlotFirstChild(r);
        int depth = 1;
        // The depth of the outermost match the walk is still inside, or -1 if there is none; the
        // context node itself is depth 0.
        int matchDepth = self && taken ? 0 : -1;
        while (s) {
            Tick();
            if (test(s)) {
                if (matchDepth >= 0)
                    antichain = false;
                else
                    matchDepth = depth;
                if (take(item(s)))
                    break;
            }
            if (const uint32_t ch = m_tree.SlotFirstChild(s)) {
                s = ch;
                ++depth;
                continue;
            }
            // Climbs until a node has a next sibling, or until r is reached, which ends the walk
            // before it can leave the subtree.
            while (s != r && !m_tree.SlotNext(s)) {
                s = m_tree.SlotParent(s);
                --depth;
            }
            if (s == r)
                break;
            s = m_tree.SlotNext(s);
            // Moving to a sibling at or above the depth of the open match leaves its subtree, so
            // the next match is not nested in it.
            if (depth <= matchDepth)
                matchDepth = -1;
        }
        break;
    }
    case XPathAxis::Attribute: {
        if (!c.IsItem() || !m_doc.IsElementSlot(c.slot))
            break;
        const uint32_t gen = m_tree.SlotGen(c.slot);
        if (SimpleAttribute(step)) {
            const size_t i = m_doc.FindProperty(c.slot, step.qname);
            // Namespace declarations are stored among the properties but are not attributes in
            // XPath, so they are left out here and in the loop below.
            if (i != std::string_view::npos && !CXPathDocument::IsDeclaration(step.qname))
                take({c.slot, gen, XPathNode::kAttribute | static_cast<uint32_t>(i)});
            break;
        }
        if (step.test != XPathTest::Node && step.test != XPathTest::Any && step.test != XPathTest::Name &&
            step.test != XPathTest::Namespace)
            break;
        const size_t n = m_doc.PropertyCount(c.slot);
        for (size_t i = 0; i < n; ++i) {
            const std::string_view name = m_doc.PropertyAt(c.slot, i).first;
            if (CXPathDocument::IsDeclaration(name) || !MatchAttributeName(step, c.slot, name))
                continue;
            if (take({c.slot, gen, XPathNode::kAttribute | static_cast<uint32_t>(i)}))
                break;
        }
        break;
    }
    case XPathAxis::Namespace: {
        if (!c.IsItem() || !m_doc.IsElementSlot(c.slot))
            break;
        std::vector<CXPathDocument::Binding> scope;
        m_doc.InScope(c.slot, scope);
        const uint32_t gen = m_tree.SlotGen(c.slot);
        for (size_t i = 0; i < scope.size(); ++i) {
            // The node is identified by its element and its index in the list of bindings in
            // scope.
            const XPathNode n{c.slot, gen, XPathNode::kNamespace | static_cast<uint32_t>(i)};
            if (TestNode(step, n) && take(n))
                break;
        }
        break;
    }
    case XPathAxis::Self:
        if (TestNode(step, c))
            take(c);
        break;
    case XPathAxis::Parent: {
        if (c.IsItem() && c.slot == 0)
            break;
        // An attribute or namespace node carries the slot of its element, so that slot is already
        // its parent.
        const XPathNode p = item(c.IsItem() ? m_tree.SlotParent(c.slot) : c.slot);
        if (TestNode(step, p))
            take(p);
        break;
    }
    case XPathAxis::Ancestor:
    case XPathAxis::AncestorOrSelf: {
        if (step.axis == XPathAxis::AncestorOrSelf && TestNode(step, c) && take(c))
            break;
        if (c.IsItem() && c.slot == 0)
            break;
        // The end test is inside the loop because slot 0, the root, is an ancestor too and must be
        // tested before the walk stops.
        for (uint32_t s = c.IsItem() ? m_tree.SlotParent(c.slot) : c.slot;; s = m_tree.SlotParent(s)) {
            Tick();
            if (TestItem(step, s) && take(item(s)))
                break;
            if (s == 0)
                break;
        }
        break;
    }
    case XPathAxis::FollowingSibling:
        if (!c.IsItem() || c.slot == 0)
            break;
        for (uint32_t s = m_tree.SlotNext(c.slot); s; s = m_tree.SlotNext(s)) {
            Tick();
            if (test(s) && take(item(s)))
                break;
        }
        break;
    case XPathAxis::PrecedingSibling:
        if (!c.IsItem() || c.slot == 0)
            break;
        for (uint32_t s = m_tree.SlotPrev(c.slot); s; s = m_tree.SlotPrev(s)) {
            Tick();
            if (test(s) && take(item(s)))
                break;
        }
        break;
    case XPathAxis::Following: {
        if (c.slot == 0)
            break;
        const auto visit = [&](uint32_t s) { return test(s) && take(item(s)); };
        // An attribute or namespace node is followed by its element's content.
        if (!c.IsItem() && walkBelow(c.slot, visit))
            break;
        bool done = false;
        // For the context and each of its ancestors, takes the later siblings with their subtrees.
        // This gives document order and leaves out the context's own descendants.
        for (uint32_t a = c.slot; a && !done; a = m_tree.SlotParent(a)) {
            for (uint32_t s = m_tree.SlotNext(a); s && !done; s = m_tree.SlotNext(s)) {
                Tick();
                done = visit(s) || walkBelow(s, visit);
            }
        }
        break;
    }
    case XPathAxis::Preceding: {
        if (c.slot == 0)
            break;
        const auto visit = [&](uint32_t s) { return test(s) && take(item(s)); };
        bool done = false;
        // The mirror image: earlier siblings of the context and of each ancestor, each subtree
        // walked backwards. The ancestors themselves are not visited, as they do not belong to
        // this axis.
        for (uint32_t a = c.slot; a && !done; a = m_tree.SlotParent(a)) {
            for (uint32_t s = m_tree.SlotPrev(a); s && !done; s = m_tree.SlotPrev(s))
                done = walkReverse(s, visit);
        }
        break;
    }
    }
    return first;
}
