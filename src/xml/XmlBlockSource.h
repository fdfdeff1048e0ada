#pragma once
// Where a parse session reads its input from: a file, a pipe, or a buffer in memory.

#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <string_view>

class IXmlBlockSource {
public:
    virtual ~IXmlBlockSource() = default;
    // Points block at the next block of input and returns its size: 0 at the end, or
    // -1 with errno set. The block stays valid until the next call.
    virtual ssize_t Next(const char*& block) = 0;
};

// A document in memory, handed over in blocks of the given size.
class CXmlBufferSource : public IXmlBlockSource {
public:
    CXmlBufferSource(std::string_view data, size_t blockSize)
        : m_data(data), m_blockSize(std::max<size_t>(blockSize, 1))
    {
    }

    ssize_t Next(const char*& block) override
    {
        const size_t n = std::min(m_blockSize, m_data.size() - m_pos);
        block = m_data.data() + m_pos;
        m_pos += n;
        return static_cast<ssize_t>(n);
    }

private:
    std::string_view m_data;
    size_t m_blockSize;
    size_t m_pos = 0;
};
