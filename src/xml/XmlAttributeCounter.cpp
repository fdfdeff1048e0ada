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
        // The long runs (text, attribute values, names) are skipped in tight loops.
        switch (m_state) {
        case State::Text: {
            const void* lt = std::memchr(data + i, '<', size - i);
            if (!lt)
                return true;
            i = static_cast<size_t>(static_cast<const char*>(lt) - data) + 1;
            m_state = State::Open;
            continue;
        }
        case State::TagQuote: {
            const void* q = std::memchr(data + i, m_quote, size - i);
            if (!q)
                return true;
            i = static_cast<size_t>(static_cast<const char*>(q) - data) + 1;
            m_state = State::Tag;
            continue;
        }
        case State::Tag:
            i = FindTagStop(data, i, size);
            if (i == size)
                return true;
            break;
        default:
            break;
        }
        const char c = data[i++];
        switch (m_state) {
        case State::Text:
        case State::TagQuote:
            break;
        case State::Open: // after '<'
            if (c == '!') {
                m_state = State::Bang;
                m_match = 0;
            } else if (c == '?') {
                m_state = State::Pi;
                m_match = 0;
            } else if (c == '/') {
                m_state = State::EndTag;
            } else {
                m_state = State::Tag;
                m_count = 0;
                --i; // the name's first byte
            }
            break;
        case State::Tag: // at a quote, '=' or '>'
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_state = State::TagQuote;
            } else if (c == '=') {
                if (++m_count > xml_limits::kMaxAttributes)
                    return false;
            } else {
                m_state = State::Text;
            }
            break;
        case State::EndTag:
            if (c == '>')
                m_state = State::Text;
            break;
        case State::Bang: // "<!" so far: a comment, a CDATA section or a declaration
            if (m_match == 0 && c == '-') {
                m_match = 1;
            } else if (m_match == 1 && c == '-') {
                m_state = State::Comment;
                m_match = 0;
            } else if (c == '[' && m_depth == 0) {
                m_state = State::Cdata;
                m_match = 0;
            } else {
                m_state = State::Decl;
                --i; // this byte is part of the declaration
            }
            break;
        case State::Comment: // until "-->"
            if (c == '-')
                m_match = m_match < 2 ? m_match + 1 : 2;
            else if (c == '>' && m_match == 2)
                m_state = m_depth ? State::Decl : State::Text;
            else
                m_match = 0;
            break;
        case State::Cdata: // until "]]>"
            if (c == ']')
                m_match = m_match < 2 ? m_match + 1 : 2;
            else if (c == '>' && m_match == 2)
                m_state = State::Text;
            else
                m_match = 0;
            break;
        case State::Pi: // until "?>"
            if (c == '>' && m_match == 1)
                m_state = m_depth ? State::Decl : State::Text;
            else
                m_match = c == '?' ? 1 : 0;
            break;
        case State::Decl: // a declaration; '[' opens a DOCTYPE's internal subset
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_state = State::DeclQuote;
            } else if (c == '[') {
                ++m_depth;
            } else if (c == ']') {
                if (m_depth)
                    --m_depth;
            } else if (c == '<' && m_depth) {
                m_state = State::DeclOpen;
            } else if (c == '>' && m_depth == 0) {
                m_state = State::Text;
            }
            break;
        case State::DeclOpen: // '<' inside the internal subset
            if (c == '!') {
                m_state = State::Bang;
                m_match = 0;
            } else if (c == '?') {
                m_state = State::Pi;
                m_match = 0;
            } else {
                m_state = State::Decl;
            }
            break;
        case State::DeclQuote:
            if (c == m_quote)
                m_state = State::Decl;
            break;
        }
    }
    return true;
}

void CXmlAttributeCounter::Restart(Start start)
{
    m_state = start == Start::Cdata ? State::Cdata : start == Start::Declaration ? State::Decl : State::Text;
    m_quote = 0;
    m_match = 0;
    m_depth = 0;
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
        if (const int mask = _mm_movemask_epi8(hit))
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    while (i < size && !IsTagStop(data[i]))
        ++i;
    return i;
}
