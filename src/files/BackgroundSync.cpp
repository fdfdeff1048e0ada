/*
 * Syncs a file's data on a worker thread. Request sets a flag under the mutex and wakes Run, which
 * syncs with the mutex released; requests made before the worker takes the flag count as one.
 * Finish stops and joins the worker, then returns the first error.
 */
#include "files/BackgroundSync.h"

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

int SyncData(int fd)
{
#if defined(_WIN32)
    return _commit(fd) == 0 ? 0 : errno;
#elif defined(__APPLE__)
    return ::fsync(fd) == 0 ? 0 : errno;
#else
    return ::fdatasync(fd) == 0 ? 0 : errno;
#endif
}

} // namespace

CBackgroundSync::CBackgroundSync(int fd, SyncFunction sync)
    : m_fd(fd), m_sync(sync ? std::move(sync) : SyncFunction(SyncData)), m_thread([this] { Run(); })
{
}

CBackgroundSync::~CBackgroundSync()
{
    Finish();
}

void CBackgroundSync::Request()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_pending || m_finishing)
            return;
        m_pending = true;
    }
    m_wake.notify_one();
}

int CBackgroundSync::Finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_finishing = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    // Needs no lock once the thread is joined. A repeated call skips the join and returns the same
    // value.
    return m_error;
}

void CBackgroundSync::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_pending || m_finishing; });
        if (m_finishing)
            return;
        // Cleared before the sync, so that a Request arriving during it leads to another one.
        m_pending = false;
        lock.unlock();
        const int error = m_sync(m_fd);
        lock.lock();
        if (error != 0 && m_error == 0)
            m_error = error;
        if (m_error != 0)
            return; // the file cannot be saved: the commit reports it
    }
}
