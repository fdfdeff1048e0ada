// The writer's sinks: the large buffer in front, atomic file replacement behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/FileSink.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Records every write it receives; can be told to fail from the n-th write on.
class CRecordingSink : public IByteSink {
public:
    bool Write(const char* data, size_t size) override
    {
        // The number of writes recorded so far is the index of the coming one, so with m_failFrom
        // at 1 the first write passes and the second is refused. A refused write is not recorded,
        // so the count stands still and the later ones fail too. A negative m_failFrom never
        // fails.
        if (m_failFrom >= 0 && static_cast<int>(m_writes.size()) >= m_failFrom)
            return false;
        m_writes.emplace_back(data, size);
        return true;
    }
    // Joins the writes, for checks on the bytes alone; m_writes itself shows how they were cut
    // into pieces.
    std::string All() const
    {
        std::string all;
        for (const auto& w : m_writes)
            all += w;
        return all;
    }
    std::vector<std::string> m_writes;
    int m_failFrom = -1;
};

// Sorted because directory_iterator gives no particular order, and the tests compare the whole
// list. A leftover file beside the target therefore shows up as an extra name.
std::vector<std::string> FolderEntries(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Limits the size of files this process may write, so that a write fails part-way
// (also for root, whom permissions do not stop). Restores the limit on exit.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails with EFBIG instead
        rlimit limit = m_old;
        // Only the soft limit is lowered. The hard limit keeps its old value, so even a process
        // without privileges may raise the soft one again in the destructor.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CFileSizeLimit()
    {
        // The limit goes back before the signal handler: the other way round, a write past the
        // small limit could meet the default SIGXFSZ action, which ends the process.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int);
};

} // namespace

// ---- CBufferedSink ----

TEST(BufferedSink, HoldsSmallPiecesUntilFullOrFlushed)
{
    CRecordingSink target;
    CBufferedSink out(target, 8);
    out.Append("abc");
    out.Append('d');
    EXPECT_TRUE(target.m_writes.empty());
    out.Append("efghij"); // fills the block: 8 bytes go on, 2 stay
    ASSERT_EQ(target.m_writes.size(), 1u);
    EXPECT_EQ(target.m_writes[0], "abcdefgh");
    // Counts the bytes taken in, not those handed on: the target has 8 at this point and 2 still
    // wait in the block.
    EXPECT_EQ(out.BytesWritten(), 10u);
    EXPECT_TRUE(out.Flush());
    EXPECT_EQ(target.All(), "abcdefghij");
    EXPECT_TRUE(out.Flush()); // nothing more to hand on
    EXPECT_EQ(target.m_writes.size(), 2u);
}

TEST(BufferedSink, PassesBigPiecesStraightThrough)
{
    CRecordingSink target;
    CBufferedSink out(target, 8);
    out.Append("ab");
    const std::string big(20, 'x');
    // With "ab" held, the first 6 of the 20 bytes fill the block of 8, and the other 14 bypass it
    // as the second write.
    out.Append(big);
    EXPECT_EQ(target.All(), "ab" + big); // the block filled, the rest in one write
    EXPECT_EQ(target.m_writes.size(), 2u);
    out.Append("z");
    out.Flush();
    EXPECT_EQ(target.All(), "ab" + big + "z");
}

TEST(BufferedSink, WritesBlankRunsOfAnyLength)
{
    // The '<' takes one byte of the block, leaving room for 7: a run of 0 or 3 fits, 8 and 9 just
    // cross the edge, and the long ones span many blocks.
    for (size_t count : {0u, 3u, 8u, 9u, 100u, 4095u, 4096u, 200000u}) {
        CRecordingSink target;
        CBufferedSink out(target, 8);
        out.Append('<');
        out.AppendBlanks(count);
        out.Append('>');
        out.Flush();
        EXPECT_EQ(target.All(), "<" + std::string(count, ' ') + ">") << count;
        EXPECT_EQ(out.BytesWritten(), count + 2);
    }
}

TEST(BufferedSink, ReservesRoomForDirectWrites)
{
    CRecordingSink target;
    CBufferedSink out(target, 8);
    out.Append("ab");
    char* room = out.Reserve(4); // fits beside "ab"
    ASSERT_NE(room, nullptr);
    std::memcpy(room, "cd", 2);
    // Commit takes the end of what was really written, which may be short of the reservation: 4
    // bytes were reserved, 2 are kept, and the block now holds 4.
    out.Commit(room + 2);
    EXPECT_TRUE(target.m_writes.empty());
    room = out.Reserve(6); // does not fit beside "abcd": they are handed on first
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(target.All(), "abcd");
    std::memcpy(room, "efghij", 6);
    out.Commit(room + 6);
    // A refused reservation costs nothing already committed: the 6 bytes held still come out with
    // the flush below.
    EXPECT_EQ(out.Reserve(9), nullptr); // more than the block
    out.Flush();
    EXPECT_EQ(target.All(), "abcdefghij");
    EXPECT_EQ(out.BytesWritten(), 10u);
}

TEST(BufferedSink, ReportsAFailedWriteAndStopsWriting)
{
    CRecordingSink target;
    target.m_failFrom = 1;
    CBufferedSink out(target, 4);
    out.Append("abcd"); // handed on: fine
    EXPECT_TRUE(out.Ok());
    out.Append("efgh"); // handed on: fails
    EXPECT_FALSE(out.Ok());
    out.Append("ijkl");
    // The failure sticks, so a caller may append without looking at each result and check once at
    // the end.
    EXPECT_FALSE(out.Flush());
    EXPECT_EQ(target.All(), "abcd");
}

// ---- CAtomicFile ----

TEST(AtomicFile, CommitReplacesTheFile)
{
    CTempDir dir;
    const std::string path = dir.File("a.xml");
    WriteFile(path, "old contents");
    CAtomicFile file;
    ASSERT_TRUE(file.Open(path)) << file.ErrorString();
    EXPECT_TRUE(file.Write("new", 3));
    EXPECT_EQ(ReadFile(path), "old contents"); // untouched until the commit
    EXPECT_TRUE(file.Commit()) << file.ErrorString();
    EXPECT_EQ(ReadFile(path), "new");
    // The file object is still alive here, so it is the commit, not the destructor, that leaves no
    // second file behind.
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"a.xml"});
}

TEST(AtomicFile, CreatesANewFile)
{
    CTempDir dir;
    const std::string path = dir.File("new.xml");
    CAtomicFile file;
    ASSERT_TRUE(file.Open(path));
    // No write came before, and the commit still makes the file, with no bytes in it.
    EXPECT_TRUE(file.Commit());
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(ReadFile(path), "");
}

TEST(AtomicFile, KeepsTheTargetsPermissions)
{
    CTempDir dir;
    const std::string path = dir.File("a.xml");
    WriteFile(path, "old");
    // Set with chmod because, unlike the mode given at creation, it is not cut down by the umask.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    CAtomicFile file;
    ASSERT_TRUE(file.Open(path));
    file.Write("new", 3);
    ASSERT_TRUE(file.Commit());
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(path), "new");
}

TEST(AtomicFile, DroppedWithoutCommitLeavesTheOldFile)
{
    CTempDir dir;
    const std::string path = dir.File("a.xml");
    WriteFile(path, "old contents");
    {
        // The inner scope runs the destructor before the checks below.
        CAtomicFile file;
        ASSERT_TRUE(file.Open(path));
        file.Write("half of the new", 15);
    }
    EXPECT_EQ(ReadFile(path), "old contents");
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"a.xml"}); // no temporary left
}

TEST(AtomicFile, MissingFolderFailsToOpenWithTheReason)
{
    CTempDir dir;
    CAtomicFile file;
    EXPECT_FALSE(file.Open(dir.File("no/such/folder/a.xml")));
    EXPECT_EQ(file.ErrorString(), "No such file or directory");
    // After a failed open, writing and committing just report failure, so both may be called
    // without harm.
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.Commit());
}

TEST(AtomicFile, ReadOnlyFolderFailsAndLeavesTheOldFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    CTempDir dir;
    const std::string sub = dir.File("ro");
    fs::create_directory(sub);
    const std::string path = sub + "/a.xml";
    WriteFile(path, "old contents");
    // Without write permission on the folder no entry can be added or replaced in it, though the
    // old file itself stays writable. The open must already report this, before any contents are
    // produced.
    ASSERT_EQ(chmod(sub.c_str(), 0555), 0);
    CAtomicFile file;
    EXPECT_FALSE(file.Open(path));
    EXPECT_FALSE(file.ErrorString().empty());
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(ReadFile(path), "old contents");
    chmod(sub.c_str(), 0755); // so that the folder can be removed
}

TEST(AtomicFile, FailedWriteFailsTheCommitAndLeavesTheOldFile)
{
    CTempDir dir;
    const std::string path = dir.File("a.xml");
    WriteFile(path, "old contents");
    CAtomicFile file;
    ASSERT_TRUE(file.Open(path));
    {
        // The limit lets the first 1000 of the 4000 bytes through at most, so the write fails
        // part-way. It is lifted at the end of this scope, before the checks that follow.
        CFileSizeLimit limit(1000);
        const std::string block(4000, 'x');
        EXPECT_FALSE(file.Write(block.data(), block.size()));
    }
    EXPECT_EQ(file.ErrorString(), "File too large");
    // One byte would fit now that the limit is gone; it is refused because the file remembers the
    // earlier failure. Otherwise a commit could put contents with a gap in place of the old file.
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.ErrorString(), "File too large"); // the first failure's reason stays
    EXPECT_EQ(ReadFile(path), "old contents");
    // Checked while the file object still exists, so the temporary is gone by the failed commit at
    // the latest, without waiting for the destructor.
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"a.xml"});
}
