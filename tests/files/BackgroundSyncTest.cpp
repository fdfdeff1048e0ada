// The background sync of a file being written, and what a commit makes of its failure.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "files/BackgroundSync.h"
#include "files/FileSink.h"
#include "support/TestSupport.h"

TEST(BackgroundSync, SyncsWhatIsRequestedAndFoldsRequestsMadeMeanwhile)
{
    // Atomic because the callback runs on another thread: it spins on release while this thread
    // goes on making requests.
    std::atomic<int> syncs{0};
    std::atomic<bool> release{false};
    CBackgroundSync sync(7, [&](int fd) {
        EXPECT_EQ(fd, 7);
        ++syncs;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    });
    sync.Request();
    // The first sync must have begun before the next requests; otherwise they could fold into it
    // and the count would never reach 2.
    while (syncs == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Three requests while the first sync runs make one more sync, not three.
    sync.Request();
    sync.Request();
    sync.Request();
    release = true;
    // Wait for the second sync before Finish, so that the test does not depend on what Finish does
    // with a request still pending.
    while (syncs < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(sync.Finish(), 0);
    EXPECT_EQ(syncs, 2);
    sync.Request(); // after Finish: ignored
    EXPECT_EQ(sync.Finish(), 0);
    EXPECT_EQ(syncs, 2);
}

TEST(BackgroundSync, KeepsTheFirstFailureAndSyncsNoMore)
{
    std::atomic<int> syncs{0};
    CBackgroundSync sync(3, [&](int) {
        ++syncs;
        return EIO;
    });
    sync.Request();
    while (syncs == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // This request comes after the sync function was entered, and must not lead to a second call,
    // since the first one fails.
    sync.Request();
    EXPECT_EQ(sync.Finish(), EIO);
    EXPECT_EQ(syncs, 1);
}

TEST(BackgroundSync, ALargeFileWrittenWithItCommitsWhole)
{
    CTempDir dir;
    const std::string path = dir.File("big.xml");
    WriteFile(path, "old");
    std::string block(1 << 20, 'x');
    CAtomicFile file;
    file.SyncWhileWriting();
    ASSERT_TRUE(file.Open(path)) << file.ErrorString();
    for (int i = 0; i < 70; ++i) { // two background syncs and a part
        // Marks each 1 MiB block with a letter, so a lost or misplaced block shows at its offset
        // when read back: block 0 starts with a, block 25 with z, block 26 with a again.
        block[0] = static_cast<char>('a' + i % 26);
        ASSERT_TRUE(file.Write(block.data(), block.size()));
    }
    ASSERT_TRUE(file.Commit()) << file.ErrorString();
    const std::string saved = ReadFile(path);
    ASSERT_EQ(saved.size(), size_t(70) << 20);
    for (int i = 0; i < 70; ++i)
        ASSERT_EQ(saved[size_t(i) << 20], static_cast<char>('a' + i % 26));
    // The target is the folder's sole entry, so the commit left no temporary behind.
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"big.xml"});
}
