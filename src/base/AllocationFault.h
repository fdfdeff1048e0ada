#pragma once
// A test's way to reach what a failed allocation leaves behind. The growth steps of
// the program's own allocators (pages mapped for the pool and the labels, the item
// store's slot array and child indexes) call Check() before they allocate, and it
// throws std::bad_alloc once a test has armed it. Unarmed, as always outside tests,
// it is one relaxed load on paths that run once per block of growth.

#include <atomic>
#include <new>

class CAllocationFault {
public:
    // Lets `allowed` more checked allocations through and fails the one after, once.
    static void FailAfter(int allowed) { s_countdown.store(allowed + 1, std::memory_order_relaxed); }
    static void Disarm() { s_countdown.store(0, std::memory_order_relaxed); }

    static void Check()
    {
        if (s_countdown.load(std::memory_order_relaxed) > 0 && s_countdown.fetch_sub(1) == 1)
            throw std::bad_alloc();
    }

private:
    inline static std::atomic<int> s_countdown{0}; // 0: off; n: the n-th check from now fails
};
