/*
 * Stores text either in the object's own bytes or in a heap block whose pointer sits in those same
 * bytes. The size alone tells which: 12 bytes are inline, 13 are on the heap. Each object owns its
 * block, so copies allocate their own and moves take the block over.
 */
#pragma once
// An immutable UTF-8 string in 16 bytes: up to 12 bytes are held inline (most
// element names), longer text on the heap. Records hold millions of these, so
// they are half the size of std::string and need no allocation when short.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class CCompactString {
public:
    CCompactString() = default;
    CCompactString(std::string_view s) { Assign(s); }
    CCompactString(const char* s) { Assign(s ? std::string_view(s) : std::string_view()); }
    CCompactString(const CCompactString& other) { Assign(other.view()); }
    CCompactString(CCompactString&& other) noexcept
    {
        // Takes the inline text or the heap pointer alike; setting the other size to 0 then stops
        // its destructor from freeing the block.
        std::memcpy(this, &other, sizeof *this);
        other.m_size = 0;
    }
    CCompactString& operator=(const CCompactString& other)
    {
        // The copy is made before the old text is released, so a failed allocation leaves this
        // string unchanged.
        if (this != &other)
            *this = CCompactString(other);
        return *this;
    }
    CCompactString& operator=(CCompactString&& other) noexcept
    {
        if (this != &other) {
            Release();
            std::memcpy(this, &other, sizeof *this);
            other.m_size = 0;
        }
        return *this;
    }
    ~CCompactString() { Release(); }

    std::string_view view() const { return {data(), m_size}; }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    // The bytes have no terminating zero, so use them together with size().
    const char* data() const { return m_size <= kInline ? m_bytes : HeapPointer(); }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    friend bool operator==(const CCompactString& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const CCompactString& a, const char* b) { return a.view() == std::string_view(b); }
    friend bool operator==(const CCompactString& a, const CCompactString& b) { return a.view() == b.view(); }

private:
    static constexpr size_t kInline = 12;

    char* HeapPointer() const
    {
        char* p;
        // The bytes start at offset 4 and may not be aligned for a pointer, hence the copy.
        std::memcpy(&p, m_bytes, sizeof p);
        return p;
    }
    // Does not free an earlier block, so call it only on an object that owns none, as the
    // constructors do.
    void Assign(std::string_view s)
    {
        m_size = static_cast<uint32_t>(s.size());
        if (m_size <= kInline) {
            // An empty view may hold a null pointer, which memcpy must not be given.
            if (m_size)
                std::memcpy(m_bytes, s.data(), m_size);
            return;
        }
        char* p = new char[m_size];
        std::memcpy(p, s.data(), m_size);
        std::memcpy(m_bytes, &p, sizeof p);
    }
    void Release()
    {
        if (m_size > kInline)
            delete[] HeapPointer();
        m_size = 0;
    }

    uint32_t m_size = 0;
    char m_bytes[kInline];
};

static_assert(sizeof(CCompactString) == 16);
