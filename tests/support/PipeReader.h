#pragma once
// Reads a pipe to its end on a thread of its own, for tests that save into a pipe.

#include <string>
#include <thread>

class CPipeReader {
public:
    // Opens the read end at once (without waiting for a writer), so that a save that
    // opens the pipe finds its reader. The thread gives up after 10 s without a
    // writer, so a save that replaced the pipe instead fails a test, not hangs it.
    explicit CPipeReader(const std::string& path);
    ~CPipeReader();
    CPipeReader(const CPipeReader&) = delete;
    CPipeReader& operator=(const CPipeReader&) = delete;
    bool IsOpen() const { return m_fd >= 0; }
    // Waits for the end; what was read.
    std::string Finish();

private:
    void Read();

    int m_fd;
    std::string m_bytes;
    std::thread m_thread;
};
