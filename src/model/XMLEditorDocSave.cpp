// Saving: the tree store written back as indented XML text.
//
// Layout: CR LF line ends, 4 blanks per level, properties in map order, never the
// empty-element form (an element without children is followed by an empty line),
// an element whose only child is a text item on one line, only the first top-level
// item, no BOM or declaration. The bytes are the labels' and records' UTF-8 as held.

#include "model/XMLEditorDoc.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/StringTable.h"
#include "model/XMLItem.h"
#include "platform/FileSink.h"
#include "platform/Prompt.h"
#include "platform/TextServices.h"

namespace {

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
constexpr std::array<uint8_t, 256> kEscapeTable = MakeEscapeTable();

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
constexpr std::array<Entity, 256> kEntities = MakeEntities();
constexpr size_t kMaxEntity = 6; // the longest reference, per byte escaped

std::string_view EntityFor(char c)
{
    const Entity& e = kEntities[static_cast<unsigned char>(c)];
    return {e.text, e.size};
}

// The first byte in [p, end) that the mask escapes, or end. Sixteen bytes at a time
// where SSE2 is there (every x86-64), for long texts with little to escape.
const char* FindEscaped(const char* p, const char* const end, uint8_t mask)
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
};

// Writes straight into room that CBufferedSink::Reserve has made, without bounds
// tests: the caller has reserved the most the piece can take (plus kSlack).
struct RawOut {
    char* p;
    void Append(const char* data, size_t size)
    {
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
constexpr size_t kSlack = 8; // a reference is copied as one 8-byte word

// Short texts (names, most values and texts) byte by byte: cheaper than setting up
// the wide scan.
void AppendEscaped(RawOut& out, std::string_view text, uint8_t mask)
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

// What follows an item's opening text.
enum class Shape {
    Leaf,     // no children: "</a>" and an empty line for an element; a text item ends its line
    LoneText, // one text child: the text and the closing tag on the same line
    Open,     // children on lines of their own
};

template <class Out> void WriteClose(Out& out, std::string_view label)
{
    out.Append("</", 2);
    AppendEscaped(out, label, kEscText);
    out.Append(">\r\n", 3);
}

// One item's line: indentation, then "<" label properties ">" for an element or the
// label alone for a text item, then what its shape asks for.
template <class Out>
void WriteItemLine(Out& out, size_t indent, std::string_view label, const CXMLItem* record, Shape shape,
                   std::string_view lone)
{
    out.AppendBlanks(indent);
    if (record)
        out.Append('<');
    AppendEscaped(out, label, kEscText);
    if (record) {
        for (const auto& [name, value] : record->m_mapProperties) {
            out.Append(' ');
            out.Append(name); // names are written as they stand
            out.Append("=\"", 2);
            AppendEscaped(out, value, kEscAttribute);
            out.Append('"');
        }
        out.Append('>');
    }
    switch (shape) {
    case Shape::Leaf:
        if (record)
            WriteClose(out, label);
        out.Append("\r\n", 2);
        break;
    case Shape::LoneText:
        AppendEscaped(out, lone, kEscText);
        WriteClose(out, label);
        break;
    case Shape::Open:
        out.Append("\r\n", 2);
        break;
    }
}

template <class Out> void WriteClosingLine(Out& out, size_t indent, std::string_view label)
{
    out.AppendBlanks(indent);
    WriteClose(out, label);
}

// The most bytes an item's line can take: every escaped byte grows at most to kMaxEntity.
size_t ItemLineBound(size_t indent, std::string_view label, const CXMLItem* record, std::string_view lone)
{
    size_t bound = indent + 2 * kMaxEntity * label.size() + kMaxEntity * lone.size() + 16 + kSlack;
    if (record) {
        for (const auto& [name, value] : record->m_mapProperties)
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

// Writes the item and its subtree at the given depth. The walk keeps the items whose
// closing tag is still due on an explicit stack, so the document's depth never
// becomes the call stack's.
void WriteItem(int depth, CBufferedSink& out, const CTreeStore& tree, TreeItem item)
{
    if (!tree.IsValid(item))
        return;
    std::vector<TreeItem> open; // elements written with children on lines of their own
    for (;;) {
        const CXMLItem* record = CXMLEditorDoc::GetItemRecord(tree, item);
        const std::string_view label = tree.GetItemText(item);
        const TreeItem child = tree.GetChildItem(item);
        Shape shape = Shape::Open;
        std::string_view lone;
        if (!child) {
            shape = Shape::Leaf;
        } else if (!CXMLEditorDoc::GetItemRecord(tree, child) && !tree.GetNextSiblingItem(child)) {
            shape = Shape::LoneText;
            lone = tree.GetItemText(child);
        }
        const size_t indent = static_cast<size_t>(depth) * 4;
        Emit(out, indent, ItemLineBound(indent, label, record, lone),
             [&](auto& o) { WriteItemLine(o, indent, label, record, shape, lone); });
        if (shape == Shape::Open) {
            open.push_back(item);
            item = child;
            ++depth;
            continue;
        }
        // Go on with the next sibling, closing every element that this one ends.
        for (;;) {
            if (open.empty())
                return;
            if (const TreeItem next = tree.GetNextSiblingItem(item)) {
                item = next;
                break;
            }
            item = open.back();
            open.pop_back();
            --depth;
            const std::string_view closing = tree.GetItemText(item);
            const size_t closingIndent = static_cast<size_t>(depth) * 4;
            Emit(out, closingIndent, ItemLineBound(closingIndent, closing, nullptr, {}),
                 [&](auto& o) { WriteClosingLine(o, closingIndent, closing); });
        }
    }
}

} // namespace

void CXMLEditorDoc::EscapeEntities(std::string& text)
{
    const size_t first =
        static_cast<size_t>(FindEscaped(text.data(), text.data() + text.size(), kEscText) - text.data());
    if (first == text.size())
        return;
    std::string escaped;
    escaped.reserve(text.size() + 16);
    escaped.append(text, 0, first);
    StringOut out{escaped};
    AppendEscaped(out, std::string_view(text).substr(first), kEscText);
    text = std::move(escaped);
}

bool CXMLEditorDoc::SaveTree(IByteSink& sink)
{
    // Write straight into the caller's buffer when it is one; otherwise put one in front.
    CBufferedSink* buffered = dynamic_cast<CBufferedSink*>(&sink);
    std::optional<CBufferedSink> own;
    if (!buffered)
        buffered = &own.emplace(sink);
    WriteItem(0, *buffered, m_tree, m_tree.GetRootItem());
    return buffered->Flush();
}

void CXMLEditorDoc::Serialize(IByteSink& sink)
{
    // Rows edited in the property pane but not yet stored belong in the file.
    if (m_pPanes) {
        if (const TreeItem selected = m_tree.GetSelectedItem())
            m_pPanes->StoreItemProperties(selected);
    }
    SaveTree(sink);
}

bool CXMLEditorDoc::OnSaveDocument(const std::string& path, const SaveProgress& progress)
{
    CAtomicFile file;
    bool saved = file.Open(path);
    std::string reason;
    if (saved) {
        try {
            CProgressSink counted(file, progress);
            CBufferedSink out(counted);
            Serialize(out);
            saved = out.Flush() && file.Commit();
        } catch (const std::bad_alloc&) {
            saved = false;
            reason = std::strerror(ENOMEM);
        }
    }
    if (!saved) {
        // The temporary is discarded with the file object; the old file stays as it was.
        if (reason.empty())
            reason = file.ErrorString();
        Prompt().MessageBox(text::Format(str::kCannotSaveFile, {path, reason}), MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    SetPathName(path);
    SetModifiedFlag(false);
    return true;
}
