#pragma once
// Memory mapped from the system on its own, outside the C library's heap, for the
// allocators that carve it: the small-block pool's chunks and the item store's label
// pages. Freed on the release thread, a heap block would be given back by trimming
// the heap under the allocator's lock, which stalls every allocation of the
// window's thread meanwhile; a mapping goes back by itself.
//
// In sanitizer builds a new mapping is poisoned whole (its allocator unpoisons what
// it hands out), and an unmapped one is kept reserved and poisoned, its pages given
// back, until 256 MiB of later ones have followed it: a stale pointer into it is then
// reported instead of reading whatever the system maps there next.

#include <cstddef>

namespace pages {

enum class Use {
    Text,   // label text: no pointers in it
    Blocks, // the pool's chunks: huge pages where the system has them, and records
            // that point to heap blocks, so the leak checker scans them
    // The same in small pages, for a pool that fills only a part of its last chunk
    // (a thread's, whose chunks the window's pool adopts): a huge page would make its
    // untouched room resident. PreferHugePages asks for them once the chunk is full.
    SmallBlocks,
};

// Rounds bytes up to whole pages and maps them. Throws std::bad_alloc.
char* Map(size_t& bytes, Use use);
// bytes and use as for Map. Any thread.
void Unmap(char* p, size_t bytes, Use use) noexcept;
// Mapped SmallBlocks that may now be backed by huge pages (the system merges them
// in its own time).
void PreferHugePages(char* p, size_t bytes) noexcept;

// Large heap blocks (128 KiB and up) mapped on their own, so that freeing one gives
// its pages back. The C library raises that threshold after a large block is freed,
// up to 32 MiB, and then serves the next ones (a parser's buffers, vectors that grow
// during a load) from the heap, where they stay resident once freed, beside the tree
// that was loaded. For the whole process; once is enough, more is harmless.
void KeepLargeHeapBlocksMapped() noexcept;

} // namespace pages
