#pragma once
// Small helpers shared by the core tests: temporary folders, whole-file I/O, a string sink.

#include <string>
#include <string_view>

#include "platform/FileSink.h"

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
