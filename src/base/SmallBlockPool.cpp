#include "base/SmallBlockPool.h"

#include "base/DeferredRelease.h"

#include <cstdint>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VELTRIN_POOL_DISABLED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTRIN_POOL_DISABLED 1
#endif
#endif

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace pool {
#if !defined(VELTRIN_POOL_DISABLED)
namespace {

constexpr size_t kGranule = 8; // the alignment of a pointer: records are one
constexpr size_t kClasses = kMaxPooled / kGranule;
constexpr size_t kChunkBytes = size_t(8) << 20;

struct FreeCell {
    FreeCell* next;
};

struct State {
    FreeCell* freeLists[kClasses] = {};
    char* cursor = nullptr;
    size_t left = 0;
    std::vector<char*> chunks;
    size_t live = 0;      // blocks handed out and not yet freed
    size_t liveBytes = 0; // their size classes' bytes
};

State& TheState()
{
    static State state;
    return state;
}

size_t ClassOf(size_t bytes)
{
    return (bytes + kGranule - 1) / kGranule - 1;
}

char* NewChunk()
{
#if defined(__linux__)
    void* p = mmap(nullptr, kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    madvise(p, kChunkBytes, MADV_HUGEPAGE);
    return static_cast<char*>(p);
#else
    return static_cast<char*>(::operator new(kChunkBytes, std::align_val_t(kGranule)));
#endif
}

void ReleaseChunk(char* chunk)
{
#if defined(__linux__)
    munmap(chunk, kChunkBytes);
#else
    ::operator delete(chunk, std::align_val_t(kGranule));
#endif
}

// The rare path: a new chunk (the rest of the current one is left unused).
[[gnu::noinline]] void* Refill(State& s, size_t size)
{
    s.chunks.reserve(s.chunks.size() + 1);
    char* chunk = NewChunk();
    s.chunks.push_back(chunk);
    s.cursor = chunk + size;
    s.left = kChunkBytes - size;
    return chunk;
}

// Every block is free again: the chunks go back to the system, except one kept for
// the next blocks, so that creating and freeing a single block does not map and
// unmap a chunk each time. A large document's chunks are unmapped on the release
// thread (no block lives in them any more).
void ReleaseAll(State& s) noexcept
{
    char* kept = s.chunks.back();
    const size_t others = s.chunks.size() - 1;
    std::vector<char*>* released = nullptr;
    try {
        if (others > 0)
            released = new std::vector<char*>(s.chunks.begin(), s.chunks.end() - 1);
    } catch (const std::bad_alloc&) {
        for (size_t i = 0; i < others; ++i)
            ReleaseChunk(s.chunks[i]);
    }
    if (released) {
        CDeferredRelease::Post(
            [released] {
                for (char* chunk : *released)
                    ReleaseChunk(chunk);
                delete released;
            },
            others * kChunkBytes);
    }
    s.chunks.assign(1, kept); // no allocation: the vector keeps its capacity
    for (auto& list : s.freeLists)
        list = nullptr;
    s.cursor = kept;
    s.left = kChunkBytes;
}

} // namespace
#endif

void* Allocate(size_t bytes)
{
#if defined(VELTRIN_POOL_DISABLED)
    return ::operator new(bytes);
#else
    if (bytes == 0 || bytes > kMaxPooled)
        return ::operator new(bytes);
    State& s = TheState();
    const size_t c = ClassOf(bytes);
    void* p;
    if (FreeCell* cell = s.freeLists[c]) {
        s.freeLists[c] = cell->next;
        p = cell;
    } else {
        const size_t size = (c + 1) * kGranule;
        if (size <= s.left) {
            p = s.cursor;
            s.cursor += size;
            s.left -= size;
        } else {
            p = Refill(s, size);
        }
    }
    ++s.live;
    s.liveBytes += (c + 1) * kGranule;
    return p;
#endif
}

void Free(void* p, [[maybe_unused]] size_t bytes) noexcept
{
    if (!p)
        return;
#if defined(VELTRIN_POOL_DISABLED)
    ::operator delete(p);
#else
    if (bytes == 0 || bytes > kMaxPooled) {
        ::operator delete(p);
        return;
    }
    State& s = TheState();
    auto* cell = static_cast<FreeCell*>(p);
    const size_t c = ClassOf(bytes);
    cell->next = s.freeLists[c];
    s.freeLists[c] = cell;
    s.liveBytes -= (c + 1) * kGranule;
    if (--s.live == 0)
        ReleaseAll(s);
#endif
}

size_t ReservedBytes()
{
#if defined(VELTRIN_POOL_DISABLED)
    return 0;
#else
    return TheState().chunks.size() * kChunkBytes;
#endif
}

size_t PooledBytes()
{
#if defined(VELTRIN_POOL_DISABLED)
    return 0;
#else
    return TheState().liveBytes;
#endif
}

} // namespace pool
