#include "model/XMLLineLayout.h"

namespace layout {

// The bytes that escaping adds to text: each reference's size less the byte it
// stands for. Sixteen bytes at a time where SSE2 is there (the last block overlaps
// the one before, its repeated bytes masked off: a zero byte is never escaped);
// texts of 4 to 15 bytes as two overlapping words, shorter ones byte by byte.
uint64_t EscapeGrowth(std::string_view text, uint8_t mask)
{
    const char* p = text.data();
    size_t n = text.size();
    uint64_t growth = 0;
#if defined(__SSE2__)
    const bool attribute = (mask & kEscAttribute) != 0;
    const __m128i amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>');
    const __m128i apos = _mm_set1_epi8('\''), quot = _mm_set1_epi8('"'), cr = _mm_set1_epi8('\r');
    const __m128i tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n');
    const __m128i three = _mm_set1_epi8(3), four = _mm_set1_epi8(4), five = _mm_set1_epi8(5);
    __m128i sums = _mm_setzero_si128();
    const auto add = [&](__m128i v) {
        __m128i by3 = _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt));           // &lt; &gt; &#9;
        __m128i by4 = _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, cr));          // &amp; &#13; &#10;
        const __m128i by5 = _mm_or_si128(_mm_cmpeq_epi8(v, apos), _mm_cmpeq_epi8(v, quot)); // &apos; &quot;
        if (attribute) {
            by3 = _mm_or_si128(by3, _mm_cmpeq_epi8(v, tab));
            by4 = _mm_or_si128(by4, _mm_cmpeq_epi8(v, lf));
        }
        const __m128i bytes =
            _mm_or_si128(_mm_or_si128(_mm_and_si128(by3, three), _mm_and_si128(by4, four)), _mm_and_si128(by5, five));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes, _mm_setzero_si128()));
    };
    if (n >= 16) {
        for (; n >= 16; p += 16, n -= 16)
            add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        if (n) {
            // The last 16 bytes, with those already counted masked off.
            alignas(16) static constexpr std::array<char, 32> kKeepTail = {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
                                                                           0,  0,  0,  0,  0,  -1, -1, -1, -1, -1, -1,
                                                                           -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
            const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeepTail.data() + n));
            add(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)), keep));
            n = 0;
        }
    } else if (n >= 4) {
        // Two words that overlap, the second shifted past the bytes of the first.
        if (n >= 8) {
            uint64_t first, second;
            std::memcpy(&first, p, 8);
            std::memcpy(&second, p + n - 8, 8);
            second = n == 8 ? 0 : second >> (8 * (16 - n));
            add(_mm_set_epi64x(static_cast<long long>(second), static_cast<long long>(first)));
        } else {
            uint32_t first, second;
            std::memcpy(&first, p, 4);
            std::memcpy(&second, p + n - 4, 4);
            second = n == 4 ? 0 : second >> (8 * (8 - n));
            add(_mm_set_epi32(0, 0, static_cast<int>(second), static_cast<int>(first)));
        }
        n = 0;
    }
    growth = static_cast<uint64_t>(_mm_cvtsi128_si64(sums)) +
             static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
#endif
    for (; n > 0; ++p, --n) {
        const auto c = static_cast<unsigned char>(*p);
        if (kEscapeTable[c] & mask)
            growth += kEntities[c].size - 1u;
    }
    return growth;
}

} // namespace layout
