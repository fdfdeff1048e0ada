#include "base/DeferredRelease.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

struct Job {
    std::function<void()> release;
    size_t bytes;
};

// Set once the release thread has ended at the process's end; constant-initialized,
// so it is readable in any destructor that runs later.
std::atomic<bool> g_closed{false};

class CReleaseThread {
public:
    ~CReleaseThread()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join(); // it gives back what is still queued first
        g_closed = true;
    }

    // False when the job could not be queued (the caller then runs it).
    bool Push(Job& job) noexcept
    {
        try {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return false;
            if (!m_thread.joinable())
                m_thread = std::thread([this] { Run(); });
            m_jobs.push_back(std::move(job));
            ++m_posted;
            m_pendingBytes += m_jobs.back().bytes;
        } catch (...) {
            return false;
        }
        m_wake.notify_one();
        return true;
    }

    void WaitIdle()
    {
        std::unique_lock lock(m_mutex);
        const unsigned long long target = m_posted;
        m_idle.wait(lock, [&] { return m_done >= target; });
    }

    size_t PendingBytes()
    {
        std::lock_guard lock(m_mutex);
        return m_pendingBytes;
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return; // stopping, and nothing left to give back
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job.release();
            job.release = nullptr;
            lock.lock();
            m_pendingBytes -= job.bytes;
            ++m_done;
            m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    std::thread m_thread; // started by the first job
    unsigned long long m_posted = 0;
    unsigned long long m_done = 0;
    size_t m_pendingBytes = 0;
    bool m_stopping = false;
};

// Drops the pages inside a malloc block a piece at a time before the block is
// freed: unmapping a gigabyte at once holds the process's address-space lock for a
// few hundred milliseconds, and the window's thread, mapping memory for the next
// document meanwhile, would wait for all of it. A piece holds it for a few
// milliseconds. The allocator's own words at both ends of the block stay.
void DropPagesInPieces(void* block, size_t bytes)
{
#if defined(__linux__)
    constexpr uintptr_t kPiece = uintptr_t(32) << 20;
    constexpr uintptr_t kKept = 64; // bytes at either end the allocator may use
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    if (bytes < 4 * kKept)
        return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + kKept + page - 1) / page * page;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes - kKept) / page * page;
    for (uintptr_t p = begin; p < end; p += kPiece)
        madvise(reinterpret_cast<void*>(p), std::min(kPiece, end - p), MADV_DONTNEED);
#else
    (void)block;
    (void)bytes;
#endif
}

void UnmapInPieces(void* mapping, size_t bytes)
{
#if defined(__linux__)
    constexpr size_t kPiece = size_t(32) << 20;
    char* p = static_cast<char*>(mapping);
    for (size_t done = 0; done < bytes; done += kPiece)
        munmap(p + done, std::min(kPiece, bytes - done));
#else
    (void)mapping;
    (void)bytes;
#endif
}

CReleaseThread& TheThread()
{
    static CReleaseThread thread;
    return thread;
}

} // namespace

void CDeferredRelease::Post(std::function<void()> release, size_t bytes) noexcept
{
    if (!release)
        return;
    Job job{std::move(release), bytes};
    if (bytes < kAtOnce || g_closed || !TheThread().Push(job))
        job.release();
}

void CDeferredRelease::Free(void* block, size_t bytes) noexcept
{
    if (!block)
        return;
    if (bytes < kAtOnce || g_closed) {
        std::free(block);
        return;
    }
    Post(
        [block, bytes] {
            DropPagesInPieces(block, bytes);
            std::free(block);
        },
        bytes);
}

void CDeferredRelease::Unmap(void* mapping, size_t bytes) noexcept
{
    if (!mapping)
        return;
    if (bytes < kAtOnce || g_closed) {
        UnmapInPieces(mapping, bytes);
        return;
    }
    Post([mapping, bytes] { UnmapInPieces(mapping, bytes); }, bytes);
}

void CDeferredRelease::WaitIdle()
{
    if (!g_closed)
        TheThread().WaitIdle();
}

size_t CDeferredRelease::PendingBytes()
{
    return g_closed ? 0 : TheThread().PendingBytes();
}
