/*
 * Parses XML from a file or from memory through one CXmlParseSession, which pulls blocks from an
 * IXmlBlockSource and is given the caller's handler. The file source gathers read() calls into a
 * buffer of its own; the memory source hands out slices of the caller's data without copying.
 * Failure to open the file, or a path that is a directory, is reported as FileError before any
 * session exists.
 */
#include "platform/XmlParser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/XmlBlockSource.h"
#include "platform/XmlParseSession.h"

namespace {

// A file descriptor that closes itself.
class CFileHandle {
public:
    explicit CFileHandle(int fd) : m_fd(fd) {}
    ~CFileHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor twice, and by then its number could belong to another
    // file.
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// A file, read in whole blocks (a pipe or a slow file may give less per read).
class CFileSource : public IXmlBlockSource {
public:
    CFileSource(int fd, std::atomic<uint64_t>* bytesRead)
        : m_fd(fd), m_buffer(CXmlParser::kBlockSize), m_bytesRead(bytesRead)
    {
    }

    // Returns the bytes placed in block, 0 at the end of the file, or -1 on a read error. The
    // block points into m_buffer, so the next call overwrites it.
    ssize_t Next(const char*& block) override
    {
        char* buf = m_buffer.data();
        const size_t cap = m_buffer.size();
        block = buf;
        size_t total = 0;
        while (total < cap) {
            const ssize_t n = ::read(m_fd, buf + total, cap - total);
            if (n < 0) {
                // A signal interrupted the read before it got any data; the same read is tried
                // again.
                if (errno == EINTR)
                    continue;
                return -1;
            }
            if (n == 0)
                break;
            total += static_cast<size_t>(n);
            m_read += static_cast<uint64_t>(n);
            // Stored after each read, not each block, so a slow file still shows progress. Relaxed
            // order is enough for a plain running total.
            if (m_bytesRead)
                m_bytesRead->store(m_read, std::memory_order_relaxed);
        }
        return static_cast<ssize_t>(total);
    }

private:
    int m_fd;
    std::vector<char> m_buffer;
    std::atomic<uint64_t>* m_bytesRead;
    uint64_t m_read = 0;
};

// A document in memory, handed over in blocks of the given size.
class CBufferSource : public IXmlBlockSource {
public:
    // At least 1, since a block size of 0 would never advance m_pos.
    CBufferSource(std::string_view data, size_t blockSize) : m_data(data), m_blockSize(std::max<size_t>(blockSize, 1))
    {
    }

    ssize_t Next(const char*& block) override
    {
        // Ten bytes in blocks of 4 come out as 4, 4, 2 and then 0.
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

} // namespace

std::string XmlParseResult::Description() const
{
    switch (status) {
    case XmlStatus::Ok:
        return "No error.";
    case XmlStatus::FileError:
        return "The file cannot be read: " + reason + ".";
    default:
        return "Error on line " + std::to_string(line) + ": found " + found + " while expecting " + expected + ".";
    }
}

XmlParseResult CXmlParser::ParseFile(const std::string& path, IXmlContentHandler& handler,
                                     std::atomic<uint64_t>* bytesRead)
{
    CFileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        XmlParseResult result;
        result.status = XmlStatus::FileError;
        result.reason = std::strerror(errno);
        return result;
    }
    struct stat st {};
    // Opening a directory read-only succeeds on Linux and only read() fails, so it is caught here.
    // Pipes pass this test.
    if (::fstat(file.Get(), &st) == 0 && S_ISDIR(st.st_mode)) {
        XmlParseResult result;
        result.status = XmlStatus::FileError;
        result.reason = std::strerror(EISDIR);
        return result;
    }
    CFileSource source(file.Get(), bytesRead);
    CXmlParseSession session(handler);
    return session.Run(source);
}

XmlParseResult CXmlParser::ParseBuffer(std::string_view data, IXmlContentHandler& handler, size_t blockSize)
{
    CBufferSource source(data, blockSize);
    CXmlParseSession session(handler);
    return session.Run(source);
}
