#include "base/SmallBlockPool.h"

#include "base/DeferredRelease.h"
#include "base/MappedPages.h"
#include "base/Sanitizer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#if !defined(NDEBUG)
#include <thread>
#endif

namespace pool {

constexpr size_t kGranule = 8; // the alignment of a pointer: records are one
constexpr size_t kClasses = kMaxPooled / kGranule;

struct FreeCell {
    FreeCell* next;
};

struct State {
    FreeCell* freeLists[kClasses] = {};
    char* cursor = nullptr;
    size_t left = 0;
    std::vector<char*> chunks;
    size_t live = 0;       // blocks handed out and not yet freed
    size_t liveBytes = 0;  // their size classes' bytes
    bool hugePages = true; // the window's pool; a thread's maps small pages
};

namespace {

// The pool of a thread other than the window's, while a CThreadPool::Scope lives there.
thread_local State* t_threadPool = nullptr;

// Made before anything runs and never destroyed: a record freed by a static
// destructor at the process's end still finds its pool.
union StateHolder {
    constexpr StateHolder() : state() {}
    ~StateHolder() {}
    State state;
};
constinit StateHolder g_state;

State& TheState()
{
    return g_state.state;
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "small-block pool: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

#if !defined(NDEBUG)
// The pool belongs to the thread that used it first, the window's thread: it has no
// lock, so a second thread would corrupt its free lists. Debug builds say so.
void CheckThread()
{
    static const std::thread::id owner = std::this_thread::get_id();
    if (std::this_thread::get_id() != owner)
        Fail("used from a second thread; it belongs to the thread that used it first (the window's) and has no lock");
}
#endif

// The pool of the calling thread: its own while a scope lives, else the window's.
State& Current()
{
    if (State* own = t_threadPool)
        return *own;
#if !defined(NDEBUG)
    CheckThread();
#endif
    return TheState();
}

size_t ClassOf(size_t bytes)
{
    return (bytes + kGranule - 1) / kGranule - 1;
}

// Either kind of chunk: they are unmapped alike.
void ReleaseChunk(char* chunk) noexcept
{
    pages::Unmap(chunk, kChunkBytes, pages::Use::Blocks);
}

// The rare path: a new chunk (the rest of the current one is left unused).
[[gnu::noinline]] void* Refill(State& s, size_t size)
{
    s.chunks.reserve(s.chunks.size() + 1);
    size_t bytes = kChunkBytes;
    char* chunk = pages::Map(bytes, s.hugePages ? pages::Use::Blocks : pages::Use::SmallBlocks);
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
    sanitizer::Poison(kept, kChunkBytes); // every cell in it was freed
}

} // namespace

void* Allocate(size_t bytes)
{
    if (bytes == 0 || bytes > kMaxPooled)
        return ::operator new(bytes);
    State& s = Current();
    const size_t c = ClassOf(bytes);
    const size_t size = (c + 1) * kGranule;
    void* p;
    if (FreeCell* cell = s.freeLists[c]) {
        sanitizer::Unpoison(cell, sizeof(FreeCell));
        s.freeLists[c] = cell->next;
        sanitizer::Poison(cell, size);
        p = cell;
    } else if (size <= s.left) {
        p = s.cursor;
        s.cursor += size;
        s.left -= size;
    } else {
        p = Refill(s, size);
    }
    sanitizer::Unpoison(p, bytes); // the rest of the size class stays out of bounds
    ++s.live;
    s.liveBytes += size;
    return p;
}

void Free(void* p, size_t bytes) noexcept
{
    if (!p)
        return;
    if (bytes == 0 || bytes > kMaxPooled) {
        ::operator delete(p);
        return;
    }
    if (sanitizer::IsPoisoned(p))
        Fail("a block freed twice, or one that is not the pool's");
    State& s = Current();
    auto* cell = static_cast<FreeCell*>(p);
    const size_t c = ClassOf(bytes);
    const size_t size = (c + 1) * kGranule;
    sanitizer::Unpoison(cell, sizeof(FreeCell));
    cell->next = s.freeLists[c];
    sanitizer::Poison(cell, size);
    s.freeLists[c] = cell;
    s.liveBytes -= size;
    if (--s.live == 0)
        ReleaseAll(s);
}

size_t ReservedBytes()
{
    return TheState().chunks.size() * kChunkBytes;
}

CThreadPool::CThreadPool() : m_state(new State)
{
    m_state->hugePages = false;
}

CThreadPool::~CThreadPool()
{
    // Every block left here was freed or is lost with the pool: the chunks go.
    for (char* chunk : m_state->chunks)
        ReleaseChunk(chunk);
    delete m_state;
}

CThreadPool::Scope::Scope(CThreadPool& pool) : m_previous(std::exchange(t_threadPool, pool.m_state)) {}

CThreadPool::Scope::~Scope()
{
    t_threadPool = m_previous;
}

size_t CThreadPool::ReservedBytes() const
{
    return m_state->chunks.size() * kChunkBytes;
}

void Adopt(CThreadPool& other)
{
    State& o = *other.m_state;
    if (o.live == 0)
        return; // nothing lives there: its chunks go with it
    State& s = Current();
    s.chunks.reserve(s.chunks.size() + o.chunks.size()); // what can fail, before any change
    // The adopted chunks go in front, so that the window's current chunk stays last
    // (the one kept when every block is free again).
    s.chunks.insert(s.chunks.begin(), o.chunks.begin(), o.chunks.end());
    s.live += o.live;
    s.liveBytes += o.liveBytes;
    // Its free cells and its room are left as they are, unused: they were few. Its
    // full chunks may have huge pages now; the last one's room stays in small pages,
    // untouched.
    for (size_t i = 0; i + 1 < o.chunks.size(); ++i)
        pages::PreferHugePages(o.chunks[i], kChunkBytes);
    o = State();
    o.hugePages = false;
}

size_t PooledBytes()
{
    return TheState().liveBytes;
}

} // namespace pool
