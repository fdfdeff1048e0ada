// The small-block pool's own checks: debug builds refuse a second thread, and
// sanitizer builds report a read of what the pool has not handed out (the pool is
// the one that ships, not the C library's heap in its place).

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "base/DeferredRelease.h"
#include "base/Sanitizer.h"
#include "base/SmallBlockPool.h"

namespace {

std::vector<void*> AllocateMany(size_t count, size_t bytes)
{
    std::vector<void*> blocks;
    for (size_t i = 0; i < count; ++i)
        blocks.push_back(pool::Allocate(bytes));
    return blocks;
}

void FreeAll(const std::vector<void*>& blocks, size_t bytes)
{
    for (void* p : blocks)
        pool::Free(p, bytes);
}

} // namespace

// Built where they apply (a skipped test would fail the unprivileged rerun): the
// thread check in debug builds, the poisoning in sanitizer builds.

#if !defined(NDEBUG)
TEST(SmallBlockPoolDeathTest, ASecondThreadStopsADebugBuild)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            pool::Free(pool::Allocate(16), 16); // the pool is this thread's from now on
            std::thread([] { pool::Free(pool::Allocate(16), 16); }).join();
        },
        "small-block pool: used from a second thread");
}
#endif

#if defined(VELTRIN_ADDRESS_SANITIZER)
namespace {

// A read through a stale pointer, as a fault in the program would make it.
void Read(const void* p)
{
    (void)*static_cast<const volatile char*>(p);
}

} // namespace

TEST(SmallBlockPoolDeathTest, WhatIsNotHandedOutIsReportedInSanitizerBuilds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        std::function<void()> touch;
        const char* report;
    };
    const Case cases[] = {
        {"a freed cell",
         [] {
             void* p = pool::Allocate(24);
             pool::Free(p, 24);
             Read(p);
         },
         "use-after-poison"},
        {"past the size asked for", [] { Read(static_cast<char*>(pool::Allocate(20)) + 20); }, "use-after-poison"},
        {"a chunk's room not handed out yet", [] { Read(static_cast<char*>(pool::Allocate(8)) + 64); },
         "use-after-poison"},
        {"a chunk given back, with its addresses wanted again",
         [] {
             const std::vector<void*> first = AllocateMany(200000, 64); // two chunks
             FreeAll(first, 64);
             CDeferredRelease::WaitIdle(); // the first chunk is unmapped
             const std::vector<void*> again = AllocateMany(200000, 64);
             Read(first.front());
         },
         "use-after-poison"},
        {"a cell freed twice",
         [] {
             void* p = pool::Allocate(8);
             pool::Free(p, 8);
             pool::Free(p, 8);
         },
         "small-block pool: a block freed twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.touch(), c.report);
    }
}
#endif

TEST(SmallBlockPool, BlocksKeepTheirBytesAndComeBackAfterUse)
{
    struct Case {
        size_t bytes;
        size_t count;
    };
    const Case cases[] = {{1, 10}, {8, 1000}, {20, 400000}, {256, 40000}, {257, 10}, {4096, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::vector<void*> blocks = AllocateMany(c.count, c.bytes);
        for (size_t i = 0; i < blocks.size(); ++i)
            std::memset(blocks[i], static_cast<int>(i & 0xff), c.bytes);
        for (size_t i = 0; i < blocks.size(); i += 2)
            pool::Free(blocks[i], c.bytes); // every other one, reused below
        for (size_t i = 0; i < blocks.size(); i += 2) {
            blocks[i] = pool::Allocate(c.bytes);
            std::memset(blocks[i], static_cast<int>(i & 0xff), c.bytes);
        }
        for (size_t i = 0; i < blocks.size(); ++i) {
            const auto* p = static_cast<const unsigned char*>(blocks[i]);
            ASSERT_EQ(p[0], i & 0xff);
            ASSERT_EQ(p[c.bytes - 1], i & 0xff);
        }
        FreeAll(blocks, c.bytes);
        EXPECT_EQ(pool::PooledBytes(), 0u);
    }
}
