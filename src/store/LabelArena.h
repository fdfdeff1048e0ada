#pragma once
// The label text of the tree store's items, kept apart from the slots so that a slot
// holds one pointer per label.

#include <cstddef>
#include <string_view>
#include <vector>

#include "base/Sanitizer.h"

// Label text in large pages with a bump pointer: [length][bytes], the length in
// one byte below 255, else 255 and a 4-byte length. The pages are mapped on their
// own (pages::Map); in sanitizer builds what is not handed out stays poisoned, and
// the pages of an emptied arena stay poisoned for a while, so that a stale label is
// reported.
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
};
