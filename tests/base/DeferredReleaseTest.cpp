// Large blocks go back to the system on the release thread: the caller does not
// wait for it, the memory does return, and nothing pending is lost at the end.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

#include "base/DeferredRelease.h"
#include "base/Sanitizer.h"
#include "base/SmallBlockPool.h"
#include "store/TreeStore.h"

namespace {

constexpr size_t kMiB = size_t(1) << 20;

size_t ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

// Holds the release thread up until Open(), so what is posted meanwhile stays pending.
class CGate {
public:
    CGate()
    {
        std::shared_future<void> opened = m_open.get_future().share();
        CDeferredRelease::Post([opened] { opened.wait(); }, CDeferredRelease::kAtOnce);
    }
    ~CGate() { Open(); }
    void Open()
    {
        if (!m_opened) {
            m_opened = true;
            m_open.set_value();
        }
    }

private:
    std::promise<void> m_open;
    bool m_opened = false;
};

std::unique_ptr<CTreeStore> BigStore()
{
    auto t = std::make_unique<CTreeStore>();
    const TreeItem top = t->InsertItem("top", 0, 0);
    for (int i = 0; i < 1000000; ++i)
        t->InsertItem("x", 0, 0, top);
    return t;
}

} // namespace

TEST(DeferredRelease, SmallReleasesRunAtOnceLargeOnesOnTheReleaseThread)
{
    struct Case {
        size_t bytes;
        bool atOnce;
    };
    const Case cases[] = {
        {0, true},
        {1, true},
        {CDeferredRelease::kAtOnce - 1, true},
        {CDeferredRelease::kAtOnce, false},
        {size_t(1) << 32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        int runs = 0;
        std::thread::id ranOn;
        {
            CGate gate;
            CDeferredRelease::Post(
                [&] {
                    ++runs;
                    ranOn = std::this_thread::get_id();
                },
                c.bytes);
            EXPECT_EQ(runs, c.atOnce ? 1 : 0);
            EXPECT_EQ(CDeferredRelease::PendingBytes(), CDeferredRelease::kAtOnce + (c.atOnce ? 0 : c.bytes));
        }
        CDeferredRelease::WaitIdle();
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(ranOn == std::this_thread::get_id(), c.atOnce);
        EXPECT_EQ(CDeferredRelease::PendingBytes(), 0u);
    }
    // Blocks from malloc of odd sizes, from the heap and mapped, beside live ones:
    // their pages go in pieces, and the allocator's own words at the ends stay intact
    // (a damaged heap aborts the next calls); the leak checker sees every block go.
    std::vector<void*> neighbours;
    for (size_t size : {kMiB, kMiB + 24, 3 * kMiB + 8, 40 * kMiB + 40, 70 * kMiB + 4088}) {
        for (int i = 0; i < 3; ++i) {
            void* block = std::malloc(size);
            ASSERT_TRUE(block);
            std::memset(block, 0xab, size);
            neighbours.push_back(std::malloc(64));
            std::memset(neighbours.back(), 0xcd, 64);
            CDeferredRelease::Free(block, size);
        }
    }
    CDeferredRelease::Free(nullptr, 4 * kMiB);
    CDeferredRelease::WaitIdle();
    EXPECT_EQ(CDeferredRelease::PendingBytes(), 0u);
    for (void* p : neighbours) {
        EXPECT_EQ(static_cast<unsigned char*>(p)[63], 0xcd);
        std::free(p);
    }
    for (size_t size : {kMiB, 3 * kMiB + 8, 40 * kMiB + 40}) {
        void* again = std::malloc(size);
        ASSERT_TRUE(again);
        std::memset(again, 1, size);
        std::free(again);
    }
}

// Emptying or destroying a large store, and freeing the pool's last block, leave
// the memory pending while the release thread is busy (the caller went on without
// waiting for it); once it is done, the memory is back with the system.
TEST(DeferredRelease, LargeStoresAndThePoolGiveTheirMemoryBackWithoutTheCaller)
{
    struct Case {
        const char* name;
        size_t atLeast;                               // bytes left pending
        std::function<std::function<void()>()> build; // returns the release
    };
    const Case cases[] = {
        {"store emptied", 40 * kMiB,
         [] {
             std::shared_ptr<CTreeStore> t = BigStore();
             return [t] { t->DeleteAllItems(); };
         }},
        {"store destroyed", 40 * kMiB,
         [] {
             auto t = std::make_shared<std::unique_ptr<CTreeStore>>(BigStore());
             return [t] { t->reset(); };
         }},
        {"pool's last block freed", 40 * kMiB,
         [] {
             auto blocks = std::make_shared<std::vector<void*>>();
             for (int i = 0; i < 1000000; ++i) {
                 blocks->push_back(pool::Allocate(64));
                 std::memset(blocks->back(), 1, 64); // resident, as a record is
             }
             return [blocks] {
                 for (void* p : *blocks)
                     pool::Free(p, 64);
                 blocks->clear();
                 blocks->shrink_to_fit();
             };
         }},
    };
    ASSERT_EQ(pool::PooledBytes(), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDeferredRelease::WaitIdle();
        const size_t before = ResidentBytes();
        std::function<void()> release = c.build();
        const size_t built = ResidentBytes();
        // The sanitizer's allocator keeps and reuses freed memory: resident figures
        // say nothing there.
        const bool resident = !sanitizer::kAddress;
        if (resident) {
            ASSERT_GT(built, before + c.atLeast);
        }
        {
            CGate gate;
            release();
            EXPECT_GE(CDeferredRelease::PendingBytes(), CDeferredRelease::kAtOnce + c.atLeast);
        }
        CDeferredRelease::WaitIdle();
        EXPECT_EQ(CDeferredRelease::PendingBytes(), 0u);
        if (resident) {
            EXPECT_LT(ResidentBytes(), before + (built - before) / 4);
        }
    }
    EXPECT_EQ(pool::PooledBytes(), 0u);
    EXPECT_LE(pool::ReservedBytes(), 8 * kMiB);
}

// What is still pending when the process ends is given back first, then the
// process ends normally (a sanitizer build's leak check runs after that).
TEST(DeferredReleaseDeathTest, PendingReleasesAreDoneBeforeTheProcessEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CDeferredRelease::Post(
                [] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    std::fputs("given back\n", stderr);
                },
                64 * kMiB);
            CDeferredRelease::Free(std::malloc(64 * kMiB), 64 * kMiB);
            std::unique_ptr<CTreeStore> t = BigStore();
            t.reset();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "given back");
}
