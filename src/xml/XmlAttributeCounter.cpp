/*
 * Walks the text one state at a time and refuses a start tag at its first '=' past kMaxAttributes.
 * Scan hands the start of skipped markup, and each quote inside a tag, to the markup skipper,
 * which consumes bytes until it is done; the state stored beforehand then takes over again. State,
 * skipper and count are members, so a tag cut by a block's end goes on in the next call, until
 * Restart clears all three. CountEquals uses none of them.
 */
#include "xml/XmlAttributeCounter.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "xml/XmlLimits.h"

bool CXmlAttributeCounter::Scan(const char* data, size_t size)
{
    size_t i = 0;
    while (i < size) {
        if (m_skipper.Active()) {
            i = m_skipper.Skip(data, i, size);
            continue;
        }
        // The long runs (text, names) are skipped in tight loops.
        switch (m_state) {
        case State::Text:     // to the next '<'
        case State::EndTag: { // to its '>'
            const bool text = m_state == State::Text;
            const void* next = std::memchr(data + i, text ? '<' : '>', size - i);
            if (!next)
                return true;
            // The + 1 steps past the byte found, so Open looks at the byte after '<', in the next
            // block if this one ends there.
            i = static_cast<size_t>(static_cast<const char*>(next) - data) + 1;
            m_state = text ? State::Open : State::Text;
            break;
        }
        case State::Open: { // after '<'
            const char c = data[i];
            if (m_skipper.Begin(c)) {
                // Text is stored while the skipper takes over, because content follows the skipped
                // markup; a quote leaves Tag in place instead.
                m_state = State::Text;
                ++i;
            } else if (c == '/') {
                m_state = State::EndTag;
                ++i;
            } else {
                m_state = State::Tag; // from the name's first byte
                m_count = 0;
            }
            break;
        }
        case State::Tag: { // at a quote, '=' or '>'
            i = FindTagStop(data, i, size);
            if (i == size)
                return true;
            const char c = data[i++];
            if (c == '"' || c == '\'') {
                m_skipper.BeginQuote(c);
            } else if (c == '=') {
                // Quoted values do not get here: with a limit of 2, a="x=y" b="" passes and a
                // third '=' outside quotes returns false.
                if (++m_count > xml_limits::kMaxAttributes)
                    return false;
            } else {
                m_state = State::Text;
            }
            break;
        }
        }
    }
    return true;
}

void CXmlAttributeCounter::Restart(Start start)
{
    m_state = State::Text;
    m_skipper.Reset();
    if (start == Start::Cdata)
        m_skipper.BeginInCdata();
    else if (start == Start::Declaration)
        m_skipper.BeginInDeclaration();
    m_count = 0;
}

uint64_t CXmlAttributeCounter::CountEquals(const char* data, size_t size)
{
    uint64_t count = 0;
    size_t i = 0;
#if defined(__SSE2__)
    // Byte counters (a match is -1, subtracted), summed every 255 blocks.
    const __m128i eq = _mm_set1_epi8('=');
    while (i + 16 <= size) {
        __m128i counts = _mm_setzero_si128();
        // Each block adds at most 1 to a byte counter, so 255 blocks reach 255 at most; one more
        // could wrap it to 0.
        for (int round = 0; round < 255 && i + 16 <= size; ++round, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(v, eq));
        }
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        count += static_cast<uint64_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    for (; i < size; ++i)
        count += data[i] == '=';
    return count;
}

size_t CXmlAttributeCounter::FindTagStop(const char* data, size_t i, size_t size)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), apos = _mm_set1_epi8('\''), eq = _mm_set1_epi8('='),
                  gt = _mm_set1_epi8('>');
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, apos)),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, eq), _mm_cmpeq_epi8(v, gt)));
        // Bit n of mask stands for byte n, so the lowest set bit is the first stop: mask 0x0028
        // gives i + 3.
        if (const int mask = _mm_movemask_epi8(hit))
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    while (i < size && !IsTagStop(data[i]))
        ++i;
    return i;
}
