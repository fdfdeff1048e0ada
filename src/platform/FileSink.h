#pragma once
// Where the writer's bytes go: an atomic file replacement or standard output.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class IByteSink {
public:
    virtual ~IByteSink() = default;
    // False once any write has failed; later writes are ignored.
    virtual bool Write(const char* data, size_t size) = 0;
};

// Writes a temporary file beside the target and renames it over the target on
// Commit, keeping the target's permissions; until then the old file is untouched.
// Dropping an uncommitted file discards the temporary.
class CAtomicFile : public IByteSink {
public:
    CAtomicFile();
    ~CAtomicFile() override;
    bool Open(const std::string& path);  // false: see ErrorString
    bool Write(const char* data, size_t size) override;
    bool Commit();  // flush, fsync, rename; false: see ErrorString (the old file stays)
    const std::string& ErrorString() const { return m_error; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_d;
    std::string m_error;
};

class CStdoutSink : public IByteSink {
public:
    bool Write(const char* data, size_t size) override;
    bool Flush();
};
