#pragma once
// Small helpers shared by the core tests: temporary folders, whole-file I/O, a string
// sink, a limit on the size of files written.

#include <sys/resource.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/FileSink.h"

class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;
    const std::string& Path() const { return m_path; }
    // Path of a file inside the folder.
    std::string File(std::string_view name) const;

private:
    std::string m_path;
};

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
// The names in a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& dir);

// Limits the size of files this process may write, so that a write fails part-way
// (also for root, whom permissions do not stop): past the limit a write fails with
// EFBIG instead of raising SIGXFSZ. Restores both on exit.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes);
    ~CFileSizeLimit();
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// Runs body in a child process whose file size limit is lowered to bytes and whose
// SIGXFSZ has its default action, as after `ulimit -f` in a shell: a write past the
// limit that the program does not hold the signal back for ends the child. Returns
// body's result as the child's exit status, or 128 + the signal that ended it (153:
// SIGXFSZ), or -1 when no child could be made.
int RunUnderFileSizeLimit(rlim_t bytes, const std::function<int()>& body);

// Collects everything written, for comparing a save with the expected bytes.
class CStringSink : public IByteSink {
public:
    bool Write(const char* data, size_t size) override
    {
        m_bytes.append(data, size);
        return true;
    }
    std::string m_bytes;
};
