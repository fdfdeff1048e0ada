#pragma once
// Memory for the many small, long-lived blocks of a document (records and their
// property blocks): size classes of 8 bytes (blocks are 8-aligned: a record is one
// pointer) carved with a bump pointer from large chunks, which Linux backs with
// huge pages. Saves the allocator's per-block
// overhead and most page faults on large files. When the last block is freed (the
// document was emptied), every chunk but one goes back to the system, unmapped on
// the release thread (CDeferredRelease) so that the caller does not wait for it.
//
// Only for the thread that uses it first, the window's thread: it has no lock.
// Debug builds stop with a message when a second thread uses it. A thread that builds
// records for the window's (a part of a file loaded in parts) uses a pool of its own
// (CThreadPool) while its scope lasts, and the window's pool adopts its chunks and
// blocks once the thread is done with them. Sanitizer builds
// use the same pool and poison what it has not handed out (freed cells, the room
// past a block's size, unused chunk room, chunks given back), so that a read of a
// freed record is reported, and they stop on a block freed twice. The leak checker
// scans the chunks for pointers (a record points to its property block, which may
// come from the heap) but cannot tell a lost block of the pool's own.

#include <cstddef>

namespace pool {

inline constexpr size_t kMaxPooled = 256;              // larger blocks come from operator new
inline constexpr size_t kChunkBytes = size_t(8) << 20; // what the blocks are carved from

void* Allocate(size_t bytes);
// bytes must be the size given to Allocate.
void Free(void* p, size_t bytes) noexcept;

// Bytes held in chunks, and bytes of the pooled blocks handed out (for benchmarks):
// the window's pool.
size_t ReservedBytes();
size_t PooledBytes();

struct State;

// A pool for another thread than the window's. While a Scope lives on a thread,
// Allocate and Free there use this pool (one thread at a time, no lock). What is left
// of it when it ends (blocks not freed, not adopted) is given back with its chunks.
class CThreadPool {
public:
    CThreadPool();
    ~CThreadPool();
    CThreadPool(const CThreadPool&) = delete;
    CThreadPool& operator=(const CThreadPool&) = delete;

    class Scope {
    public:
        explicit Scope(CThreadPool& pool);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        State* m_previous;
    };

    // Bytes held in chunks (tests).
    size_t ReservedBytes() const;

private:
    friend void Adopt(CThreadPool& other);
    State* m_state;
};

// On the window's thread, once other's thread no longer uses it: other's chunks and
// the blocks handed out from them become the window's pool's (freed there from now
// on); other is left empty. The room other had not handed out stays unused until the
// window's pool gives its chunks back. Throws std::bad_alloc with nothing changed.
void Adopt(CThreadPool& other);

} // namespace pool
