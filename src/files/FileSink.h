#pragma once
// Where the writer's bytes go: an atomic file replacement or standard output,
// reached through one large buffer so that the target sees few, big writes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class IByteSink {
public:
    virtual ~IByteSink() = default;
    // False once any write has failed; later writes are ignored.
    virtual bool Write(const char* data, size_t size) = 0;
};

// Collects the writer's small pieces in one large block and hands them on to the
// target in big writes. Appending is inline (a bounds test and a copy); the refill
// path is out of line. Nothing reaches the target before the block is full or
// Flush is called; the destructor does not flush.
class CBufferedSink : public IByteSink {
public:
    static constexpr size_t kDefaultCapacity = size_t(1) << 20;

    explicit CBufferedSink(IByteSink& target, size_t capacity = kDefaultCapacity);
    ~CBufferedSink() override;
    CBufferedSink(const CBufferedSink&) = delete;
    CBufferedSink& operator=(const CBufferedSink&) = delete;

    bool Write(const char* data, size_t size) override
    {
        Append(data, size);
        return m_ok;
    }

    // An empty piece touches no memory: its data may be null (an empty label has no
    // bytes at all), which memcpy must never be given.
    void Append(const char* data, size_t size)
    {
        if (size <= static_cast<size_t>(m_end - m_pos)) {
            if (size != 0)
                std::memcpy(m_pos, data, size);
            m_pos += size;
        } else {
            AppendSlow(data, size);
        }
    }
    void Append(std::string_view text) { Append(text.data(), text.size()); }
    void Append(char c)
    {
        if (m_pos != m_end)
            *m_pos++ = c;
        else
            AppendSlow(&c, 1);
    }
    // count blanks; long runs (very deep indentation) go to the target from a constant
    // block of blanks, without being built in memory.
    static constexpr size_t kLongBlankRun = 4 * 1024;
    void AppendBlanks(size_t count)
    {
        if (count <= static_cast<size_t>(m_end - m_pos) && count < kLongBlankRun) {
            std::memset(m_pos, ' ', count);
            m_pos += count;
        } else {
            AppendBlanksSlow(count);
        }
    }

    // Room for size bytes to be written straight into the block (handing on what it
    // holds first when needed), or nullptr when size exceeds the block. End with
    // Commit(the end of what was written), before any other call.
    char* Reserve(size_t size)
    {
        if (size <= static_cast<size_t>(m_end - m_pos))
            return m_pos;
        return ReserveSlow(size);
    }
    void Commit(char* end) { m_pos = end; }

    // Hands everything collected so far to the target. False when any write failed.
    bool Flush();
    bool Ok() const { return m_ok; }
    // Bytes accepted so far, handed on or not.
    size_t BytesWritten() const { return m_handedOn + static_cast<size_t>(m_pos - m_buffer.get()); }

private:
    void AppendSlow(const char* data, size_t size);
    void AppendBlanksSlow(size_t count);
    char* ReserveSlow(size_t size);
    void Hand(const char* data, size_t size);

    IByteSink& m_target;
    std::unique_ptr<char[]> m_buffer;
    char* m_pos;
    char* m_end;
    size_t m_handedOn = 0;
    bool m_ok = true;
};

// Writes a temporary file beside the target and renames it over the target on
// Commit; until then the old file is untouched. The new file keeps the old one's
// mode, owner and group. Commit flushes and syncs the temporary to the disk before
// the rename and syncs the folder after it, so a crash leaves either the old file or
// the complete new one under the name. Dropping an uncommitted file discards the
// temporary.
//
// Where a rename would lose something of the old file (its owner or group, which
// the saver may not give a new file, or its other hard links), the text goes into
// the existing file instead: the temporary, written and synced in full, is copied
// into it on Commit, the file synced, and the temporary removed. Should the copy
// break off, the file is incomplete and the temporary, holding the whole text, is
// kept (KeptTemporary).
//
// A symbolic link stays a link: the file it leads to gets the new contents. A
// target that exists and is not a regular file (a pipe, a device) cannot be
// replaced: it is opened and written directly, as cp does.
class CAtomicFile : public IByteSink {
public:
    CAtomicFile();
    ~CAtomicFile() override;
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    bool Open(const std::string& path); // false: see ErrorString
    bool Write(const char* data, size_t size) override;
    bool Commit(); // flush, fsync, rename; false: see ErrorString (the old file stays)
    // Syncs the temporary's data on a thread of its own as it grows, so that Commit's
    // fsync has little left to wait for. Only for writers that may wait: on some file
    // systems a write waits while a sync of the same file runs.
    void SyncWhileWriting() { m_syncWhileWriting = true; }
    // The largest text that fits on the file system that will hold it (written into
    // the existing file, that is the temporary and the file's growth beside it); empty
    // when written directly (a pipe or a device) or when the system does not say.
    std::optional<uint64_t> FreeSpace() const;
    // The system's reason for the first failure, e.g. "No such file or directory".
    const std::string& ErrorString() const { return m_error; }
    // After a failed Commit that had begun to copy the text into the existing file:
    // the temporary that holds the whole text, left in place. Empty otherwise (the
    // file on disk is then as it was).
    const std::string& KeptTemporary() const { return m_keptTemporary; }

private:
    void Fail(std::string reason);
    int StopSync();
    int WriteHandle() const;
    bool OpenDirect(const std::string& path);
    bool WriteDirect(const char* data, size_t size);
    bool CommitDirect();
    bool OpenInPlace();
    bool CommitInPlace();

    struct Impl;
    std::unique_ptr<Impl> m_d;
    std::string m_error;
    std::string m_keptTemporary;
    bool m_syncWhileWriting = false;
};

// Standard output, written unbuffered (put a CBufferedSink in front).
class CStdoutSink : public IByteSink {
public:
    bool Write(const char* data, size_t size) override;
    bool Flush();
    // The system's reason for the first failure, e.g. "No space left on device".
    const std::string& ErrorString() const { return m_error; }

private:
    bool m_ok = true;
    std::string m_error;
};
