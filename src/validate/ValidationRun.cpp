/*
 * Drives a run through its steps: Start once, then Advance until it reports the end, with Release
 * after success, failure or lack of memory.
 */
#include "validate/ValidationRun.h"

#include <new>

#include "model/StringTable.h"
#include "validate/ValidationResult.h"

bool CValidationRun::Step(Clock::time_point deadline)
{
    try {
        // Stays true when Start fails, so the run ends in this step and is released without
        // Advance being called.
        bool done = true;
        if (!m_started) {
            m_started = true;
            if (!Start())
                m_result.status = ValidationStatus::Failed;
            else
                done = Advance(deadline);
        } else {
            done = Advance(deadline);
        }
        if (done)
            Release();
        return done;
    } catch (const std::bad_alloc&) {
        m_result.messages.push_back(str::kValidateOutOfMemory);
        m_result.status = ValidationStatus::Failed;
        Release();
        return true;
    }
}

bool CValidationRun::Cancelled()
{
    if (!m_progress.cancel.load(std::memory_order_relaxed))
        return false;
    m_result.status = ValidationStatus::Cancelled;
    return true;
}
