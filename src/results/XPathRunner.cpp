/*
 * Runs one pass of learning, compiling and evaluating on its own thread. Start launches Run, which
 * fills m_outcome, and then done is called; Take joins the thread and moves the outcome out. No
 * lock guards m_outcome, so the join must come before the owner reads it.
 */
#include "results/XPathRunner.h"

#include <new>
#include <utility>

#include "xpath/XPathDocument.h"

void CXPathRunner::Start(CXPathDocument& doc, XPathRunRequest request, std::function<void()> done)
{
    Stop();
    // Cleared after Stop, which raises the flag itself; otherwise the new run would start
    // cancelled.
    m_cancel.store(false, std::memory_order_relaxed);
    m_outcome = XPathRunOutcome();
    m_worker = std::thread([this, &doc, request = std::move(request), done = std::move(done)]() mutable {
        Run(doc, std::move(request));
        // Still on the worker, so done must not call Take: a thread cannot join itself. IsRunning
        // stays true until the join.
        if (done)
            done();
    });
}

void CXPathRunner::Run(CXPathDocument& doc, XPathRunRequest request)
{
    XPathRunOutcome& out = m_outcome;
    try {
        out.prefixes = std::move(request.prefixes);
        if (request.learn) {
            if (!doc.LearnDeclarations(&m_cancel)) {
                out.error.code = XPathErrorCode::Cancelled;
                return;
            }
            out.prefixes.AddDeclarations(doc.Declarations());
            out.learnt = true;
        }
        if (request.expression.empty())
            return;
        const CXPathExpression expression = CXPathExpression::Compile(request.expression, out.prefixes, out.error);
        if (out.error)
            return;
        if (m_beforeEvaluate)
            m_beforeEvaluate(m_cancel);
        out.result = expression.Evaluate(doc, XPathControl{&m_cancel, {}});
        out.evaluated = true;
        out.error = out.result.error;
    } catch (const std::bad_alloc&) {
        // A node-set or a string larger than the memory: nothing of it is kept.
        out.result = XPathResult();
        // Declarations learnt before the failure stay in the outcome.
        out.evaluated = false;
        out.outOfMemory = true;
    }
}

void CXPathRunner::Stop()
{
    if (!m_worker.joinable())
        return;
    Cancel();
    m_worker.join();
}

XPathRunOutcome CXPathRunner::Take()
{
    if (m_worker.joinable())
        m_worker.join();
    return std::move(m_outcome);
}
