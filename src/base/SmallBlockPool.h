#pragma once
// Memory for the many small, long-lived blocks of a document (records and their
// property blocks): size classes of 8 bytes (blocks are 8-aligned: a record is one
// pointer) carved with a bump pointer from large chunks, which Linux backs with
// huge pages. Saves the allocator's per-block
// overhead and most page faults on large files. When the last block is freed (the
// document was emptied), every chunk but one goes back to the system, unmapped on
// the release thread (CDeferredRelease) so that the caller does not wait for it.
//
// Only for the user-interface thread: not thread-safe. In sanitizer builds every
// block comes from operator new, so use after free is still caught.

#include <cstddef>

namespace pool {

inline constexpr size_t kMaxPooled = 256; // larger blocks come from operator new

void* Allocate(size_t bytes);
// bytes must be the size given to Allocate.
void Free(void* p, size_t bytes) noexcept;

// Bytes held in chunks, and bytes of the pooled blocks handed out (for benchmarks).
size_t ReservedBytes();
size_t PooledBytes();

} // namespace pool
