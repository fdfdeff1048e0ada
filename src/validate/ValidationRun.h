#pragma once
// One way of validating (a schema kind's), run in steps by CValidationJob. The
// steps' frame is here: the first one starts the run, a lack of memory ends it with
// its message, and a finished run lets its libxml2 objects go.

#include <atomic>
#include <chrono>
#include <cstdint>

struct CValidationResult;

// Shared between a run and the job: what the pane reads while steps go on.
struct CValidationProgress {
    std::atomic<uint64_t> items{0}; // replayed or written
    std::atomic<bool> cancel{false};
};

class CValidationRun {
public:
    using Clock = std::chrono::steady_clock;
    virtual ~CValidationRun() = default;
    CValidationRun(const CValidationRun&) = delete;
    CValidationRun& operator=(const CValidationRun&) = delete;

    // Goes on until the deadline (a round of a few hundred items past it at most);
    // true once finished, with the result's status set. A cancel ends it at the
    // next look.
    bool Step(Clock::time_point deadline);

protected:
    CValidationRun(CValidationResult& result, CValidationProgress& progress) : m_result(result), m_progress(progress) {}
    // Reads the schema and sets up; false, with the reasons in the result's messages,
    // when the document cannot be validated.
    virtual bool Start() = 0;
    // Validates until the deadline; true once finished, with the status set.
    virtual bool Advance(Clock::time_point deadline) = 0;
    // Lets the libxml2 objects go.
    virtual void Release() = 0;
    // True, with the status set, when a cancel was asked for (the runs look between rounds).
    bool Cancelled();

    CValidationResult& m_result;
    CValidationProgress& m_progress;

private:
    bool m_started = false;
};
