/*
 * Packs label text into mapped pages and hands out plain pointers to length-prefixed records,
 * which View turns back into text. Store writes a new copy at each call, while Intern looks up
 * texts of up to 64 bytes in an open-addressed hash table, so a repeated name gets its earlier
 * pointer. An empty label is a null pointer. Records do not move once written: GrowIntern, Adopt
 * and Swap pass on pointers or whole pages. Reset, which the destructor also runs, unmaps the
 * pages and so ends the pointers into them.
 */
#include "store/LabelArena.h"

#include "base/DeferredRelease.h"
#include "base/MappedPages.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr size_t kFirstPage = 16 * 1024;
constexpr size_t kMaxPage = 1024 * 1024;
constexpr size_t kInternMax = 64;
constexpr unsigned kLongLabel = 255; // a first byte of 255: a 4-byte length follows

uint64_t HashText(std::string_view s)
{
    uint64_t h = 1469598103934665603ull; // FNV-1a
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    // The table index comes from the low bits, so higher bits are folded into them.
    return h ^ (h >> 29);
}

} // namespace

// "abc" takes 4 bytes: the length 3, then the text. A 300-byte label takes 305: the marker 255,
// four length bytes, then the text.
std::string_view CLabelArena::View(const char* p)
{
    if (!p)
        return {};
    const auto first = static_cast<unsigned char>(*p);
    if (first < kLongLabel)
        return {p + 1, first};
    uint32_t n;
    // Copied because the length sits at an odd offset and may be unaligned for a direct read.
    std::memcpy(&n, p + 1, sizeof n);
    return {p + 1 + sizeof n, n};
}

const char* CLabelArena::Store(std::string_view s)
{
    if (s.empty())
        return nullptr;
    // Most labels are short: their length takes one byte.
    if (s.size() < kLongLabel) {
        char* p = Allocate(1 + s.size());
        *p = static_cast<char>(s.size());
        std::memcpy(p + 1, s.data(), s.size());
        return p;
    }
    const uint32_t n = static_cast<uint32_t>(s.size());
    char* p = Allocate(1 + sizeof n + s.size());
    *p = static_cast<char>(kLongLabel);
    std::memcpy(p + 1, &n, sizeof n);
    std::memcpy(p + 1 + sizeof n, s.data(), s.size());
    return p;
}

char* CLabelArena::Refill(size_t n)
{
    // A long text gets a block of its own, so the current page keeps its room.
    m_pages.reserve(m_pages.size() + 1); // so that a mapped page is always kept
    // Above 256 KiB the text counts as long; m_cur and m_left stay as they are.
    if (n > kMaxPage / 4) {
        size_t size = n;
        char* p = pages::Map(size, pages::Use::Text);
        m_pages.push_back({p, size});
        m_bytes += size;
        m_abandoned += size - n;
        sanitizer::Unpoison(p, n);
        return p;
    }
    m_abandoned += m_left;
    // Pages grow 16, 32, 64 KiB and so on up to 1 MiB. A first label of 100 KiB gets a page of at
    // least that size, while m_pageSize stays at 16 KiB.
    m_pageSize = m_pageSize ? std::min(m_pageSize * 2, kMaxPage) : kFirstPage;
    size_t size = std::max(m_pageSize, n);
    char* p = pages::Map(size, pages::Use::Text);
    m_pages.push_back({p, size});
    m_bytes += size;
    m_cur = p + n;
    m_left = size - n;
    sanitizer::Unpoison(p, n);
    return p;
}

const char* CLabelArena::Intern(std::string_view s)
{
    if (s.empty())
        return nullptr;
    if (s.size() > kInternMax)
        return Store(s);
    // Keeps the table at most half full, so every probe meets an empty slot and ends. With 64
    // slots the 32nd name still fits; the next new one doubles the table. The size stays a power
    // of two, as the mask requires.
    if ((m_internCount + 1) * 2 > m_intern.size())
        GrowIntern();
    const size_t mask = m_intern.size() - 1;
    size_t h = HashText(s) & mask;
    while (const char* p = m_intern[h]) {
        if (View(p) == s)
            return p;
        h = (h + 1) & mask;
    }
    // With a shared arena the bytes live there and this table only remembers the pointer, so the
    // shared arena must outlive its use here.
    const char* p = m_shared ? m_shared->Intern(s) : Store(s);
    m_intern[h] = p;
    ++m_internCount;
    return p;
}

// Null can mean empty, too long or not in this table; the shared arena is not asked.
const char* CLabelArena::FindInterned(std::string_view s) const
{
    if (s.empty() || s.size() > kInternMax || m_intern.empty())
        return nullptr;
    const size_t mask = m_intern.size() - 1;
    for (size_t h = HashText(s) & mask; const char* p = m_intern[h]; h = (h + 1) & mask) {
        if (View(p) == s)
            return p;
    }
    return nullptr;
}

void CLabelArena::GrowIntern()
{
    // Allocated before the swap, so a failure leaves the old table intact.
    std::vector<const char*> old(std::max<size_t>(64, m_intern.size() * 2), nullptr);
    old.swap(m_intern);
    const size_t mask = m_intern.size() - 1;
    for (const char* p : old) {
        if (!p)
            continue;
        // The entries are already distinct, so any free slot will do without comparing texts.
        size_t h = HashText(View(p)) & mask;
        while (m_intern[h])
            h = (h + 1) & mask;
        m_intern[h] = p;
    }
}

void CLabelArena::Adopt(CLabelArena& other)
{
    if (&other == this)
        return;
    // What can fail first: room for the pages and for the names.
    m_pages.reserve(m_pages.size() + other.m_pages.size());
    // Counts names held by both sides twice, which can only leave spare room: 40 and 30 names need
    // 142 slots, so 128 grows to 256.
    while ((m_internCount + other.m_internCount + 1) * 2 > m_intern.size())
        GrowIntern();
    m_pages.insert(m_pages.end(), other.m_pages.begin(), other.m_pages.end());
    m_bytes += other.m_bytes;
    m_abandoned += other.m_abandoned + other.m_left; // its current page is full now
    const size_t mask = m_intern.size() - 1;
    for (const char* p : other.m_intern) {
        if (!p)
            continue;
        const std::string_view text = View(p);
        size_t h = HashText(text) & mask;
        while (m_intern[h] && View(m_intern[h]) != text)
            h = (h + 1) & mask;
        // For a name on both sides this arena's pointer wins. The other copy stays readable in its
        // adopted page, so equal names may then have different addresses.
        if (!m_intern[h]) {
            m_intern[h] = p;
            ++m_internCount;
        }
    }
    // The other arena must forget the pages, or its destructor would unmap them a second time.
    other.m_pages.clear();
    other.m_cur = nullptr;
    other.m_left = 0;
    other.m_pageSize = 0;
    other.m_bytes = 0;
    other.m_abandoned = 0;
    other.m_intern = {};
    other.m_internCount = 0;
}

CLabelArena::~CLabelArena()
{
    Reset();
}

void CLabelArena::Swap(CLabelArena& other) noexcept
{
    std::swap(m_pages, other.m_pages);
    std::swap(m_cur, other.m_cur);
    std::swap(m_left, other.m_left);
    std::swap(m_pageSize, other.m_pageSize);
    std::swap(m_bytes, other.m_bytes);
    std::swap(m_abandoned, other.m_abandoned);
    std::swap(m_intern, other.m_intern);
    std::swap(m_internCount, other.m_internCount);
    std::swap(m_shared, other.m_shared);
}

void CLabelArena::Reset()
{
    // A huge document's text fills hundreds of pages: they go back on the release
    // thread, as the slots do. Nothing points into them any more.
    std::vector<Page>* released = nullptr;
    if (m_bytes >= CDeferredRelease::kAtOnce) {
        try {
            // If this allocation fails, m_pages is still whole and the loop below unmaps it here.
            // After a successful move m_pages is empty and that loop does nothing.
            released = new std::vector<Page>(std::move(m_pages));
        } catch (const std::bad_alloc&) {
        }
    }
    if (released) {
        CDeferredRelease::Post(
            [released] {
                for (const Page& page : *released)
                    pages::Unmap(page.data, page.size, pages::Use::Text);
                delete released;
            },
            m_bytes);
    }
    for (const Page& page : m_pages)
        pages::Unmap(page.data, page.size, pages::Use::Text);
    m_pages.clear();
    m_pages.shrink_to_fit();
    m_cur = nullptr;
    m_left = 0;
    m_pageSize = 0;
    m_bytes = 0;
    m_abandoned = 0;
    m_intern = {};
    m_internCount = 0;
}

size_t CLabelArena::Bytes() const
{
    // Counts the mapped bytes in use plus the capacity of the two vectors. Unused page room is
    // left out and reported by Reserved.
    return m_bytes - Reserved() + m_pages.capacity() * sizeof(m_pages[0]) + m_intern.capacity() * sizeof(const char*);
}

size_t CLabelArena::Reserved() const
{
    return m_left + m_abandoned;
}
