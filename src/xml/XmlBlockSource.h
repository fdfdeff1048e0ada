#pragma once
// Where a parse session reads its input from: a file, or a buffer in memory.

#include <sys/types.h>

class IXmlBlockSource {
public:
    virtual ~IXmlBlockSource() = default;
    // Points block at the next block of input and returns its size: 0 at the end, or
    // -1 with errno set. The block stays valid until the next call.
    virtual ssize_t Next(const char*& block) = 0;
};
