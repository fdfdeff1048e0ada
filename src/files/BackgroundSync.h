#pragma once
// Syncs a file's data to the disk on a thread of its own while the writer goes on,
// so that the final fsync of a large file has only the last stretch left to wait for
// (on a busy disk that final wait was the largest part of the tail of a save).
//
// The writer calls Request as the file grows; the thread syncs whatever has been
// written when it wakes, so requests made during a sync fold into the next one.
// Finish waits for the thread and reports the first failure: a sync's error is
// reported to one caller only, so the final fsync would not see it again.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class CBackgroundSync {
public:
    // sync(fd) returns 0 or an errno value; the default is fdatasync.
    using SyncFunction = std::function<int(int)>;

    explicit CBackgroundSync(int fd, SyncFunction sync = {});
    ~CBackgroundSync(); // Finish, if not done
    CBackgroundSync(const CBackgroundSync&) = delete;
    CBackgroundSync& operator=(const CBackgroundSync&) = delete;

    // More data is there to sync; never waits.
    void Request();
    // Waits for a sync in progress (none more is started) and returns the first
    // failure's errno, or 0.
    int Finish();

private:
    void Run();

    int m_fd;
    SyncFunction m_sync;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_pending = false;
    bool m_finishing = false;
    int m_error = 0;
    std::thread m_thread;
};
