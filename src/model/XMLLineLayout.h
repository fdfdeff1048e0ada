#pragma once
// The save format's lines, for the tree writer and the streaming formatter alike.
//
// Layout: CR LF line ends, 4 blanks per level, properties in map order, never the
// empty-element form (an element without children is followed by an empty line),
// an element whose only child is a text item on one line, no BOM or declaration.
// A CDATA section, a comment, a processing instruction and the document type
// declaration stand on lines of their own at their depth, as an element does. Inside
// an element whose content is kept exactly (xml:space="preserve", Preserving) nothing
// is added: its children follow one another on its line, "inlined", and its closing
// tag ends the line. The bytes are the labels' and properties' UTF-8 as held.
//
// An item's line is its head (indentation, then "<" label properties ">" for an
// element or the label alone for a text item) and a tail that depends on its
// children (its Shape). The appends are templates over where the bytes go: the
// buffered sink, straight into reserved room (RawOut), or only counted.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "files/FileSink.h"
#include "store/TreeStore.h"

namespace layout {

// Which characters become references where. Text (labels, lone texts) escapes CR,
// which a parser would turn into LF; attribute values also escape TAB and LF,
// which a parser would turn into blanks.
enum : uint8_t { kEscText = 1, kEscAttribute = 2 };

constexpr std::array<uint8_t, 256> MakeEscapeTable()
{
    std::array<uint8_t, 256> table{};
    for (unsigned char c : {'&', '<', '>', '\'', '"', '\r'})
        table[c] = kEscText | kEscAttribute;
    table[static_cast<unsigned char>('\t')] = kEscAttribute;
    table[static_cast<unsigned char>('\n')] = kEscAttribute;
    return table;
}
inline constexpr std::array<uint8_t, 256> kEscapeTable = MakeEscapeTable();

// The reference of each escaped byte, padded to 8 bytes so that it can be copied
// as one word.
struct Entity {
    char text[8];
    uint8_t size;
};
constexpr std::array<Entity, 256> MakeEntities()
{
    std::array<Entity, 256> e{};
    e['&'] = {"&amp;", 5};
    e['<'] = {"&lt;", 4};
    e['>'] = {"&gt;", 4};
    e['\''] = {"&apos;", 6};
    e['"'] = {"&quot;", 6};
    e['\t'] = {"&#9;", 4};
    e['\n'] = {"&#10;", 5};
    e['\r'] = {"&#13;", 5};
    return e;
}
inline constexpr std::array<Entity, 256> kEntities = MakeEntities();
inline constexpr size_t kMaxEntity = 6; // the longest reference, per byte escaped

inline std::string_view EntityFor(char c)
{
    const Entity& e = kEntities[static_cast<unsigned char>(c)];
    return {e.text, e.size};
}

// The first byte in [p, end) that the mask escapes, or end. Sixteen bytes at a time
// where SSE2 is there (every x86-64), for long texts with little to escape.
inline const char* FindEscaped(const char* p, const char* const end, uint8_t mask)
{
#if defined(__SSE2__)
    const bool attribute = (mask & kEscAttribute) != 0;
    const __m128i amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>');
    const __m128i apos = _mm_set1_epi8('\''), quot = _mm_set1_epi8('"'), cr = _mm_set1_epi8('\r');
    const __m128i tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, lt)),
                                   _mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, apos)));
        hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, quot), _mm_cmpeq_epi8(v, cr)));
        if (attribute)
            hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, lf)));
        if (const int bits = _mm_movemask_epi8(hit))
            return p + __builtin_ctz(static_cast<unsigned>(bits));
        p += 16;
    }
#endif
    while (p != end && !(kEscapeTable[static_cast<unsigned char>(*p)] & mask))
        ++p;
    return p;
}

// Appends text with every character of the mask replaced by its reference, in spans.
// One pass, each character looked at once: an "&" that is already part of a reference
// is escaped like any other, and nothing is escaped twice. UTF-8 sequences hold no
// byte below 0x80, so a multi-byte character is never split or changed.
template <class Out> void AppendEscaped(Out& out, std::string_view text, uint8_t mask)
{
    const char* run = text.data();
    const char* const end = run + text.size();
    for (;;) {
        const char* special = FindEscaped(run, end, mask);
        out.Append(run, static_cast<size_t>(special - run));
        if (special == end)
            return;
        out.Append(EntityFor(*special));
        run = special + 1;
    }
}

struct StringOut {
    std::string& s;
    void Append(const char* data, size_t size) { s.append(data, size); }
    void Append(std::string_view text) { s.append(text); }
    void Append(char c) { s.push_back(c); }
    void AppendBlanks(size_t count) { s.append(count, ' '); }
};

// Writes straight into room that CBufferedSink::Reserve has made, without bounds
// tests: the caller has reserved the most the piece can take (plus kSlack).
struct RawOut {
    char* p;
    void Append(const char* data, size_t size)
    {
        if (size != 0) // an empty piece may have no bytes at all (a null pointer)
            std::memcpy(p, data, size);
        p += size;
    }
    void Append(std::string_view text) { Append(text.data(), text.size()); }
    void Append(char c) { *p++ = c; }
    void AppendBlanks(size_t count)
    {
        std::memset(p, ' ', count);
        p += count;
    }
};
inline constexpr size_t kSlack = 8; // a reference is copied as one 8-byte word

// Short texts (names, most values and texts) byte by byte: cheaper than setting up
// the wide scan.
inline void AppendEscaped(RawOut& out, std::string_view text, uint8_t mask)
{
    if (text.size() >= 32) {
        AppendEscaped<RawOut>(out, text, mask);
        return;
    }
    char* p = out.p;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (kEscapeTable[c] & mask) {
            std::memcpy(p, kEntities[c].text, 8);
            p += kEntities[c].size;
        } else {
            *p++ = ch;
        }
    }
    out.p = p;
}

// Counts the bytes that the same appends would write, writing none.
struct CountOut {
    uint64_t n = 0;
    void Append(const char*, size_t size) { n += size; }
    void Append(std::string_view text) { n += text.size(); }
    void Append(char) { ++n; }
    void AppendBlanks(size_t count) { n += count; }
};

// The bytes that escaping adds to text: each reference's size less the byte it
// stands for.
uint64_t EscapeGrowth(std::string_view text, uint8_t mask);

inline void AppendEscaped(CountOut& out, std::string_view text, uint8_t mask)
{
    out.n += text.size() + EscapeGrowth(text, mask);
}

// Counts as CountOut does, but takes every text as if each byte were escaped to the
// longest reference: a bound that never looks at the texts' bytes, about twice as
// fast to reach as the exact count.
struct BoundOut : CountOut {};

inline void AppendEscaped(BoundOut& out, std::string_view text, uint8_t)
{
    out.n += text.size() * kMaxEntity;
}

// What follows an item's head.
enum class Shape {
    Leaf,      // no children: "</a>" and an empty line for an element; a text item ends its line
    LoneText,  // one text child: the text and the closing tag on the same line
    Open,      // children on lines of their own
    Preserved, // children inlined (xml:space="preserve"), then the closing tag ends the line
};

// The closing tag, ending its line unless it stands inlined.
template <class Out> void WriteClose(Out& out, std::string_view label, bool inlined = false)
{
    out.Append("</", 2);
    AppendEscaped(out, label, kEscText);
    if (inlined)
        out.Append('>');
    else
        out.Append(">\r\n", 3);
}

// Indentation, then "<" label properties ">" for an element (properties given) or
// the label alone for a text item (null). Props is a range of (name, value) pairs in
// the order written: a CPropertyMap, or the same entries in a vector.
template <class Out, class Props>
void WriteItemHead(Out& out, size_t indent, std::string_view label, const Props* properties)
{
    out.AppendBlanks(indent);
    if (properties)
        out.Append('<');
    AppendEscaped(out, label, kEscText);
    if (properties) {
        for (const auto& [name, value] : *properties) {
            out.Append(' ');
            out.Append(name); // names are written as they stand
            out.Append("=\"", 2);
            AppendEscaped(out, value, kEscAttribute);
            out.Append('"');
        }
        out.Append('>');
    }
}

// What the item's shape asks for after its head; lone is the text of a LoneText. An
// inlined item (inside a preserved element) ends no line.
template <class Out>
void WriteItemTail(Out& out, bool element, std::string_view label, Shape shape, std::string_view lone,
                   bool inlined = false)
{
    switch (shape) {
    case Shape::Leaf:
        if (element)
            WriteClose(out, label, inlined);
        if (!inlined)
            out.Append("\r\n", 2);
        break;
    case Shape::LoneText:
        AppendEscaped(out, lone, kEscText);
        WriteClose(out, label, inlined);
        break;
    case Shape::Open:
        out.Append("\r\n", 2);
        break;
    case Shape::Preserved:
        break;
    }
}

template <class Out, class Props>
void WriteItemLine(Out& out, size_t indent, std::string_view label, const Props* properties, Shape shape,
                   std::string_view lone, bool inlined = false)
{
    WriteItemHead(out, indent, label, properties);
    WriteItemTail(out, properties != nullptr, label, shape, lone, inlined);
}

template <class Out> void WriteClosingLine(Out& out, size_t indent, std::string_view label, bool inlined = false)
{
    out.AppendBlanks(indent);
    WriteClose(out, label, inlined);
}

// The markup of a CDATA section, comment, processing instruction or document type
// declaration around its label: "<![CDATA[text]]>" (a "]]>" in the text split across
// two sections), "<!--text-->", "<?target data?>", "<!DOCTYPE ...>". The text goes as
// it stands: a reference would mean nothing there.
template <class Out> void WriteMarkup(Out& out, TreeKind kind, std::string_view label)
{
    const auto put = [&out](std::string_view s) {
        if (!s.empty())
            out.Append(s.data(), s.size());
    };
    switch (kind) {
    case TreeKind::Cdata: {
        put("<![CDATA[");
        size_t from = 0;
        for (size_t end; (end = label.find("]]>", from)) != std::string_view::npos; from = end + 2) {
            put(label.substr(from, end + 2 - from));
            put("]]><![CDATA[");
        }
        put(label.substr(from));
        put("]]>");
        break;
    }
    case TreeKind::Comment:
        put("<!--");
        put(label);
        put("-->");
        break;
    case TreeKind::ProcessingInstruction:
        put("<?");
        put(label);
        put("?>");
        break;
    case TreeKind::Doctype:
        put("<!");
        put(label);
        put(">");
        break;
    case TreeKind::Element:
    case TreeKind::Text:
        break;
    }
}

// A markup item on its line at its depth, or inlined.
template <class Out> void WriteMarkupLine(Out& out, size_t indent, TreeKind kind, std::string_view label, bool inlined)
{
    out.AppendBlanks(indent);
    WriteMarkup(out, kind, label);
    if (!inlined)
        out.Append("\r\n", 2);
}

// The most bytes a markup line takes (a CDATA section's split makes fifteen bytes of three).
inline size_t MarkupLineBound(size_t indent, TreeKind kind, std::string_view label)
{
    return indent + (kind == TreeKind::Cdata ? 5 : 1) * label.size() + 24 + kSlack;
}

// The most bytes an item's line (or its head, or its tail) can take: every escaped
// byte grows at most to kMaxEntity.
template <class Props>
size_t ItemLineBound(size_t indent, std::string_view label, const Props* properties, std::string_view lone)
{
    size_t bound = indent + 2 * kMaxEntity * label.size() + kMaxEntity * lone.size() + 16 + kSlack;
    if (properties) {
        for (const auto& [name, value] : *properties)
            bound += name.size() + kMaxEntity * value.size() + 4;
    }
    return bound;
}

// Writes a piece straight into the block when it surely fits there (nearly always),
// else through the checked appends, which also take very long blank runs.
template <class Write> void Emit(CBufferedSink& out, size_t indent, size_t bound, Write&& write)
{
    if (indent < CBufferedSink::kLongBlankRun) {
        if (char* room = out.Reserve(bound)) {
            RawOut raw{room};
            write(raw);
            out.Commit(raw.p);
            return;
        }
    }
    write(out);
}

} // namespace layout
