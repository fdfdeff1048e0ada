#pragma once
// Small helpers shared by the core tests: temporary folders and whole-file I/O.

#include <string>
#include <string_view>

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
