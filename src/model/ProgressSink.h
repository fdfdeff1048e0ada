#pragma once
// Passes every write on to a target and reports the bytes written so far after each
// one, so a long save can show its progress. The writer's buffer hands on large
// blocks, so the report comes once per block, not per piece.

#include <cstdint>
#include <functional>

#include "files/FileSink.h"

// Called with the bytes written so far.
using SaveProgress = std::function<void(uint64_t)>;

class CProgressSink : public IByteSink {
public:
    CProgressSink(IByteSink& target, const SaveProgress& progress) : m_target(target), m_progress(progress) {}

    bool Write(const char* data, size_t size) override
    {
        const bool ok = m_target.Write(data, size);
        m_written += size;
        if (m_progress)
            m_progress(m_written);
        return ok;
    }

private:
    IByteSink& m_target;
    const SaveProgress& m_progress;
    uint64_t m_written = 0;
};
