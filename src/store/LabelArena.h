#pragma once
// The label text of the tree store's items, kept apart from the slots so that a slot
// holds one pointer per label.

#include <cstddef>
#include <mutex>
#include <string_view>
#include <vector>

#include "base/Sanitizer.h"

// Label text in large pages with a bump pointer: [length][bytes], the length in
// one byte below 255, else 255 and a 4-byte length. The pages are mapped on their
// own (pages::Map); in sanitizer builds what is not handed out stays poisoned, and
// the pages of an emptied arena stay poisoned for a while, so that a stale label is
// reported.
class CSharedNames;

class CLabelArena {
public:
    CLabelArena() = default;
    ~CLabelArena();
    CLabelArena(const CLabelArena&) = delete;
    CLabelArena& operator=(const CLabelArena&) = delete;
    const char* Store(std::string_view s);
    const char* Intern(std::string_view s);
    // The interned copy of s, or null when s was never interned.
    const char* FindInterned(std::string_view s) const;
    void Reset();
    void Swap(CLabelArena& other) noexcept;
    // Names this arena interns from now on are the shared copies (see CSharedNames).
    void SetSharedNames(CSharedNames* names) { m_shared = names; }
    // Takes over other's pages and its interned names (other is left empty): the
    // labels stored there stay where they are, now this arena's. A name both have
    // interned must be one copy (interned through the same CSharedNames), else
    // other's copy is no longer found by FindInterned. Throws std::bad_alloc with
    // both as they were.
    void Adopt(CLabelArena& other);
    size_t Bytes() const;    // used: the text stored and the tables
    size_t Reserved() const; // the pages' room not handed out
    static std::string_view View(const char* p);

private:
    char* Allocate(size_t n)
    {
        if (n <= m_left) {
            char* p = m_cur;
            m_cur += n;
            m_left -= n;
            sanitizer::Unpoison(p, n);
            return p;
        }
        return Refill(n);
    }
    char* Refill(size_t n);
    void GrowIntern();

    struct Page {
        char* data;
        size_t size;
    };
    std::vector<Page> m_pages;
    char* m_cur = nullptr;
    size_t m_left = 0;
    size_t m_pageSize = 0;
    size_t m_bytes = 0;                // bytes of the pages
    size_t m_abandoned = 0;            // room left in pages given up for a new one
    std::vector<const char*> m_intern; // open addressing, power-of-two size
    size_t m_internCount = 0;
    CSharedNames* m_shared = nullptr;
};

// The names of arenas filled on several threads at once (the parts of a file loaded
// in parts): each text once, in an arena of its own, under a lock, so that equal
// names of all of them are one pointer, as in one arena. The store that takes the
// parts adopts this arena too.
class CSharedNames {
public:
    const char* Intern(std::string_view s)
    {
        std::lock_guard lock(m_mutex);
        return m_arena.Intern(s);
    }
    // Once no thread interns any more.
    CLabelArena& Arena() { return m_arena; }

private:
    std::mutex m_mutex;
    CLabelArena m_arena;
};
