#pragma once
// Gives large blocks back to the system on a thread of its own. Unmapping the
// gigabytes of a huge document takes the kernel a few hundred milliseconds, which
// the caller (the window's thread emptying the tree) should not wait for. Only
// memory that nothing references any more is handed over. Blocks under a megabyte
// are given back at once, in the caller.
//
// Whatever is pending when the process ends is given back before it ends (in the
// destructors of static objects), so the leak checker sees nothing lost; after that
// every release runs at once.

#include <cstddef>
#include <functional>

class CDeferredRelease {
public:
    // Runs release, which gives back `bytes` bytes, on the release thread; at once
    // when bytes is small or the thread cannot take it.
    static void Post(std::function<void()> release, size_t bytes) noexcept;
    // A block from malloc/realloc; bytes is its size (at most what was asked for).
    // A large block's pages go back a piece at a time, so that other threads can map
    // memory in between.
    static void Free(void* block, size_t bytes) noexcept;
    // A mapping of its own (mmap); bytes is its length. A large one is unmapped a
    // piece at a time, as Free drops a block's pages.
    static void Unmap(void* mapping, size_t bytes) noexcept;

    // Returns when everything posted before the call has been given back: for
    // measurements and tests of the memory that returns to the system.
    static void WaitIdle();
    // Bytes posted and not yet given back.
    static size_t PendingBytes();

    static constexpr size_t kAtOnce = size_t(1) << 20; // smaller releases run in the caller
};
