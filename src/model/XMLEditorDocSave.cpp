// Saving: the tree store written back as indented XML text.
//
// Layout: CR LF line ends, 4 blanks per level, properties in map order, never the
// empty-element form (an element without children is followed by an empty line),
// an element whose only child is a text item on one line, only the first top-level
// item, no BOM or declaration. The bytes are the labels' and records' UTF-8 as held.

#include "model/XMLEditorDoc.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>
#include <new>
#include <optional>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/ByteSizeText.h"
#include "model/DroppedMarkupText.h"
#include "platform/UndoHistory.h"
#include "model/StringTable.h"
#include "model/XMLItem.h"
#include "platform/FileSink.h"
#include "platform/Prompt.h"
#include "platform/TextServices.h"
#include "platform/TreeWalk.h"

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

// Counts the bytes that the same appends would write, writing none.
struct CountOut {
    uint64_t n = 0;
    void Append(const char*, size_t size) { n += size; }
    void Append(std::string_view text) { n += text.size(); }
    void Append(char) { ++n; }
    void AppendBlanks(size_t count) { n += count; }
};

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
        __m128i by3 = _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, gt));      // &lt; &gt; &#9;
        __m128i by4 = _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, cr));     // &amp; &#13; &#10;
        const __m128i by5 = _mm_or_si128(_mm_cmpeq_epi8(v, apos), _mm_cmpeq_epi8(v, quot)); // &apos; &quot;
        if (attribute) {
            by3 = _mm_or_si128(by3, _mm_cmpeq_epi8(v, tab));
            by4 = _mm_or_si128(by4, _mm_cmpeq_epi8(v, lf));
        }
        const __m128i bytes = _mm_or_si128(_mm_or_si128(_mm_and_si128(by3, three), _mm_and_si128(by4, four)),
                                           _mm_and_si128(by5, five));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes, _mm_setzero_si128()));
    };
    if (n >= 16) {
        for (; n >= 16; p += 16, n -= 16)
            add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        if (n) {
            // The last 16 bytes, with those already counted masked off.
            alignas(16) static constexpr std::array<char, 32> kKeepTail = {
                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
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

void AppendEscaped(CountOut& out, std::string_view text, uint8_t mask)
{
    out.n += text.size() + EscapeGrowth(text, mask);
}

// Counts as CountOut does, but takes every text as if each byte were escaped to the
// longest reference: a bound that never looks at the texts' bytes, about twice as
// fast to reach as the exact count.
struct BoundOut : CountOut {};

void AppendEscaped(BoundOut& out, std::string_view text, uint8_t)
{
    out.n += text.size() * kMaxEntity;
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

// Walks the item and its subtree, handing each line to lines.Item or lines.Closing
// in file order. The walk keeps the open elements on its own stack, so the
// document's depth never becomes the call stack's.
template <class Lines> void WalkLines(Lines& lines, const CTreeStore& tree, TreeItem item)
{
    if (!tree.IsValid(item))
        return;
    CTreeWalk walk(tree, item);
    walk.ReportLeaving(true); // an element with children on lines of their own closes then
    while (const TreeItem current = walk.Next()) {
        const size_t indent = static_cast<size_t>(walk.Depth()) * 4;
        const std::string_view label = tree.GetItemText(current);
        if (walk.Leaving()) {
            lines.Closing(indent, label);
            continue;
        }
        const CXMLItem* record = CXMLEditorDoc::GetItemRecord(tree, current);
        const TreeItem child = tree.GetChildItem(current);
        Shape shape = Shape::Open;
        std::string_view lone;
        if (!child) {
            shape = Shape::Leaf;
        } else if (tree.IsTextItem(child) && !tree.GetNextSiblingItem(child)) {
            shape = Shape::LoneText;
            lone = tree.GetItemText(child);
        }
        lines.Item(indent, label, record, shape, lone);
        if (shape != Shape::Open)
            walk.SkipChildren();
    }
}

// The lines into the buffer.
struct LineWriter {
    CBufferedSink& out;
    void Item(size_t indent, std::string_view label, const CXMLItem* record, Shape shape, std::string_view lone)
    {
        Emit(out, indent, ItemLineBound(indent, label, record, lone),
             [&](auto& o) { WriteItemLine(o, indent, label, record, shape, lone); });
    }
    void Closing(size_t indent, std::string_view label)
    {
        Emit(out, indent, ItemLineBound(indent, label, nullptr, {}),
             [&](auto& o) { WriteClosingLine(o, indent, label); });
    }
};

// The lines' sizes, through the very appends that write them.
template <class Out> struct LineCounter {
    Out out;
    void Item(size_t indent, std::string_view label, const CXMLItem* record, Shape shape, std::string_view lone)
    {
        WriteItemLine(out, indent, label, record, shape, lone);
    }
    void Closing(size_t indent, std::string_view label) { WriteClosingLine(out, indent, label); }
};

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
    LineWriter lines{*buffered};
    WalkLines(lines, m_tree, m_tree.GetRootItem());
    return buffered->Flush();
}

uint64_t CXMLEditorDoc::SavedSize() const
{
    LineCounter<CountOut> lines;
    WalkLines(lines, m_tree, m_tree.GetRootItem());
    return lines.out.n;
}

uint64_t CXMLEditorDoc::SavedSizeBound() const
{
    LineCounter<BoundOut> lines;
    WalkLines(lines, m_tree, m_tree.GetRootItem());
    return lines.out.n;
}

void CXMLEditorDoc::StorePaneRows()
{
    // Rows edited in the property pane but not yet stored belong in the file.
    if (m_pPanes) {
        if (const TreeItem selected = m_tree.GetSelectedItem())
            m_pPanes->StoreItemProperties(selected);
    }
}

void CXMLEditorDoc::Serialize(IByteSink& sink)
{
    StorePaneRows();
    SaveTree(sink);
}

bool CXMLEditorDoc::ConfirmDroppedMarkup()
{
    if (!m_dropped.Any())
        return true;
    const std::string question = text::Format(str::kDroppedMarkupQuestion, {DescribeDroppedMarkup(m_dropped)});
    if (Prompt().MessageBox(question, MsgButtons::YesNo, MsgIcon::Warning) != MsgAnswer::Yes)
        return false;
    m_dropped = {}; // the user knows: later saves of this document go ahead
    return true;
}

bool CXMLEditorDoc::OnSaveDocument(const std::string& path, const SaveProgress& progress)
{
    CAtomicFile file;
    bool saved = file.Open(path);
    std::string reason;
    if (saved) {
        try {
            StorePaneRows();
            // The size is known before a byte is written: a text that cannot fit (a very
            // deep tree takes terabytes) is refused at once instead of filling the disk.
            // The quick bound settles nearly every save; the exact count only a close one.
            if (const std::optional<uint64_t> free = file.FreeSpace(); free && SavedSizeBound() > *free) {
                const uint64_t size = SavedSize();
                if (size > *free) {
                    Prompt().MessageBox(
                        text::Format(str::kNotEnoughSpace, {path, DescribeByteSize(size), DescribeByteSize(*free)}),
                        MsgButtons::Ok, MsgIcon::Error);
                    return false; // the temporary is discarded with the file object
                }
            }
            CProgressSink counted(file, progress);
            CBufferedSink out(counted);
            saved = SaveTree(out);
            if (saved && progress) {
                // The commit (flush, fsync, rename, the folder's fsync) can take a good
                // part of a second on a large file: it runs on a thread of its own while
                // the caller's progress keeps being called, so a window goes on painting.
                std::future<bool> commit;
                try {
                    commit = std::async(std::launch::async, [&file] { return file.Commit(); });
                } catch (const std::system_error&) {
                    // No thread to be had: committed here.
                }
                if (commit.valid()) {
                    while (commit.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
                        progress(out.BytesWritten());
                    saved = commit.get();
                } else {
                    saved = file.Commit();
                }
            } else if (saved) {
                saved = file.Commit();
            }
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
    if (m_pHistory)
        m_pHistory->SetClean();
    return true;
}
