#include "files/FileSink.h"

#include "files/BackgroundSync.h"

#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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

// ---- Signals held back during writes ----

namespace {

#ifndef _WIN32
// Two signals that a write can raise end the program by default: SIGPIPE (a pipe whose
// reader has gone) and SIGXFSZ (a file past the size limit, `ulimit -f`). While a hold
// lives, both are held back on its thread, so the write just fails (EPIPE, or EFBIG:
// "File too large") and is reported as any other failure; one raised meanwhile is taken
// off before they are let through again.
class CHeldWriteSignals {
public:
    CHeldWriteSignals()
    {
        sigemptyset(&m_held);
        sigaddset(&m_held, SIGPIPE);
        sigaddset(&m_held, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &m_held, &m_before);
    }
    ~CHeldWriteSignals()
    {
        sigset_t pending;
        sigpending(&pending);
        for (const int signal : {SIGPIPE, SIGXFSZ}) {
            // One held back already before is its holder's.
            if (sigismember(&m_before, signal) || !sigismember(&pending, signal))
                continue;
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, signal);
            const timespec now{};
            while (sigtimedwait(&one, nullptr, &now) == signal) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
    }
    CHeldWriteSignals(const CHeldWriteSignals&) = delete;
    CHeldWriteSignals& operator=(const CHeldWriteSignals&) = delete;

private:
    sigset_t m_held, m_before;
};
#else
struct CHeldWriteSignals {};
#endif

} // namespace

// ---- CAtomicFile ----

namespace {

#ifndef _WIN32
// The file that path leads to through any symbolic links (it need not exist);
// empty for a loop of links, with errno set.
std::optional<std::string> ResolveLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char link[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), link, sizeof link);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof link)
            return path; // unreadable: the open will say why
        std::string target(link, static_cast<size_t>(n));
        if (target[0] != '/') {
            const size_t slash = path.rfind('/');
            if (slash != std::string::npos)
                target.insert(0, path, 0, slash + 1);
        }
        path = std::move(target);
    }
    errno = ELOOP;
    return std::nullopt;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// So that the new name survives a power cut. A folder that cannot be opened or
// synced (some file systems cannot) leaves the save as it is: the data is synced.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Gives the new file the old one's owner, group and mode. A change of owner clears
// the set-id bits, so the mode comes last. Where the owner may not be given away,
// the group still may be. True when the new file has the old one's owner and group.
bool KeepOwnerAndMode(int fd, const struct stat& old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Not permitted: the file belongs to the one saving it.
    }
    ::fchmod(fd, old.st_mode & 07777);
    struct stat now {};
    return ::fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid;
}

// Writes all of data, going on after an interruption: 0, or the errno of the failure.
int WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

// Copies the first size bytes of from over the start of to: 0, or the errno of the
// failure. copied: the bytes that reached to.
int CopyBytes(int from, int to, uint64_t size, uint64_t& copied)
{
    constexpr size_t kBlock = size_t(1) << 20;
    const std::unique_ptr<char[]> block(new (std::nothrow) char[kBlock]);
    copied = 0;
    if (!block)
        return ENOMEM;
    while (copied < size) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kBlock, size - copied));
        const ssize_t n = ::pread(from, block.get(), want, static_cast<off_t>(copied));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO; // the temporary is shorter than what was written to it
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(to, block.get() + done, static_cast<size_t>(n - done),
                                       static_cast<off_t>(copied + static_cast<uint64_t>(done)));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                copied += static_cast<uint64_t>(done);
                return w < 0 ? errno : EIO;
            }
            done += w;
        }
        copied += static_cast<uint64_t>(n);
    }
    return 0;
}
#endif

} // namespace

struct CAtomicFile::Impl {
    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl()
    {
#ifndef _WIN32
        if (directFd >= 0)
            ::close(directFd);
        CloseInPlace();
#endif
    }
#ifndef _WIN32
    // Lets go of the file and the temporary of a save in place, removing the temporary
    // unless it is kept (tempPath emptied).
    void CloseInPlace()
    {
        if (targetFd >= 0)
            ::close(targetFd);
        targetFd = -1;
        if (tempFd >= 0)
            ::close(tempFd);
        tempFd = -1;
        if (!tempPath.empty())
            ::unlink(tempPath.c_str());
        tempPath.clear();
    }
#endif

    QSaveFile file;
    std::string target;             // the file replaced (symbolic links followed)
    std::optional<struct stat> old; // the regular file being replaced
    int directFd = -1;              // a pipe or a device, written in place
    // In place (a rename would lose the owner, the group or other hard links): the
    // text goes to the temporary, then into the file itself on Commit.
    bool inPlace = false;
    int tempFd = -1;
    std::string tempPath; // removed when the save ends, unless kept
    int targetFd = -1;
    bool failed = false;
    uint64_t written = 0;                  // bytes written to the temporary
    uint64_t writeback = 0;                // the first byte whose write to the disk has not been started
    uint64_t syncRequested = 0;            // written when the last background sync was asked for
    std::unique_ptr<CBackgroundSync> sync; // with SyncWhileWriting, once the file is large
};

namespace {

// The temporary's data goes to the disk in the background as it is written, in steps
// of this size, so that the fsync of Commit has only the last step left to wait for.
constexpr uint64_t kWritebackStep = uint64_t(2) << 20;
// With SyncWhileWriting, a background sync is asked for every this many bytes.
constexpr uint64_t kSyncStep = uint64_t(16) << 20;

} // namespace

CAtomicFile::CAtomicFile() = default;

CAtomicFile::~CAtomicFile()
{
    if (!m_d)
        return;
    StopSync();
    // An uncommitted file: QSaveFile removes the temporary, the target stays as it was.
    if (m_d->file.isOpen())
        m_d->file.cancelWriting();
}

void CAtomicFile::Fail(std::string reason)
{
    if (m_error.empty())
        m_error = std::move(reason);
    if (m_d) {
        StopSync(); // before the temporary's handle goes
        m_d->failed = true;
        if (m_d->file.isOpen())
            m_d->file.cancelWriting();
#ifndef _WIN32
        m_d->CloseInPlace();
#endif
    }
}

bool CAtomicFile::Open(const std::string& path)
{
    m_error.clear();
    m_keptTemporary.clear();
    m_d = std::make_unique<Impl>();
    m_d->target = path;
#ifndef _WIN32
    std::optional<std::string> resolved = ResolveLinks(path);
    if (!resolved) {
        Fail(std::strerror(errno));
        return false;
    }
    m_d->target = std::move(*resolved);
    struct stat st {};
    if (::stat(m_d->target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return OpenDirect(m_d->target);
        m_d->old = st;
        // The file's other names would keep the old text after a rename.
        if (st.st_nlink > 1)
            return OpenInPlace();
    }
#endif
    m_d->file.setFileName(QString::fromStdString(m_d->target));
    // Unbuffered: the bytes come in large blocks already, a second copy would only cost.
    if (!m_d->file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        Fail(m_d->file.errorString().toStdString());
        return false;
    }
#ifndef _WIN32
    if (m_d->old && !KeepOwnerAndMode(m_d->file.handle(), *m_d->old)) {
        // The new file would change hands (another user's file, a group the saver is
        // not in): the text goes into the old one instead.
        m_d->file.cancelWriting();
        return OpenInPlace();
    }
#endif
    return true;
}

int CAtomicFile::WriteHandle() const
{
    return m_d->inPlace ? m_d->tempFd : m_d->file.handle();
}

bool CAtomicFile::Write(const char* data, size_t size)
{
    if (!m_d || m_d->failed)
        return false;
    if (m_d->directFd >= 0)
        return WriteDirect(data, size);
    const CHeldWriteSignals held;
    if (m_d->inPlace) {
#ifndef _WIN32
        if (const int error = WriteAll(m_d->tempFd, data, size)) {
            Fail(std::strerror(error));
            return false;
        }
        m_d->written += size;
#endif
    } else {
        if (!m_d->file.isOpen())
            return false;
        while (size > 0) {
            const qint64 n = m_d->file.write(data, static_cast<qint64>(size));
            if (n <= 0) {
                Fail(m_d->file.errorString().toStdString());
                return false;
            }
            data += n;
            size -= static_cast<size_t>(n);
            m_d->written += static_cast<uint64_t>(n);
        }
    }
#ifdef __linux__
    if (m_d->written - m_d->writeback >= kWritebackStep) {
        // Only starts the writes (no wait); a failure here shows in the fsync.
        ::sync_file_range(WriteHandle(), static_cast<off_t>(m_d->writeback),
                          static_cast<off_t>(m_d->written - m_d->writeback), SYNC_FILE_RANGE_WRITE);
        m_d->writeback = m_d->written;
    }
#endif
    if (m_syncWhileWriting && m_d->written - m_d->syncRequested >= kSyncStep) {
        m_d->syncRequested = m_d->written;
        try {
            if (!m_d->sync)
                m_d->sync = std::make_unique<CBackgroundSync>(WriteHandle());
            m_d->sync->Request();
        } catch (const std::system_error&) {
            m_syncWhileWriting = false; // no thread to be had: the commit's fsync does it all
        }
    }
    return true;
}

// Waits for a background sync and returns its first failure's errno, or 0.
int CAtomicFile::StopSync()
{
    if (!m_d || !m_d->sync)
        return 0;
    const int error = m_d->sync->Finish();
    m_d->sync.reset();
    return error;
}

bool CAtomicFile::Commit()
{
    if (m_d && !m_d->failed && m_d->directFd >= 0)
        return CommitDirect();
    if (m_d && !m_d->failed && m_d->inPlace)
        return CommitInPlace();
    if (!m_d || m_d->failed || !m_d->file.isOpen()) {
        if (m_error.empty())
            m_error = "the file is not open";
        return false;
    }
    if (!m_d->file.flush()) {
        Fail(m_d->file.errorString().toStdString());
        return false;
    }
    if (const int error = StopSync()) {
        Fail(std::strerror(error));
        return false;
    }
#ifndef _WIN32
    // Writing clears the set-id bits unless the writer may keep them (root): set the
    // mode again now that every byte is in.
    if (m_d->old)
        ::fchmod(m_d->file.handle(), m_d->old->st_mode & 07777);
#endif
        // QSaveFile syncs before its rename but ignores a failed sync: our own fsync is what
        // reports one, before the temporary replaces the old file.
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
#ifndef _WIN32
    SyncFolder(FolderOf(m_d->target));
#endif
    return true;
}

std::optional<uint64_t> CAtomicFile::FreeSpace() const
{
#ifndef _WIN32
    if (!m_d || m_d->failed || (!m_d->inPlace && !m_d->file.isOpen()))
        return std::nullopt;
    // Where the temporary is, the new file will be.
    struct statvfs fs {};
    if (::fstatvfs(WriteHandle(), &fs) != 0)
        return std::nullopt;
    // What this process may fill: the blocks a file system keeps back for its
    // administrator are not counted, since even root may be refused them.
    const uint64_t free = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    if (!m_d->inPlace)
        return free;
    // In place, the temporary holds the whole text while the file grows by what the
    // text has beyond the file's old size: a text of n bytes needs n + max(0, n - old).
    const uint64_t old = m_d->old ? static_cast<uint64_t>(m_d->old->st_size) : 0;
    return free >= old ? old + (free - old) / 2 : free;
#else
    return std::nullopt;
#endif
}

bool CAtomicFile::OpenDirect(const std::string& path)
{
#ifndef _WIN32
    // Blocks until a pipe has a reader, as cp does. O_TRUNC is void on pipes and devices.
    int fd;
    do
        fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        Fail(std::strerror(errno));
        return false;
    }
    m_d->directFd = fd;
    return true;
#else
    Fail(std::strerror(EINVAL));
    return false;
#endif
}

bool CAtomicFile::WriteDirect(const char* data, size_t size)
{
#ifndef _WIN32
    const CHeldWriteSignals held; // a pipe whose reader has gone fails the write (EPIPE)
    const int error = WriteAll(m_d->directFd, data, size);
    if (error) {
        Fail(std::strerror(error));
        return false;
    }
    return true;
#else
    (void)data;
    (void)size;
    return false;
#endif
}

bool CAtomicFile::CommitDirect()
{
#ifndef _WIN32
    // Pipes and many devices cannot sync; that is no failure of the write.
    if (::fsync(m_d->directFd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
        Fail(std::strerror(errno));
        return false;
    }
    const int closed = ::close(m_d->directFd);
    m_d->directFd = -1;
    if (closed != 0 && errno != EINTR) {
        Fail(std::strerror(errno));
        return false;
    }
    return true;
#else
    return false;
#endif
}

bool CAtomicFile::OpenInPlace()
{
#ifndef _WIN32
    Impl& d = *m_d;
    // The file itself first: one that may not be written is refused before a byte is.
    d.targetFd = ::open(d.target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (d.targetFd < 0) {
        Fail(std::strerror(errno));
        return false;
    }
    std::string name = d.target + ".new-XXXXXX";
    d.tempFd = ::mkostemp(name.data(), O_CLOEXEC);
    if (d.tempFd < 0) {
        Fail(std::strerror(errno));
        return false;
    }
    d.tempPath = std::move(name);
    d.inPlace = true;
    return true;
#else
    Fail(std::strerror(EINVAL));
    return false;
#endif
}

bool CAtomicFile::CommitInPlace()
{
#ifndef _WIN32
    Impl& d = *m_d;
    if (const int error = StopSync()) {
        Fail(std::strerror(error));
        return false;
    }
    // The whole text is on the disk before the file is touched: from here on, the
    // file is complete or the temporary is.
    if (::fsync(d.tempFd) != 0) {
        Fail(std::strerror(errno));
        return false;
    }
    uint64_t copied = 0;
    const CHeldWriteSignals held; // a size limit fails the copy (EFBIG), it does not end the program
    int error = CopyBytes(d.tempFd, d.targetFd, d.written, copied);
    const bool touched = copied > 0 || !error; // a first write that fails leaves the file as it was
    if (!error && ::ftruncate(d.targetFd, static_cast<off_t>(d.written)) != 0)
        error = errno;
    if (!error && ::fsync(d.targetFd) != 0)
        error = errno;
    if (!error) {
        const int closed = ::close(d.targetFd);
        d.targetFd = -1;
        if (closed != 0 && errno != EINTR)
            error = errno;
    }
    if (error) {
        if (touched) {
            m_keptTemporary = d.tempPath;
            d.tempPath.clear(); // kept: it holds the whole text
        }
        Fail(std::strerror(error));
        return false;
    }
    d.CloseInPlace(); // the temporary goes
    return true;
#else
    return false;
#endif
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
    const CHeldWriteSignals held; // standard output may be a file under a size limit, or a pipe
    if (std::fwrite(data, 1, size, stdout) != size) {
        m_ok = false;
        m_error = std::strerror(errno);
    }
    return m_ok;
}

bool CStdoutSink::Flush()
{
    const CHeldWriteSignals held;
    if (m_ok && std::fflush(stdout) != 0) {
        m_ok = false;
        m_error = std::strerror(errno);
    }
    return m_ok;
}
