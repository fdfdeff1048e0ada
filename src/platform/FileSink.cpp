#include "platform/FileSink.h"

#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

// ---- CBufferedSink ----

namespace {
// Source of long blank runs, so deep indentation never has to be built in memory.
constexpr size_t kBlankBlock = 64 * 1024;
const char* Blanks()
{
    static const std::unique_ptr<char[]> block = [] {
        auto b = std::make_unique<char[]>(kBlankBlock);
        std::memset(b.get(), ' ', kBlankBlock);
        return b;
    }();
    return block.get();
}
} // namespace

CBufferedSink::CBufferedSink(IByteSink& target, size_t capacity)
    : m_target(target), m_buffer(std::make_unique<char[]>(std::max<size_t>(capacity, 1)))
{
    m_pos = m_buffer.get();
    m_end = m_pos + std::max<size_t>(capacity, 1);
}

CBufferedSink::~CBufferedSink() = default;

void CBufferedSink::Hand(const char* data, size_t size)
{
    m_handedOn += size;
    if (m_ok && size && !m_target.Write(data, size))
        m_ok = false;
}

bool CBufferedSink::Flush()
{
    const size_t held = static_cast<size_t>(m_pos - m_buffer.get());
    m_pos = m_buffer.get();
    Hand(m_buffer.get(), held);
    return m_ok;
}

void CBufferedSink::AppendSlow(const char* data, size_t size)
{
    const size_t capacity = static_cast<size_t>(m_end - m_buffer.get());
    // Fill the block, hand it on, then either keep the rest or pass a big piece straight through.
    const size_t room = static_cast<size_t>(m_end - m_pos);
    std::memcpy(m_pos, data, room);
    m_pos = m_end;
    data += room;
    size -= room;
    Flush();
    if (size >= capacity) {
        Hand(data, size);
        return;
    }
    std::memcpy(m_pos, data, size);
    m_pos += size;
}

void CBufferedSink::AppendBlanksSlow(size_t count)
{
    if (count >= kLongBlankRun) {
        Flush();
        for (; count > 0; count -= std::min(count, kBlankBlock))
            Hand(Blanks(), std::min(count, kBlankBlock));
        return;
    }
    // The block is too full for the run: fill it, hand it on, go on in the empty block.
    while (count > 0) {
        if (m_pos == m_end)
            Flush();
        const size_t n = std::min(count, static_cast<size_t>(m_end - m_pos));
        std::memset(m_pos, ' ', n);
        m_pos += n;
        count -= n;
    }
}

char* CBufferedSink::ReserveSlow(size_t size)
{
    if (size > static_cast<size_t>(m_end - m_buffer.get()))
        return nullptr;
    Flush();
    return m_pos;
}

// ---- CAtomicFile ----

struct CAtomicFile::Impl {
    explicit Impl(const QString& path) : file(path) {}
    QSaveFile file;
    bool failed = false;
};

CAtomicFile::CAtomicFile() = default;

CAtomicFile::~CAtomicFile()
{
    // An uncommitted file: QSaveFile removes the temporary, the target stays as it was.
    if (m_d && m_d->file.isOpen())
        m_d->file.cancelWriting();
}

void CAtomicFile::Fail(std::string reason)
{
    if (m_error.empty())
        m_error = std::move(reason);
    if (m_d) {
        m_d->failed = true;
        if (m_d->file.isOpen())
            m_d->file.cancelWriting();
    }
}

bool CAtomicFile::Open(const std::string& path)
{
    m_error.clear();
    m_d = std::make_unique<Impl>(QString::fromStdString(path));
    // Unbuffered: the bytes come in large blocks already, a second copy would only cost.
    if (!m_d->file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        m_error = m_d->file.errorString().toStdString();
        m_d->failed = true;
        return false;
    }
    return true;
}

bool CAtomicFile::Write(const char* data, size_t size)
{
    if (!m_d || m_d->failed || !m_d->file.isOpen())
        return false;
    while (size > 0) {
        const qint64 n = m_d->file.write(data, static_cast<qint64>(size));
        if (n <= 0) {
            Fail(m_d->file.errorString().toStdString());
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool CAtomicFile::Commit()
{
    if (!m_d || m_d->failed || !m_d->file.isOpen()) {
        if (m_error.empty())
            m_error = "the file is not open";
        return false;
    }
    if (!m_d->file.flush()) {
        Fail(m_d->file.errorString().toStdString());
        return false;
    }
    // QSaveFile renames without syncing: make the data durable before it replaces the old file.
#ifdef _WIN32
    const int synced = _commit(m_d->file.handle());
#else
    const int synced = ::fsync(m_d->file.handle());
#endif
    if (synced != 0) {
        Fail(std::strerror(errno));
        return false;
    }
    if (!m_d->file.commit()) {
        m_error = m_d->file.errorString().toStdString();
        m_d->failed = true;
        return false;
    }
    return true;
}

// ---- CStdoutSink ----

bool CStdoutSink::Write(const char* data, size_t size)
{
    if (!m_ok)
        return false;
#ifdef _WIN32
    static const bool binary = (_setmode(_fileno(stdout), _O_BINARY), true); // keep CR LF as written
    (void)binary;
#endif
    if (std::fwrite(data, 1, size, stdout) != size) {
        m_ok = false;
        m_error = std::strerror(errno);
    }
    return m_ok;
}

bool CStdoutSink::Flush()
{
    if (m_ok && std::fflush(stdout) != 0) {
        m_ok = false;
        m_error = std::strerror(errno);
    }
    return m_ok;
}
