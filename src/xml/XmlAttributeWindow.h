#pragma once
// The attribute guard for input that libxml2 reads undecoded (UTF-8): rather than
// count every start tag exactly, the input is fed in pieces, and before each the '='
// bytes of the piece and of what libxml2 holds unparsed bound the attributes of any
// start tag it can parse then (its push parser parses a start tag only from input it
// holds). Only when that bound passes the limit are the tags counted exactly, over
// that window alone: there is no second pass over the input.

#include <cstddef>
#include <cstdint>

#include "xml/LibXml.h"
#include "xml/XmlAttributeCounter.h"

class CXmlAttributeWindow {
public:
    // A piece this large rarely holds more '=' than the limit, so the exact count
    // seldom runs.
    static constexpr size_t kPiece = size_t(256) << 10;

    // Feeds data to ctxt through feed(piece, size) in pieces of kPiece bytes, each
    // after the check; feed returns false once the parse is over, which ends the
    // feeding. False when a piece would let a start tag with too many attributes
    // through (that piece is not fed). fed: the bytes fed.
    template <class Feed> bool FeedGuarded(xmlParserCtxtPtr ctxt, const char* data, size_t size, size_t& fed, Feed feed)
    {
        fed = 0;
        while (fed < size) {
            const size_t take = size - fed < kPiece ? size - fed : kPiece;
            if (!WithinLimit(ctxt, data + fed, take))
                return false;
            const bool more = feed(data + fed, take);
            fed += take;
            if (!more)
                break;
        }
        return true;
    }

    // Whether the start tags ctxt can parse once piece is fed hold at most the limit
    // of attributes each.
    bool WithinLimit(xmlParserCtxtPtr ctxt, const char* piece, size_t size);

private:
    uint64_t m_pendingEquals = 0;      // '=' bytes libxml2 holds unparsed
    uint64_t m_pendingAt = UINT64_MAX; // where its unparsed input began when they were counted
    CXmlAttributeCounter m_counter;    // the exact count over one window
};
