#pragma once
// Counts the attributes of each start tag in the text fed to the parser, so that
// a tag with more than kMaxAttributes attributes is refused before libxml2's
// pairwise duplicate check sees it. A small state machine over UTF-8 (or any
// encoding that keeps ASCII's bytes for markup) that reads the tags and leaves
// comments, CDATA sections, processing instructions, declarations (with a DOCTYPE's
// internal subset) and quoted values to the markup skipper, so that it never counts
// inside them.

#include <cstddef>
#include <cstdint>

#include "xml/XmlMarkupSkipper.h"

class CXmlAttributeCounter {
public:
    // Where a scan starts: in text or markup, inside a CDATA section, or inside a
    // declaration (a DOCTYPE before its internal subset's '[').
    enum class Start { Text, Cdata, Declaration };

    // Returns false as soon as a start tag holds too many attributes.
    bool Scan(const char* data, size_t size);
    // Forgets what was scanned; the next scan starts at start.
    void Restart(Start start);

    // The number of '=' bytes: an upper bound of the attributes of the start tags
    // within them (16 bytes at a time where the processor allows).
    static uint64_t CountEquals(const char* data, size_t size);

private:
    enum class State { Text, Open, Tag, EndTag };

    static bool IsTagStop(char c) { return c == '"' || c == '\'' || c == '=' || c == '>'; }
    // Offset of the first quote, '=' or '>' at or after i, or size: 16 bytes at a time
    // where the processor allows (tags are a good part of every file).
    static size_t FindTagStop(const char* data, size_t i, size_t size);

    State m_state = State::Text; // where the skipper, when active, returns to
    CXmlMarkupSkipper m_skipper;
    uint64_t m_count = 0;
};
