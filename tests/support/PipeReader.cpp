/*
 * Collects a pipe's bytes on a worker thread, which Finish and the destructor both join, so
 * m_bytes is handed out only after the last append.
 */
#include "support/PipeReader.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

CPipeReader::CPipeReader(const std::string& path) : m_fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
{
    m_thread = std::thread([this] { Read(); });
}

CPipeReader::~CPipeReader()
{
    if (m_thread.joinable())
        m_thread.join();
}

std::string CPipeReader::Finish()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_bytes;
}

void CPipeReader::Read()
{
    if (m_fd < 0)
        return;
    bool writerSeen = false;
    for (;;) {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0)
            break; // no writer came
        char block[65536];
        // A read of 0 can also mean that no writer has opened the pipe yet, so it ends the loop
        // only after data has come or poll reports a hang-up.
        const ssize_t n = read(m_fd, block, sizeof block);
        if (n > 0) {
            writerSeen = true;
            m_bytes.append(block, static_cast<size_t>(n));
        } else if (n == 0 && (writerSeen || (p.revents & POLLHUP))) {
            break; // the writer has closed its end
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            break;
        }
    }
    close(m_fd);
}
