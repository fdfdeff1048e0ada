#pragma once
// One evaluation on a worker thread, so that a long one never holds up the window:
// the document's namespace declarations learnt first where they are not known, the
// expression compiled with the prefix table they complete, then evaluated. The
// worker only reads the store and the records; whoever starts it keeps the document
// unchanged until it is done (the window holds edits back meanwhile). Cancel raises
// the engine's flag, which it reads every few thousand nodes.

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "xpath/XPathExpression.h"
#include "xpath/XPathPrefixTable.h"

class CXPathDocument;

struct XPathRunRequest {
    std::string expression; // empty: only learn the declarations
    CXPathPrefixTable prefixes;
    bool learn = false; // learn the document's declarations first
};

struct XPathRunOutcome {
    bool learnt = false;        // the declarations are known; prefixes holds them
    CXPathPrefixTable prefixes; // the request's table, completed with the declarations learnt
    bool evaluated = false;     // result holds the value (or the error that stopped it)
    XPathError error;           // what stopped the run: a compile error, or Cancelled
    XPathResult result;
    bool outOfMemory = false;
};

class CXPathRunner {
public:
    // Called on the worker, before the evaluation, with the cancel flag (tests hold
    // the worker there).
    using Hook = std::function<void(const std::atomic<bool>& cancel)>;

    CXPathRunner() = default;
    ~CXPathRunner() { Stop(); }
    CXPathRunner(const CXPathRunner&) = delete;
    CXPathRunner& operator=(const CXPathRunner&) = delete;

    // Starts a run (one at a time: a run under way is stopped first); done is called
    // on the worker when it has finished, then Take gives the outcome.
    void Start(CXPathDocument& doc, XPathRunRequest request, std::function<void()> done);
    bool IsRunning() const { return m_worker.joinable(); }
    void Cancel() { m_cancel.store(true, std::memory_order_relaxed); }
    // Cancels a run under way and waits for its worker.
    void Stop();
    // Waits for the worker and hands over what it found.
    XPathRunOutcome Take();

    void SetBeforeEvaluate(Hook hook) { m_beforeEvaluate = std::move(hook); }

private:
    void Run(CXPathDocument& doc, XPathRunRequest request);

    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    XPathRunOutcome m_outcome; // the worker's until it is joined
    Hook m_beforeEvaluate;
};
