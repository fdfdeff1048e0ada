/*
 * Takes whole pages straight from the system and gives them back, keeping the sanitizer's view in
 * step. Map rounds the size up, poisons the range and registers the uses that hold pointers; Unmap
 * ends that registration before the range goes. In address sanitizer builds an unmapped range
 * first waits in a first-in, first-out queue that a mutex guards, otherwise it is released at
 * once. Without Linux the memory comes from operator new.
 */
#include "base/MappedPages.h"

#include "base/AllocationFault.h"
#include "base/Sanitizer.h"

#include <new>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif
#if defined(VELTRIN_ADDRESS_SANITIZER)
#include <deque>
#include <mutex>
#include <utility>
#endif

namespace pages {
namespace {

void Release(char* p, [[maybe_unused]] size_t bytes) noexcept
{
#if defined(__linux__)
    munmap(p, bytes);
#else
    ::operator delete(p);
#endif
}

#if defined(VELTRIN_ADDRESS_SANITIZER)
// The unmapped mappings still held, oldest first. Never destroyed: the release
// thread may unmap after the static destructors have run.
class CQuarantine {
public:
    static constexpr size_t kHeld = size_t(256) << 20;

    void Hold(char* p, size_t bytes) noexcept
    {
        sanitizer::Poison(p, bytes);
#if defined(__linux__)
        madvise(p, bytes, MADV_DONTNEED); // the pages go back; the addresses stay taken
#endif
        std::lock_guard lock(m_mutex);
        try {
            m_held.emplace_back(p, bytes);
            m_bytes += bytes;
        } catch (...) {
            Forget(p, bytes);
        }
        // m_bytes is the sum of the queued sizes, so it is zero on an empty queue and front()
        // always has an entry. With 252 MiB held, another 8 MiB makes 260 and the oldest goes.
        while (m_bytes > kHeld) {
            const auto [oldest, size] = m_held.front();
            m_held.pop_front();
            m_bytes -= size;
            Forget(oldest, size);
        }
    }

private:
    static void Forget(char* p, size_t bytes) noexcept
    {
        sanitizer::Unpoison(p, bytes); // what is mapped there next starts clean
        Release(p, bytes);
    }

    std::mutex m_mutex;
    std::deque<std::pair<char*, size_t>> m_held;
    size_t m_bytes = 0;
};

CQuarantine& TheQuarantine()
{
    static CQuarantine& quarantine = *new CQuarantine;
    return quarantine;
}
#endif

} // namespace

char* Map(size_t& bytes, Use use)
{
    CAllocationFault::Check();
#if defined(__linux__)
    static const size_t granule = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, 5000 becomes 8192, which the caller reads back through the reference.
    bytes = (bytes + granule - 1) / granule * granule;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    if (use == Use::Blocks)
        madvise(p, bytes, MADV_HUGEPAGE);
#else
    void* p = ::operator new(bytes);
#endif
    sanitizer::Poison(p, bytes);
    if (use != Use::Text)
        sanitizer::ScanForPointers(p, bytes);
    return static_cast<char*>(p);
}

void Unmap(char* p, size_t bytes, Use use) noexcept
{
    if (!p)
        return;
    // Comes before the release, since the leak checker would otherwise scan addresses that are no
    // longer mapped.
    if (use != Use::Text)
        sanitizer::StopScanning(p, bytes);
#if defined(VELTRIN_ADDRESS_SANITIZER)
    TheQuarantine().Hold(p, bytes);
#else
    Release(p, bytes);
#endif
}

void PreferHugePages([[maybe_unused]] char* p, [[maybe_unused]] size_t bytes) noexcept
{
#if defined(__linux__)
    madvise(p, bytes, MADV_HUGEPAGE);
#endif
}

void KeepLargeHeapBlocksMapped() noexcept
{
#if defined(__GLIBC__)
    // Setting the threshold at all turns off glibc's own adjustment of it.
    static const bool done = mallopt(M_MMAP_THRESHOLD, 128 * 1024) != 0;
    (void)done;
#endif
}

} // namespace pages
