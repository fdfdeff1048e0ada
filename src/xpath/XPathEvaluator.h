#pragma once
// Evaluates a compiled expression over the document. It only reads the store and
// the records, so it may run on a worker thread while the document is left alone.
// Every walk over the tree follows the slots' links with no recursion; the
// evaluation recurses only on the expression's own (limited) nesting.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xpath/XPathDocument.h"
#include "xpath/XPathScope.h"
#include "xpath/XPathSyntax.h"
#include "xpath/XPathValue.h"

// How an evaluation can be stopped and followed: the flag is read, and progress
// called with the number of nodes visited so far, every few thousand nodes.
struct XPathControl {
    const std::atomic<bool>* cancel = nullptr;
    std::function<void(uint64_t visited)> progress;
};

// Thrown out of Evaluate when the cancel flag was raised.
struct XPathCancelled {};

class CXPathEvaluator {
public:
    CXPathEvaluator(const CXPathDocument& doc, const XPathControl& control);
    ~CXPathEvaluator();
    CXPathEvaluator(const CXPathEvaluator&) = delete;
    CXPathEvaluator& operator=(const CXPathEvaluator&) = delete;

    XPathValue Evaluate(const XPathExpr& e, const XPathNode& context);
    uint64_t Visited() const { return m_visited; }

    // Conversions, as the functions string(), number() and boolean() do them.
    std::string ToString(const XPathValue& v) const;
    double ToNumber(const XPathValue& v) const;
    static bool ToBoolean(const XPathValue& v);

private:
    struct Ctx {
        XPathNode node;
        size_t position = 1;
        size_t size = 1;
    };

    XPathValue Eval(const XPathExpr& e, const Ctx& ctx);
    bool EvalBoolean(const XPathExpr& e, const Ctx& ctx);
    double EvalNumber(const XPathExpr& e, const Ctx& ctx);
    std::string EvalString(const XPathExpr& e, const Ctx& ctx);
    void EvalNodes(const XPathExpr& e, const Ctx& ctx, XPathNodeSet& out);
    XPathValue EvalFunction(const XPathExpr& e, const Ctx& ctx);
    bool Compare(XPathOp op, const XPathExpr& l, const XPathExpr& r, const Ctx& ctx);
    double Arith(const XPathExpr& e, const Ctx& ctx);

    // Paths.
    void EvalPath(const XPathExpr& e, const Ctx& ctx, XPathNodeSet& out);
    // The path's start and its first steps.
    void EvalSteps(const XPathExpr& e, const Ctx& ctx, size_t steps, XPathNodeSet& out);
    // count() of a path, without keeping its last step's nodes where each comes once.
    size_t CountPath(const XPathExpr& e, const Ctx& ctx);
    void EvalStep(const XPathStep& step, const XPathNodeSet& in, XPathNodeSet& out);
    // The nodes of the step's axis from the context that pass its node test and its
    // predicates before the first positional one, in axis order, at most limit;
    // returns the index of the first predicate not applied.
    size_t CollectAxis(const XPathStep& step, const XPathNode& context, std::vector<XPathNode>& out, bool& antichain);
    void ApplyPredicates(const std::vector<XPathPredicate>& preds, size_t from, std::vector<XPathNode>& nodes);
    // Whether a node passes a step's node test (and its leading predicates up to first).
    bool TestItem(const XPathStep& step, uint32_t slot);
    bool TestNode(const XPathStep& step, const XPathNode& node);
    bool LeadingPredicates(const XPathStep& step, size_t first, const XPathNode& node);
    bool MatchElementName(const XPathStep& step, uint32_t slot);
    bool MatchAttributeName(const XPathStep& step, uint32_t slot, std::string_view name);
    // An attribute step without a namespace (@name): one lookup in the record.
    bool SimpleAttribute(const XPathStep& step) const;

    // Iterates the nodes of a node-set expression without building the set where it
    // is one step from the context (@id, text(), name, .), else from the set; f
    // returns true to stop. Order: the axis's, fine for tests of existence.
    template <class F> void ForEachNode(const XPathExpr& e, const Ctx& ctx, F&& f);

    // The string-value of a node, a view of the store where it can be one.
    std::string_view StringOf(const XPathNode& node, std::string& scratch) const
    {
        return m_doc.StringValue(node, scratch);
    }
    void SortNodes(XPathNodeSet& set);
    std::vector<XPathNode>& Scratch();
    void ReleaseScratch() { --m_scratchUsed; }

    void Tick()
    {
        if ((++m_visited & 0x3FFF) == 0)
            Poll();
    }
    void Poll();

    const CXPathDocument& m_doc;
    const CTreeStore& m_tree;
    XPathControl m_control;
    bool m_plainNames; // the document declares no namespace: names match as written
    uint64_t m_visited = 0;
    size_t* m_pCount = nullptr; // CollectAxis counts into it instead of keeping nodes
    std::vector<std::unique_ptr<std::vector<XPathNode>>> m_scratch;
    size_t m_scratchUsed = 0;
    CXPathScope m_scope;
    // id(): the elements by ID value, built on first use.
    std::unique_ptr<std::unordered_map<std::string_view, XPathNode>> m_pIds;
};

template <class F> void CXPathEvaluator::ForEachNode(const XPathExpr& e, const Ctx& ctx, F&& f)
{
    if (e.op == XPathOp::Path && e.start == XPathExpr::Start::Context && e.steps.size() == 1 &&
        e.steps[0].predicates.empty()) {
        const XPathStep& step = e.steps[0];
        const XPathNode& c = ctx.node;
        switch (step.axis) {
        case XPathAxis::Self:
            if (TestNode(step, c))
                f(c);
            return;
        case XPathAxis::Attribute:
            if (SimpleAttribute(step)) {
                if (c.IsItem() && m_doc.IsElementSlot(c.slot) && !CXPathDocument::IsDeclaration(step.qname)) {
                    const size_t i = m_doc.FindProperty(c.slot, step.qname);
                    if (i != std::string_view::npos)
                        f(XPathNode{c.slot, c.gen, XPathNode::kAttribute | static_cast<uint32_t>(i)});
                }
                return;
            }
            break;
        case XPathAxis::Child:
            if (!c.IsItem())
                return;
            for (uint32_t s = m_tree.SlotFirstChild(c.slot); s; s = m_tree.SlotNext(s)) {
                Tick();
                if (TestItem(step, s) && f(m_doc.NodeAt(s)))
                    return;
            }
            return;
        default:
            break;
        }
    }
    XPathNodeSet set;
    EvalNodes(e, ctx, set);
    if (!set.ordered)
        SortNodes(set);
    for (const XPathNode& n : set.nodes) {
        if (f(n))
            return;
    }
}
