// The writer's sinks: the large buffer in front, atomic file replacement behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "files/FileSink.h"
#include "support/PipeReader.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Records every write it receives; can be told to fail from the n-th write on.
class CRecordingSink : public IByteSink {
public:
    bool Write(const char* data, size_t size) override
    {
        if (m_failFrom >= 0 && static_cast<int>(m_writes.size()) >= m_failFrom)
            return false;
        m_writes.emplace_back(data, size);
        return true;
    }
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
    out.Append(big);
    EXPECT_EQ(target.All(), "ab" + big); // the block filled, the rest in one write
    EXPECT_EQ(target.m_writes.size(), 2u);
    out.Append("z");
    out.Flush();
    EXPECT_EQ(target.All(), "ab" + big + "z");
}

TEST(BufferedSink, WritesBlankRunsOfAnyLength)
{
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
    out.Commit(room + 2);
    EXPECT_TRUE(target.m_writes.empty());
    room = out.Reserve(6); // does not fit beside "abcd": they are handed on first
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(target.All(), "abcd");
    std::memcpy(room, "efghij", 6);
    out.Commit(room + 6);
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
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"a.xml"});
}

TEST(AtomicFile, CreatesANewFile)
{
    CTempDir dir;
    const std::string path = dir.File("new.xml");
    CAtomicFile file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_TRUE(file.Commit());
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(ReadFile(path), "");
}

TEST(AtomicFile, KeepsTheTargetsPermissions)
{
    CTempDir dir;
    const std::string path = dir.File("a.xml");
    WriteFile(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    CAtomicFile file;
    ASSERT_TRUE(file.Open(path));
    file.Write("new", 3);
    ASSERT_TRUE(file.Commit());
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(path), "new");
}

TEST(AtomicFile, DroppedWithoutCommitLeavesTheOldFile)
{
    CTempDir dir;
    const std::string path = dir.File("a.xml");
    WriteFile(path, "old contents");
    {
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
    ASSERT_EQ(chmod(sub.c_str(), 0555), 0);
    CAtomicFile file;
    EXPECT_FALSE(file.Open(path));
    EXPECT_FALSE(file.ErrorString().empty());
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(ReadFile(path), "old contents");
    chmod(sub.c_str(), 0755); // so that the folder can be removed
}

// Also where the text goes into the existing file (it has a second name): a write to
// the temporary that fails leaves the file as it was and no temporary.
TEST(AtomicFile, FailedWriteFailsTheCommitAndLeavesTheOldFile)
{
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "hard-linked" : "single");
        CTempDir dir;
        const std::string path = dir.File("a.xml");
        WriteFile(path, "old contents");
        if (linked) {
            ASSERT_EQ(link(path.c_str(), dir.File("b.xml").c_str()), 0);
        }
        CAtomicFile file;
        ASSERT_TRUE(file.Open(path));
        {
            CFileSizeLimit limit(1000);
            const std::string block(4000, 'x');
            EXPECT_FALSE(file.Write(block.data(), block.size()));
        }
        EXPECT_EQ(file.ErrorString(), "File too large");
        EXPECT_FALSE(file.Write("x", 1));
        EXPECT_FALSE(file.Commit());
        EXPECT_EQ(file.ErrorString(), "File too large"); // the first failure's reason stays
        EXPECT_EQ(file.KeptTemporary(), "");
        EXPECT_EQ(ReadFile(path), "old contents");
        const std::vector<std::string> names =
            linked ? std::vector<std::string>{"a.xml", "b.xml"} : std::vector<std::string>{"a.xml"};
        EXPECT_EQ(FolderEntries(dir.Path()), names);
    }
}

// A file with other hard links: a rename would leave them with the old text, so the
// text goes into the file itself. Every name sees it, the inode and the mode stay,
// a shorter text leaves nothing of the longer old one, and no temporary is left.
TEST(AtomicFile, KeepsTheOtherHardLinks)
{
    struct Case {
        const char* name;
        std::string old;
        std::string text;
    };
    const Case cases[] = {
        {"longer", "old", std::string(3 * 1024 * 1024 + 5, 'n')}, // more than a block of the copy
        {"shorter", std::string(100000, 'o'), "<a></a>\r\n"},
        {"empty", "old contents", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string path = dir.File("a.xml");
        WriteFile(path, c.old);
        ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        ASSERT_EQ(link(path.c_str(), dir.File("b.xml").c_str()), 0);
        struct stat before {};
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        CAtomicFile file;
        ASSERT_TRUE(file.Open(path)) << file.ErrorString();
        EXPECT_TRUE(file.Write(c.text.data(), c.text.size()));
        EXPECT_EQ(ReadFile(path), c.old); // untouched until the commit
        ASSERT_TRUE(file.Commit()) << file.ErrorString();
        EXPECT_EQ(ReadFile(path), c.text);
        EXPECT_EQ(ReadFile(dir.File("b.xml")), c.text);
        struct stat after {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_nlink, 2u);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_EQ(file.KeptTemporary(), "");
        EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"a.xml", "b.xml"}));
    }
}

// The copy into the file breaks off (a limit on the size of files written stands for
// a full disk): the commit fails, the file is incomplete, and the temporary, which
// holds the whole text, stays and is named. A copy whose first write fails leaves the
// file as it was, and then nothing is kept.
TEST(AtomicFile, ACopyThatBreaksOffKeepsTheTemporary)
{
    struct Case {
        const char* name;
        rlim_t limit;
        bool kept;
    };
    const Case cases[] = {
        {"half-way", 64 * 1024, true},
        {"at the first write", 0, false},
    };
    const std::string old(1000, 'o');
    const std::string text(200 * 1024, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string path = dir.File("a.xml");
        WriteFile(path, old);
        ASSERT_EQ(link(path.c_str(), dir.File("b.xml").c_str()), 0);
        CAtomicFile file;
        ASSERT_TRUE(file.Open(path)) << file.ErrorString();
        ASSERT_TRUE(file.Write(text.data(), text.size()));
        {
            CFileSizeLimit limit(c.limit);
            EXPECT_FALSE(file.Commit());
        }
        EXPECT_EQ(file.ErrorString(), "File too large");
        std::vector<std::string> names{"a.xml", "b.xml"};
        if (!c.kept) {
            EXPECT_EQ(file.KeptTemporary(), "");
            EXPECT_EQ(ReadFile(path), old);
            EXPECT_EQ(FolderEntries(dir.Path()), names);
            continue;
        }
        const std::string kept = file.KeptTemporary();
        ASSERT_EQ(fs::path(kept).parent_path(), fs::path(dir.Path()));
        EXPECT_EQ(kept.rfind(path + ".", 0), 0u) << kept; // beside the file, named after it
        EXPECT_EQ(ReadFile(kept), text);
        EXPECT_EQ(ReadFile(path), text.substr(0, c.limit)); // as far as the copy came
        EXPECT_EQ(ReadFile(dir.File("b.xml")), text.substr(0, c.limit));
        names.push_back(fs::path(kept).filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(FolderEntries(dir.Path()), names);
    }
}

// Past the file size limit (ulimit -f) a write raises SIGXFSZ, which ends a program by
// default: the sinks hold it back, so the write fails with the system's "File too
// large", nothing is left pending and the program goes on. Each case runs in a child
// with the limit lowered and the signal at its default, as a shell leaves it.
TEST(FileSizeLimit, WritesPastItFailAndTheProgramGoesOn)
{
    CTempDir dir;
    const std::string path = dir.File("a.xml");
    WriteFile(path, "old contents");
    struct Case {
        const char* name;
        int (*write)(const std::string& path); // 0 when all went as it should
    };
    const Case cases[] = {
        {"the atomic file's temporary",
         [](const std::string& path) {
             CAtomicFile file;
             if (!file.Open(path))
                 return 2;
             const std::string block(4000, 'x');
             if (file.Write(block.data(), block.size()) || file.ErrorString() != "File too large")
                 return 3;
             return file.Commit() ? 4 : 0;
         }},
        {"standard output on a file",
         [](const std::string& path) {
             const int fd = open((path + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
             if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0)
                 return 2;
             CStdoutSink out;
             const std::string block(20000, 'x');
             const bool written = out.Write(block.data(), block.size()) && out.Flush();
             return written || out.ErrorString() != "File too large" ? 3 : 0;
         }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunUnderFileSizeLimit(1000,
                                        [&] {
                                            const int result = c.write(path);
                                            sigset_t pending;
                                            sigpending(&pending);
                                            return result != 0 ? result : sigismember(&pending, SIGXFSZ) ? 5 : 0;
                                        }),
                  0)
            << c.name << " (153: ended by SIGXFSZ)";
    }
    EXPECT_EQ(ReadFile(path), "old contents");
}

// ---- What a save does to the target it finds ----

namespace {

struct TargetState {
    mode_t type = 0; // S_IFREG, S_IFLNK, ... as lstat sees the name
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

TargetState StateOf(const std::string& path, bool follow)
{
    struct stat st {};
    EXPECT_EQ(follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st), 0) << path;
    return {static_cast<mode_t>(st.st_mode & S_IFMT), static_cast<mode_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
}

bool SaveBytes(const std::string& path, const std::string& bytes, std::string* error = nullptr)
{
    CAtomicFile file;
    const bool ok = file.Open(path) && file.Write(bytes.data(), bytes.size()) && file.Commit();
    if (error)
        *error = file.ErrorString();
    return ok;
}

} // namespace

// An existing file keeps its mode, and its owner and group where the saver may give
// them (root only: the file is given to another user first).
TEST(AtomicFile, KeepsModeOwnerAndGroup)
{
    struct Case {
        const char* name;
        mode_t mode;
        uid_t uid; // 0: the saver's own
        gid_t gid;
    };
    const Case cases[] = {
        {"read-only", 0444, 0, 0},
        {"private", 0600, 0, 0},
        {"group-writable", 0664, 0, 0},
        {"set-group-id", 02755, 0, 0},
        {"another user's", 0644, 65534, 65534},
        {"another user's, read-only", 0444, 65534, 65534},
        {"another user's, set-user-id", 04755, 65534, 65534},
    };
    const bool root = geteuid() == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.uid && !root)
            continue; // only root may give a file away
        CTempDir dir;
        const std::string path = dir.File("a.xml");
        WriteFile(path, "old");
        if (c.uid) {
            ASSERT_EQ(chown(path.c_str(), c.uid, c.gid), 0);
        }
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        const TargetState before = StateOf(path, false);
        if (!root && !(c.mode & S_IWUSR)) {
            EXPECT_FALSE(SaveBytes(path, "new")); // not writable: refused, as before
            EXPECT_EQ(ReadFile(path), "old");
            continue;
        }
        std::string error;
        ASSERT_TRUE(SaveBytes(path, "new", &error)) << error;
        EXPECT_EQ(ReadFile(path), "new");
        const TargetState after = StateOf(path, false);
        EXPECT_EQ(after.type, static_cast<mode_t>(S_IFREG));
        EXPECT_EQ(after.mode, before.mode);
        EXPECT_EQ(after.uid, before.uid);
        EXPECT_EQ(after.gid, before.gid);
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"a.xml"});
    }
}

// Another user's file that this user may write (root's, mode 0666, in a folder anyone
// may write to, with and without the sticky bit): the new file could not be given to
// root, so the text goes into the file itself, which stays root's. The unprivileged
// run makes the files as root (tests/run_unprivileged.sh) and names them here.
TEST(AtomicFile, KeepsTheOwnerOfAnotherUsersFile)
{
    const char* files = std::getenv("VELTRIN_TEST_ROOT_FILES");
    if (geteuid() == 0 || !files || !*files)
        GTEST_SKIP() << "needs root's files and another user (the unprivileged run)";
    std::string list = files;
    for (size_t start = 0; start < list.size();) {
        const size_t end = std::min(list.find(':', start), list.size());
        const std::string path = list.substr(start, end - start);
        start = end + 1;
        SCOPED_TRACE(path);
        const TargetState before = StateOf(path, false);
        ASSERT_EQ(before.uid, 0u);
        ASSERT_EQ(before.mode, 0666u);
        std::string error;
        ASSERT_TRUE(SaveBytes(path, "<new></new>\r\n", &error)) << error;
        EXPECT_EQ(ReadFile(path), "<new></new>\r\n");
        const TargetState after = StateOf(path, false);
        EXPECT_EQ(after.type, static_cast<mode_t>(S_IFREG));
        EXPECT_EQ(after.uid, 0u);
        EXPECT_EQ(after.gid, before.gid);
        EXPECT_EQ(after.mode, 0666u);
        EXPECT_EQ(FolderEntries(fs::path(path).parent_path().string()),
                  std::vector<std::string>{fs::path(path).filename().string()});
    }
}

// Symbolic links stay links; the file they lead to gets the new contents and keeps its mode.
TEST(AtomicFile, WritesThroughSymbolicLinks)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> links; // name -> where it points
        bool targetExists;
        const char* target; // the file that gets the contents
    };
    const Case cases[] = {
        {"relative link", {{"a.xml", "real.xml"}}, true, "real.xml"},
        {"link into a folder", {{"a.xml", "sub/real.xml"}}, true, "sub/real.xml"},
        {"absolute link", {{"a.xml", "@/sub/real.xml"}}, true, "sub/real.xml"},
        {"chain of links",
         {{"a.xml", "b.xml"}, {"b.xml", "sub/c.xml"}, {"sub/c.xml", "real.xml"}},
         true,
         "sub/real.xml"},
        {"dangling link", {{"a.xml", "new.xml"}}, false, "new.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        fs::create_directory(dir.File("sub"));
        const std::string target = dir.File(c.target);
        if (c.targetExists) {
            WriteFile(target, "old");
            ASSERT_EQ(chmod(target.c_str(), 0640), 0);
        }
        for (const auto& [name, to] : c.links) {
            const std::string where = to[0] == '@' ? dir.Path() + (to + 1) : std::string(to);
            ASSERT_EQ(symlink(where.c_str(), dir.File(name).c_str()), 0) << name;
        }
        std::string error;
        ASSERT_TRUE(SaveBytes(dir.File("a.xml"), "new", &error)) << error;
        EXPECT_EQ(ReadFile(target), "new");
        EXPECT_EQ(StateOf(target, false).type, static_cast<mode_t>(S_IFREG));
        if (c.targetExists) {
            EXPECT_EQ(StateOf(target, false).mode, 0640u);
        }
        for (const auto& [name, to] : c.links) {
            EXPECT_EQ(StateOf(dir.File(name), false).type, static_cast<mode_t>(S_IFLNK)) << name;
            const std::string where = to[0] == '@' ? dir.Path() + (to + 1) : std::string(to);
            EXPECT_EQ(fs::read_symlink(dir.File(name)).string(), where);
        }
        // Nothing else is left: no temporary beside the target, no file in place of a link.
        std::vector<std::string> expected{"sub", c.target};
        for (const auto& link : c.links)
            expected.emplace_back(link.first);
        std::sort(expected.begin(), expected.end());
        std::vector<std::string> entries;
        for (const auto& e : fs::recursive_directory_iterator(dir.Path()))
            entries.push_back(e.path().lexically_relative(dir.Path()).string());
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, expected);
    }
}

TEST(AtomicFile, ALoopOfLinksIsRefusedAndLeftAlone)
{
    CTempDir dir;
    ASSERT_EQ(symlink("b.xml", dir.File("a.xml").c_str()), 0);
    ASSERT_EQ(symlink("a.xml", dir.File("b.xml").c_str()), 0);
    std::string error;
    EXPECT_FALSE(SaveBytes(dir.File("a.xml"), "new", &error));
    EXPECT_EQ(error, "Too many levels of symbolic links");
    EXPECT_EQ(StateOf(dir.File("a.xml"), false).type, static_cast<mode_t>(S_IFLNK));
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"a.xml", "b.xml"}));
}

// A target that is not a regular file is written in place, as cp does, never replaced.
TEST(AtomicFile, WritesPipesAndDevicesInPlace)
{
    const std::string bytes(3 * 1024 * 1024 + 17, 'x'); // more than a pipe holds
    {
        SCOPED_TRACE("pipe");
        CTempDir dir;
        const std::string path = dir.File("fifo");
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        CPipeReader reader(path);
        ASSERT_TRUE(reader.IsOpen());
        CAtomicFile file;
        ASSERT_TRUE(file.Open(path)) << file.ErrorString();
        EXPECT_FALSE(file.FreeSpace()); // nothing to measure: the bytes are not kept
        EXPECT_TRUE(file.Write(bytes.data(), bytes.size()));
        EXPECT_TRUE(file.Commit()) << file.ErrorString();
        EXPECT_EQ(reader.Finish(), bytes);
        EXPECT_EQ(StateOf(path, false).type, static_cast<mode_t>(S_IFIFO));
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"fifo"});
    }
    {
        SCOPED_TRACE("pipe through a link");
        CTempDir dir;
        const std::string path = dir.File("fifo");
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        ASSERT_EQ(symlink("fifo", dir.File("out.xml").c_str()), 0);
        CPipeReader reader(path);
        ASSERT_TRUE(SaveBytes(dir.File("out.xml"), "<a></a>\r\n"));
        EXPECT_EQ(reader.Finish(), "<a></a>\r\n");
        EXPECT_EQ(StateOf(path, false).type, static_cast<mode_t>(S_IFIFO));
        EXPECT_EQ(StateOf(dir.File("out.xml"), false).type, static_cast<mode_t>(S_IFLNK));
    }
    {
        SCOPED_TRACE("character device");
        CTempDir dir;
        const std::string path = dir.File("null");
        // A private twin of /dev/null, so that a fault here cannot replace the real one.
        if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
            std::printf("skipped the character device: mknod: %s\n", std::strerror(errno));
        } else {
            std::string error;
            EXPECT_TRUE(SaveBytes(path, bytes, &error)) << error;
            EXPECT_EQ(StateOf(path, false).type, static_cast<mode_t>(S_IFCHR));
            EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"null"});
        }
    }
    {
        SCOPED_TRACE("folder");
        CTempDir dir;
        std::string error;
        EXPECT_FALSE(SaveBytes(dir.Path(), "new", &error));
        EXPECT_EQ(error, "Is a directory");
    }
}

// A reader that goes away fails the write; the program is not ended by SIGPIPE.
TEST(AtomicFile, APipeWhoseReaderLeavesFailsTheSave)
{
    CTempDir dir;
    const std::string path = dir.File("fifo");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    CAtomicFile file;
    ASSERT_TRUE(file.Open(path)) << file.ErrorString();
    close(reader); // gone before a byte is read
    const std::string bytes(1024 * 1024, 'x');
    EXPECT_FALSE(file.Write(bytes.data(), bytes.size()));
    EXPECT_EQ(file.ErrorString(), "Broken pipe");
    EXPECT_FALSE(file.Commit());
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST(AtomicFile, TellsTheSpaceFreeWhereTheFileGoes)
{
    CTempDir dir;
    CAtomicFile file;
    ASSERT_TRUE(file.Open(dir.File("a.xml")));
    const std::optional<uint64_t> free = file.FreeSpace();
    ASSERT_TRUE(free);
    const fs::space_info space = fs::space(dir.Path());
    // Other programs write meanwhile: the two readings agree to within a little.
    EXPECT_NEAR(static_cast<double>(*free), static_cast<double>(space.available), 256.0 * 1024 * 1024);
}

// Into the existing file (it has a second name), the temporary holds the whole text
// while the file grows by what the text has beyond its old size: what fits is the old
// size and half the space beyond it.
TEST(AtomicFile, TellsWhatFitsWhenWritingIntoTheFile)
{
    CTempDir dir;
    const std::string path = dir.File("a.xml");
    const uint64_t old = 8 * 1024 * 1024;
    WriteFile(path, std::string(old, 'o'));
    ASSERT_EQ(link(path.c_str(), dir.File("b.xml").c_str()), 0);
    CAtomicFile file;
    ASSERT_TRUE(file.Open(path));
    const std::optional<uint64_t> fits = file.FreeSpace();
    ASSERT_TRUE(fits);
    const double available = static_cast<double>(fs::space(dir.Path()).available);
    const double expected = available >= double(old) ? double(old) + (available - double(old)) / 2 : available;
    EXPECT_NEAR(static_cast<double>(*fits), expected, 256.0 * 1024 * 1024);
}
