#include "platform/ThreadReadCounter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

std::optional<uint64_t> CThreadReadCounter::BytesRead()
{
#if defined(__linux__)
    // "rchar: N" is the first line: the bytes passed by read() and its kin, from the
    // page cache or not.
    const int fd = ::open("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buf[256];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return std::nullopt;
    buf[n] = '\0';
    const char* field = std::strstr(buf, "rchar:");
    if (!field)
        return std::nullopt;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(field + 6, &end, 10);
    if (end == field + 6)
        return std::nullopt;
    return static_cast<uint64_t>(value);
#else
    return std::nullopt;
#endif
}
