#pragma once
// One way of validating (a schema kind's), run in steps by CValidationJob.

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
    // Goes on until the deadline (a step of a few hundred items past it at most);
    // true once finished, with the result's status set. A cancel ends it at the
    // next look.
    virtual bool Step(Clock::time_point deadline) = 0;
};
