#include "xml/XmlParser.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "xml/XmlBlockSource.h"
#include "xml/XmlParseSession.h"
#include "xml/XmlSplitParse.h"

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
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Fills buf from fd: whole unless the file ends (a pipe or a slow file may give less
// per read). From fd's offset, or with pread from *at, which moves on. The bytes
// read, or -1 with errno set.
ssize_t ReadBlock(int fd, char* buf, size_t cap, uint64_t* at = nullptr)
{
    size_t total = 0;
    while (total < cap) {
        const ssize_t n = at ? ::pread(fd, buf + total, cap - total, static_cast<off_t>(*at + total))
                             : ::read(fd, buf + total, cap - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        total += static_cast<size_t>(n);
    }
    if (at)
        *at += total;
    return static_cast<ssize_t>(total);
}

// The bytes handed to the parser so far, published after each block for a watcher.
class CHandedBytes {
public:
    explicit CHandedBytes(std::atomic<uint64_t>* out) : m_out(out) {}
    void Add(ssize_t got)
    {
        m_total += static_cast<uint64_t>(got);
        if (m_out)
            m_out->store(m_total, std::memory_order_relaxed);
    }

private:
    std::atomic<uint64_t>* m_out;
    uint64_t m_total = 0;
};

// A file, read in whole blocks on the parsing thread.
class CFileSource : public IXmlBlockSource {
public:
    CFileSource(int fd, std::atomic<uint64_t>* bytesRead)
        : m_fd(fd), m_buffer(CXmlParser::kBlockSize), m_handed(bytesRead)
    {
    }

    ssize_t Next(const char*& block) override
    {
        block = m_buffer.data();
        const ssize_t got = ReadBlock(m_fd, m_buffer.data(), m_buffer.size());
        if (got > 0)
            m_handed.Add(got);
        return got;
    }

private:
    int m_fd;
    std::vector<char> m_buffer;
    CHandedBytes m_handed;
};

// A named pipe or a device, opened without blocking: its bytes are handed on as they
// come, each read after poll says there are some (or that the writer has gone: the
// end). Before any writer comes poll waits, as a blocking open would, and looks at
// stop every kStopCheckMs meanwhile.
class CStreamSource : public IXmlBlockSource {
public:
    static constexpr int kStopCheckMs = 50;

    CStreamSource(int fd, std::atomic<uint64_t>* bytesRead, const std::atomic<bool>* stop)
        : m_fd(fd), m_buffer(CXmlParser::kBlockSize), m_handed(bytesRead), m_stop(stop)
    {
    }

    ssize_t Next(const char*& block) override
    {
        block = m_buffer.data();
        for (;;) {
            if (m_stop && m_stop->load(std::memory_order_relaxed)) {
                errno = ECANCELED;
                return -1;
            }
            pollfd ready{m_fd, POLLIN, 0};
            const int polled = ::poll(&ready, 1, kStopCheckMs);
            if (polled < 0 && errno != EINTR)
                return -1;
            if (polled <= 0)
                continue;
            const ssize_t got = ::read(m_fd, m_buffer.data(), m_buffer.size());
            if (got > 0)
                m_handed.Add(got);
            if (got >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                return got;
        }
    }

private:
    int m_fd;
    std::vector<char> m_buffer;
    CHandedBytes m_handed;
    const std::atomic<bool>* m_stop;
};

// A large file, read ahead on a thread of its own into a few blocks, so that the
// parsing thread spends no time in the system's copy. Blocks come in file order;
// a read error comes in its place. The bytes count as read when they are handed on.
class CReadAheadSource : public IXmlBlockSource {
public:
    // From fd's offset, or with pread from `from` on; in blocks of blockSize bytes, at
    // most `ahead` of them read ahead of the one with the parser (1 or 2).
    CReadAheadSource(int fd, std::atomic<uint64_t>* bytesRead, std::optional<uint64_t> from = std::nullopt,
                     size_t blockSize = CXmlParser::kBlockSize, size_t ahead = 2)
        : m_fd(fd), m_handed(bytesRead), m_from(from), m_blockSize(blockSize),
          m_slotCount(std::clamp<size_t>(ahead + 1, 2, kSlots))
    {
        for (size_t i = 0; i < m_slotCount; ++i)
            m_slots[i].data = std::make_unique_for_overwrite<char[]>(m_blockSize);
        m_thread = std::thread([this] { Run(); });
    }

    ~CReadAheadSource() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    ssize_t Next(const char*& block) override
    {
        std::unique_lock lock(m_mutex);
        if (m_handedOut) { // the last block may be filled again
            m_handedOut = false;
            m_head = (m_head + 1) % m_slotCount;
            --m_count;
            m_changed.notify_all();
        }
        m_changed.wait(lock, [&] { return m_count > 0; });
        const Slot& slot = m_slots[m_head];
        block = slot.data.get();
        if (slot.size <= 0) { // the end or an error: it stays the answer
            errno = slot.error;
            return slot.size;
        }
        m_handedOut = true;
        m_handed.Add(slot.size);
        return slot.size;
    }

private:
    static constexpr size_t kSlots = 3; // at most: one with the parser, two read ahead

    struct Slot {
        std::unique_ptr<char[]> data;
        ssize_t size = 0;
        int error = 0;
    };

    void Run()
    {
        size_t tail = 0;
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stopped || m_count < m_slotCount; });
                if (m_stopped)
                    return;
            }
            // Only this thread touches a slot that is not yet counted.
            Slot& slot = m_slots[tail];
            slot.size = ReadBlock(m_fd, slot.data.get(), m_blockSize, m_from ? &*m_from : nullptr);
            slot.error = slot.size < 0 ? errno : 0;
            const bool last = slot.size <= 0;
            {
                std::lock_guard lock(m_mutex);
                ++m_count;
            }
            m_changed.notify_all();
            if (last)
                return;
            tail = (tail + 1) % m_slotCount;
        }
    }

    int m_fd;
    CHandedBytes m_handed;
    std::optional<uint64_t> m_from; // the next offset to pread, when not reading from fd's own
    size_t m_blockSize;
    size_t m_slotCount;
    std::array<Slot, kSlots> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_head = 0;  // the oldest filled slot
    size_t m_count = 0; // filled slots, the one handed out included
    bool m_handedOut = false;
    bool m_stopped = false;
    std::thread m_thread;
};

// A file from an offset on, with pread (the descriptor's offset is left alone): read
// ahead on a thread of its own where one can be had, else on this one.
class CPreadSource : public IXmlBlockSource {
public:
    CPreadSource(int fd, uint64_t from, size_t blockSize, std::atomic<uint64_t>* bytesRead)
        : m_fd(fd), m_next(from), m_handed(bytesRead)
    {
        try {
            // One block ahead: the parts of a file are read side by side, from the
            // page cache mostly, and every block held is memory beside the tree.
            m_ahead = std::make_unique<CReadAheadSource>(fd, bytesRead, from, blockSize, 1);
        } catch (const std::system_error&) {
            m_buffer.resize(blockSize); // no thread to be had: read on this one
        }
    }

    ssize_t Next(const char*& block) override
    {
        if (m_ahead)
            return m_ahead->Next(block);
        block = m_buffer.data();
        const ssize_t got = ReadBlock(m_fd, m_buffer.data(), m_buffer.size(), &m_next);
        if (got > 0)
            m_handed.Add(got);
        return got;
    }

private:
    int m_fd;
    uint64_t m_next; // read here: the next offset
    CHandedBytes m_handed;
    std::vector<char> m_buffer;
    std::unique_ptr<CReadAheadSource> m_ahead; // or read ahead
};

// The second part of a split file: its prolog, the start tags of the elements open
// at the split, then the file from the split on, read with pread (the first part
// reads the same descriptor meanwhile, from its own offset).
class CSecondPartSource : public IXmlBlockSource {
public:
    CSecondPartSource(int fd, const XmlSplitPoint& point, size_t blockSize, std::atomic<uint64_t>* bytesRead = nullptr)
        : m_fd(fd), m_buffer(blockSize), m_prologEnd(point.rootStart), m_rest(fd, point.at, blockSize, bytesRead)
    {
        for (const std::string& name : point.open)
            m_tags += '<' + name + '>';
    }

    // The bytes fed before the file's own from the split on.
    uint64_t LeadBytes() const { return m_prologEnd + m_tags.size(); }

    ssize_t Next(const char*& block) override
    {
        block = m_buffer.data();
        if (m_prolog < m_prologEnd)
            return ReadBlock(m_fd, m_buffer.data(), std::min<uint64_t>(m_buffer.size(), m_prologEnd - m_prolog),
                             &m_prolog);
        if (!m_tagsGiven) {
            m_tagsGiven = true;
            block = m_tags.data();
            return static_cast<ssize_t>(m_tags.size());
        }
        return m_rest.Next(block);
    }

private:
    int m_fd;
    std::vector<char> m_buffer;
    uint64_t m_prologEnd;
    uint64_t m_prolog = 0; // the prolog's bytes given so far
    std::string m_tags;
    bool m_tagsGiven = false;
    CPreadSource m_rest; // the file from the split on
};

// Another source, until stop is set: then the next block is an error.
class CStoppableSource : public IXmlBlockSource {
public:
    CStoppableSource(IXmlBlockSource& source, const std::atomic<bool>& stop) : m_source(source), m_stop(stop) {}

    ssize_t Next(const char*& block) override
    {
        if (m_stop.load(std::memory_order_relaxed)) {
            errno = ECANCELED;
            return -1;
        }
        return m_source.Next(block);
    }

private:
    IXmlBlockSource& m_source;
    const std::atomic<bool>& m_stop;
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

namespace {

XmlParseResult ParseOpenFile(int fd, IXmlContentHandler& handler, std::atomic<uint64_t>* bytesRead,
                             IXmlSplitWatch* watch, const std::atomic<bool>* stop = nullptr)
{
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        XmlParseResult result;
        result.status = XmlStatus::FileError;
        result.reason = std::strerror(EISDIR);
        return result;
    }
    CXmlParseSession session(handler);
    session.SetSplitWatch(watch);
    if (!S_ISREG(st.st_mode)) {
        CStreamSource source(fd, bytesRead, stop);
        return session.Run(source);
    }
    // A regular file is read as it always is (it was opened without blocking, in case
    // it was a pipe).
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0 && (flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // Reading ahead pays where there are several blocks to read.
    if (S_ISREG(st.st_mode) && st.st_size > static_cast<off_t>(4 * CXmlParser::kBlockSize)) {
        std::unique_ptr<CReadAheadSource> source;
        try {
            source = std::make_unique<CReadAheadSource>(fd, bytesRead);
        } catch (const std::system_error&) {
            // No thread to be had: read on this one.
        }
        if (source)
            return session.Run(*source);
    }
    CFileSource source(fd, bytesRead);
    return session.Run(source);
}

} // namespace

XmlParseResult CXmlParser::ParseFile(const std::string& path, IXmlContentHandler& handler,
                                     std::atomic<uint64_t>* bytesRead, const std::atomic<bool>* stop)
{
    // Opening a named pipe for reading waits for a writer, unless it does not block;
    // a regular file reads the same either way.
    CFileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) {
        XmlParseResult result;
        result.status = XmlStatus::FileError;
        result.reason = std::strerror(errno);
        return result;
    }
    return ParseOpenFile(file.Get(), handler, bytesRead, nullptr, stop);
}

XmlParseResult CXmlParser::ParseFirstPart(int fd, IXmlContentHandler& handler, std::atomic<uint64_t>* bytesRead,
                                          IXmlSplitWatch& watch)
{
    return ParseOpenFile(fd, handler, bytesRead, &watch);
}

XmlParseResult CXmlParser::ParseSecondPart(int fd, const XmlSplitPoint& point, IXmlContentHandler& handler,
                                           XmlSecondPartFacts& facts)
{
    // Blocks of at most half the first part: with the bytes before the split counted
    // as read two blocks short, the guard never counts more read than the whole
    // file's parse would have at the same place.
    const size_t block = static_cast<size_t>(std::clamp<uint64_t>(point.at / 2, 1, kBlockSize));
    CSecondPartSource source(fd, point, block);
    CXmlParseSession session(handler);
    session.SetSecondPart(point.at > 2 * block ? point.at - 2 * block : 0, source.LeadBytes());
    XmlParseResult result = session.Run(source);
    facts = session.SecondPartFacts();
    return result;
}

XmlParseResult CXmlParser::ParsePart(int fd, const XmlSplitPoint* point, IXmlContentHandler& handler,
                                     std::atomic<uint64_t>* bytesRead, IXmlSplitWatch& watch,
                                     const std::atomic<bool>& stop, XmlSecondPartFacts& facts, size_t blockSize)
{
    CXmlParseSession session(handler);
    session.SetSplitWatch(&watch);
    if (!point) {
        CPreadSource source(fd, 0, blockSize, bytesRead);
        CStoppableSource stoppable(source, stop);
        return session.Run(stoppable);
    }
    // As ParseSecondPart: blocks of at most half the part before it.
    const size_t block = static_cast<size_t>(std::clamp<uint64_t>(point->at / 2, 1, blockSize));
    CSecondPartSource source(fd, *point, block, bytesRead);
    CStoppableSource stoppable(source, stop);
    session.SetSecondPart(point->at > 2 * block ? point->at - 2 * block : 0, source.LeadBytes());
    session.SetFileOffset(source.LeadBytes(), point->at);
    XmlParseResult result = session.Run(stoppable);
    facts = session.SecondPartFacts();
    return result;
}

XmlParseResult CXmlParser::ParseBuffer(std::string_view data, IXmlContentHandler& handler, size_t blockSize)
{
    CXmlBufferSource source(data, blockSize);
    CXmlParseSession session(handler);
    return session.Run(source);
}
