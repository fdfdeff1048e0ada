#pragma once
// How many bytes the calling thread has read from files so far, where the system
// keeps that count (Linux: /proc/thread-self/io). A parse on a worker thread uses the
// difference between two readings as the share of its file read, without the parser
// having to report its reads.

#include <cstdint>
#include <optional>

class CThreadReadCounter {
public:
    // The bytes read by this thread since it started; nothing where the system does not tell.
    static std::optional<uint64_t> BytesRead();
};
