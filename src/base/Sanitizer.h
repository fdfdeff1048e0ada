#pragma once
// What the address sanitizer is told about memory that the program's own allocators
// carve (the small-block pool, the store's label pages): a block is unpoisoned when
// it is handed out and poisoned again when it is freed, and the room not handed out
// yet stays poisoned, so that a read of a freed cell or a stale label is reported
// as it would be for the C library's heap. In other builds every call is nothing.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define VELTRIN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTRIN_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(VELTRIN_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace sanitizer {

#if defined(VELTRIN_ADDRESS_SANITIZER)
inline constexpr bool kAddress = true;
#else
inline constexpr bool kAddress = false;
#endif

inline void Poison([[maybe_unused]] const void* p, [[maybe_unused]] size_t bytes)
{
#if defined(VELTRIN_ADDRESS_SANITIZER)
    ASAN_POISON_MEMORY_REGION(p, bytes);
#endif
}

inline void Unpoison([[maybe_unused]] const void* p, [[maybe_unused]] size_t bytes)
{
#if defined(VELTRIN_ADDRESS_SANITIZER)
    ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#endif
}

// Memory outside the heap that holds pointers to heap blocks: the leak checker
// scans it as it scans the program's variables, until StopScanning (same p and
// bytes). Blocks it alone points to are then in use, not lost.
inline void ScanForPointers([[maybe_unused]] const void* p, [[maybe_unused]] size_t bytes)
{
#if defined(VELTRIN_ADDRESS_SANITIZER)
    __lsan_register_root_region(p, bytes);
#endif
}

inline void StopScanning([[maybe_unused]] const void* p, [[maybe_unused]] size_t bytes)
{
#if defined(VELTRIN_ADDRESS_SANITIZER)
    __lsan_unregister_root_region(p, bytes);
#endif
}

// Whether the byte at p is poisoned (never, in other builds).
inline bool IsPoisoned([[maybe_unused]] const void* p)
{
#if defined(VELTRIN_ADDRESS_SANITIZER)
    return __asan_address_is_poisoned(p) != 0;
#else
    return false;
#endif
}

} // namespace sanitizer
