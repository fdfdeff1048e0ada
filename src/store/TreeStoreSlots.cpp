#include "store/TreeStore.h"

#include "base/AllocationFault.h"
#include "base/DeferredRelease.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

// ---------------------------------------------------------------------------
// Slot array

namespace {

size_t PageBytes()
{
#if defined(__linux__)
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return page;
#else
    return 1;
#endif
}

size_t RoundToPages(size_t bytes)
{
    const size_t page = PageBytes();
    return (bytes + page - 1) / page * page;
}

// A new mapping of bytes (whole pages); null when none can be had.
void* MapSlots(size_t bytes)
{
#if defined(__linux__)
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
#else
    return std::malloc(bytes);
#endif
}

void ReleaseSlots(void* p, size_t bytes) noexcept
{
#if defined(__linux__)
    CDeferredRelease::Unmap(p, bytes);
#else
    CDeferredRelease::Free(p, bytes);
#endif
}

#if defined(__linux__)
// Moves the pages at [from, from + bytes) to stand at `to`, in place of what was there.
bool MovePages(char* from, size_t bytes, char* to)
{
    return mremap(from, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, to) != MAP_FAILED;
}
#endif

} // namespace

CTreeStore::SlotArray::~SlotArray()
{
    ReleaseSlots(m_data, m_bytes);
}

size_t CTreeStore::SlotArray::PieceAlign()
{
    const size_t page = PageBytes();
    return page / std::gcd(page, sizeof(Slot));
}

void CTreeStore::SlotArray::Reset() noexcept
{
    // Slot 0 needs a mapping, and emptying must not fail half-way: a large mapping is
    // swapped for one of the first size only when that can be had, else it is kept.
    const size_t first = RoundToPages(kFirstCapacity * sizeof(Slot));
    if (m_bytes > first) {
        if (void* fresh = MapSlots(first)) {
            ReleaseSlots(m_data, m_bytes);
            m_data = static_cast<Slot*>(fresh);
            m_bytes = first;
            m_pieces.clear();
        }
    }
    ::new (static_cast<void*>(m_data)) Slot();
    m_size = 1;
}

void CTreeStore::SlotArray::Grow(size_t slots)
{
    static_assert(std::is_trivially_copyable_v<Slot> && std::is_trivially_destructible_v<Slot>,
                  "slots are moved as bytes");
    CAllocationFault::Check();
    size_t wanted = std::max(slots, m_bytes ? 2 * capacity() : kFirstCapacity);
    if (wanted > std::numeric_limits<size_t>::max() / 2 / sizeof(Slot))
        throw std::bad_alloc();
    const size_t bytes = RoundToPages(wanted * sizeof(Slot));
#if defined(__linux__)
    if (!m_data) {
        void* p = MapSlots(bytes);
        if (!p)
            throw std::bad_alloc();
        m_data = static_cast<Slot*>(p);
        m_bytes = bytes;
        return;
    }
    if (m_pieces.empty()) {
        void* p = mremap(m_data, m_bytes, bytes, MREMAP_MAYMOVE);
        if (p == MAP_FAILED)
            throw std::bad_alloc(); // the old mapping is still there, unchanged
        m_data = static_cast<Slot*>(p);
        m_bytes = bytes;
        return;
    }
    // In pieces: each moves on its own into a new mapping, at the same offset; should
    // one fail, those moved go back.
    std::vector<size_t> bounds;
    bounds.reserve(m_pieces.size() + 2);
    m_pieces.reserve(m_pieces.size() + 1); // before anything moves
    char* fresh = static_cast<char*>(MapSlots(bytes));
    if (!fresh)
        throw std::bad_alloc();
    char* old = reinterpret_cast<char*>(m_data);
    bounds.push_back(0);
    bounds.insert(bounds.end(), m_pieces.begin(), m_pieces.end());
    bounds.push_back(m_bytes);
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
        if (!MovePages(old + bounds[i], bounds[i + 1] - bounds[i], fresh + bounds[i])) {
            while (i-- > 0)
                MovePages(fresh + bounds[i], bounds[i + 1] - bounds[i], old + bounds[i]);
            munmap(fresh, bytes);
            throw std::bad_alloc();
        }
    }
    m_data = reinterpret_cast<Slot*>(fresh);
    if (m_bytes < bytes)
        m_pieces.push_back(m_bytes); // the new room is a piece of its own (and the last)
    m_bytes = bytes;
#else
    void* p = std::realloc(m_data, bytes);
    if (!p)
        throw std::bad_alloc(); // the old block is still there, unchanged
    m_data = static_cast<Slot*>(p);
    m_bytes = bytes;
#endif
}

void CTreeStore::SlotArray::TakeAt(size_t at, SlotArray& other)
{
    const size_t used = RoundToPages(other.m_size * sizeof(Slot));
    const size_t first = RoundToPages(kFirstCapacity * sizeof(Slot));
    void* replacement = MapSlots(first); // other's new slot 0, before anything changes
    if (!replacement)
        throw std::bad_alloc();
    try {
        if (at + other.m_size > capacity())
            Grow(at + other.m_size);
        m_pieces.reserve(m_pieces.size() + 2);
    } catch (...) {
        ReleaseSlots(replacement, first);
        throw;
    }
    for (size_t i = m_size; i < at; ++i)
        ::new (static_cast<void*>(m_data + i)) Slot();
    char* to = reinterpret_cast<char*>(m_data + at);
    char* from = reinterpret_cast<char*>(other.m_data);
#if defined(__linux__)
    // The pages move; the rest of other's mapping goes.
    if (other.m_pieces.empty() && MovePages(from, used, to)) {
        if (other.m_bytes > used)
            munmap(from + used, other.m_bytes - used);
        // The pieces' bounds, in order: where the moved pages begin and end.
        const size_t begin = at * sizeof(Slot);
        m_pieces.push_back(begin);
        if (begin + used < m_bytes)
            m_pieces.push_back(begin + used);
        std::sort(m_pieces.begin(), m_pieces.end());
        m_pieces.erase(std::unique(m_pieces.begin(), m_pieces.end()), m_pieces.end());
    } else {
        std::memcpy(to, from, other.m_size * sizeof(Slot));
        ReleaseSlots(from, other.m_bytes);
    }
#else
    std::memcpy(to, from, other.m_size * sizeof(Slot));
    ReleaseSlots(from, other.m_bytes);
#endif
    m_size = at + other.m_size;
    other.m_data = static_cast<Slot*>(replacement);
    other.m_bytes = first;
    other.m_pieces.clear();
    ::new (static_cast<void*>(other.m_data)) Slot();
    other.m_size = 1;
}
