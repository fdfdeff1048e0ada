#pragma once
// Skips the markup in which a '<' or a '>' neither begins nor ends a tag: comments,
// CDATA sections, processing instructions, declarations (the document type
// declaration with its internal subset, and the comments, processing instructions
// and literals in it) and quoted attribute values. The markup walks over the raw
// input (the split scan, the attribute counter) drive it: they read the tags, and
// hand it what follows "<!" or "<?", or an opening quote. It reads UTF-8, or any
// encoding that keeps ASCII's bytes for markup, in blocks of any size, and is lenient:
// what it cannot place it skips as a declaration, and the parser itself reports what
// is not well-formed.

#include <cstddef>

class CXmlMarkupSkipper {
public:
    // The byte after a '<': true when it begins what this skips ('!' or '?'), which
    // Skip then skips from the next byte on.
    bool Begin(char afterLt)
    {
        if (afterLt == '!')
            Enter(State::Bang);
        else if (afterLt == '?')
            Enter(State::Pi);
        else
            return false;
        return true;
    }
    // An attribute value from the byte after its opening quote.
    void BeginQuote(char quote)
    {
        m_quote = quote;
        m_state = State::Quote;
    }
    // Starts inside a CDATA section, or inside a declaration before any '[' (a scan
    // that begins in the middle of the input).
    void BeginInCdata() { Enter(State::Cdata); }
    void BeginInDeclaration() { Enter(State::Decl); }
    void Reset()
    {
        m_state = State::None;
        m_depth = 0;
    }

    // Inside something to skip.
    bool Active() const { return m_state != State::None; }

    // Skips from data[i]: returns the index just past the end of what it skips (Active()
    // is false then), or n when that goes on past the block.
    size_t Skip(const char* data, size_t i, size_t n);

private:
    enum class State {
        None,
        Bang,      // after "<!": a comment, a CDATA section or a declaration
        BangDash,  // after "<!-"
        Comment,   // until "-->"
        Cdata,     // until "]]>"
        Pi,        // until "?>"
        Decl,      // a declaration; '[' opens a document type's internal subset
        DeclLt,    // '<' inside the internal subset
        DeclQuote, // a literal in a declaration
        Quote,     // an attribute value
    };

    void Enter(State state)
    {
        m_state = state;
        m_last1 = m_last2 = 0;
    }
    // Where a comment, CDATA section or processing instruction ends: back in the
    // internal subset, or out.
    State Outside() const { return m_depth > 0 ? State::Decl : State::None; }
    size_t SkipToClose(const char* data, size_t i, size_t n, char closing, bool twice);
    size_t SkipDeclaration(const char* data, size_t i, size_t n);

    State m_state = State::None;
    char m_quote = 0;
    char m_last1 = 0;     // the construct's last byte before the current block
    char m_last2 = 0;     // and the one before it
    unsigned m_depth = 0; // '[' nesting of the internal subset
};
