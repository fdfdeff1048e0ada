/*
 * Walks input blocks with a state machine that survives block boundaries, so a construct may be
 * cut at any byte. Skip dispatches on the state and loops until the outermost construct ends or
 * the block does. SkipToClose handles the forms that end in a fixed sequence, SkipDeclaration
 * those that nest. The bracket depth they share decides whether an inner construct returns to the
 * internal subset or ends the skip.
 */
#include "xml/XmlMarkupSkipper.h"

#include <cstring>
#include <initializer_list>

namespace {

// The bytes that matter inside a declaration.
struct CDeclarationBytes {
    bool marks[256] = {};
    constexpr CDeclarationBytes()
    {
        for (const unsigned char c : {'"', '\'', '[', ']', '<', '>'})
            marks[c] = true;
    }
};
constexpr CDeclarationBytes kDeclaration;

} // namespace

size_t CXmlMarkupSkipper::Skip(const char* data, size_t i, size_t n)
{
    while (i < n) {
        switch (m_state) {
        case State::None:
            return i;
        case State::Quote:
        case State::DeclQuote: {
            const void* q = std::memchr(data + i, m_quote, n - i);
            if (!q)
                return n;
            i = static_cast<size_t>(static_cast<const char*>(q) - data) + 1;
            m_state = m_state == State::Quote ? State::None : State::Decl;
            break;
        }
        case State::Bang: {
            const char c = data[i];
            if (c == '-') {
                m_state = State::BangDash;
                ++i;
            } else if (c == '[' && m_depth == 0) {
                Enter(State::Cdata);
                ++i;
            } else {
                // Leaving i in place lets SkipDeclaration see this byte, so the '>' of "<!>" still
                // ends it.
                m_state = State::Decl; // this byte is the declaration's
            }
            break;
        }
        case State::BangDash:
            if (data[i] == '-') {
                // Enter clears the remembered bytes, so the opening dashes cannot serve as closing
                // ones: "<!-->" leaves the comment open.
                Enter(State::Comment);
                ++i;
            } else {
                m_state = State::Decl;
            }
            break;
        case State::Comment:
            i = SkipToClose(data, i, n, '-', true);
            break;
        case State::Cdata:
            i = SkipToClose(data, i, n, ']', true);
            break;
        case State::Pi:
            i = SkipToClose(data, i, n, '?', false);
            break;
        case State::Decl:
            i = SkipDeclaration(data, i, n);
            break;
        case State::DeclLt: {
            const char c = data[i];
            if (c == '!' || c == '?') {
                Begin(c);
                ++i;
            } else {
                m_state = State::Decl; // a '<' the parser refuses
            }
            break;
        }
        }
        if (m_state == State::None)
            return i;
    }
    return i;
}

// To just past the '>' that the closing byte (twice: two of them) precedes; the last
// two bytes of the construct are kept across blocks.
size_t CXmlMarkupSkipper::SkipToClose(const char* data, size_t i, size_t n, char closing, bool twice)
{
    const size_t from = i;
    for (;;) {
        const void* gt = std::memchr(data + i, '>', n - i);
        if (!gt) {
            // A one-byte block shifts the pair instead of replacing it, so "-", "-", ">" in three
            // blocks still closes a comment.
            if (n - from >= 2) {
                m_last2 = data[n - 2];
                m_last1 = data[n - 1];
            } else if (n > from) {
                m_last2 = m_last1;
                m_last1 = data[n - 1];
            }
            return n;
        }
        const size_t at = static_cast<size_t>(static_cast<const char*>(gt) - data);
        const char before1 = at > from ? data[at - 1] : m_last1;
        // Bytes before from belong to an earlier block or to the opening, so they come from
        // m_last1 and m_last2, never from data.
        const char before2 = at > from + 1 ? data[at - 2] : at == from + 1 ? m_last1 : m_last2;
        if (before1 == closing && (!twice || before2 == closing)) {
            m_state = Outside();
            return at + 1;
        }
        i = at + 1;
    }
}

size_t CXmlMarkupSkipper::SkipDeclaration(const char* data, size_t i, size_t n)
{
    for (; i < n; ++i) {
        const char c = data[i];
        if (!kDeclaration.marks[static_cast<unsigned char>(c)])
            continue;
        if (c == '"' || c == '\'') {
            m_quote = c;
            m_state = State::DeclQuote;
            return i + 1;
        }
        if (c == '[') {
            ++m_depth;
        } else if (c == ']') {
            if (m_depth > 0)
                --m_depth;
        } else if (c == '<') {
            if (m_depth > 0) {
                m_state = State::DeclLt;
                return i + 1;
            }
        } else if (m_depth == 0) { // '>'
            m_state = State::None;
            return i + 1;
        }
    }
    return n;
}
