// The quick scan for where a file's second part can begin: a walk over the tags that
// tracks the open elements, and leaves what can hide a '<' (comments, CDATA,
// processing instructions, the document type declaration, quoted attribute values)
// to the markup skipper. It checks nothing else; the document's own parse checks what
// it found.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "xml/XmlMarkupSkipper.h"
#include "xml/XmlSplitParse.h"

namespace {

// Beyond these the second part's prefix would be long; the file is not split.
constexpr size_t kMaxName = 1024;
constexpr size_t kMaxOpen = 4096;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A byte that may begin an element's name (checked loosely: the parse checks it).
bool MayStartName(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Bytes that end a name in a tag, and bytes that matter inside a start tag.
struct CByteClasses {
    bool endsName[256] = {};
    bool inTag[256] = {};
    constexpr CByteClasses()
    {
        for (const unsigned char c : {' ', '\t', '\r', '\n', '/', '>', '<'})
            endsName[c] = true;
        for (const unsigned char c : {'"', '\'', '/', '>', '<'})
            inTag[c] = true;
    }
};
constexpr CByteClasses kClasses;

// The first byte at or after i that the table marks, or n.
size_t SkipTo(const char* data, size_t i, size_t n, const bool (&marks)[256])
{
    while (i < n && !marks[static_cast<unsigned char>(data[i])])
        ++i;
    return i;
}

class CSplitScanner {
public:
    enum class Outcome { More, Found, Refused };

    explicit CSplitScanner(uint64_t from) : m_from(from) {}

    // Scans n bytes that stand at offset base of the file. After Found, `consumed`
    // bytes were taken (up to the end of the tag found): feed the rest to go on, for
    // the next tag at or after the new `from` (NextFrom).
    Outcome Feed(const char* data, size_t n, uint64_t base, size_t& consumed);
    XmlSplitPoint& Point() { return m_point; }
    void NextFrom(uint64_t from) { m_from = from; }

private:
    enum class State {
        Text,      // (also where the skipper, when active, returns to)
        Lt,        // after '<'
        StartName, // a start tag's name
        InTag,     // a start tag after its name
        Slash,     // '/' in a start tag: '>' must follow
        EndName,   // an end tag's name
        EndTail,   // blanks before an end tag's '>'
    };

    Outcome StartTagEnds(uint64_t end, bool empty);
    Outcome EndTagEnds();
    size_t WholeTag(const char* data, size_t at, size_t n, uint64_t base, Outcome& outcome);
    bool TakeName(const char* data, size_t& i, size_t n);

    uint64_t m_from;
    State m_state = State::Text;
    XmlSplitPoint m_point;           // the last found (open: as it stood at its tag)
    std::vector<std::string> m_open; // the elements open now, the document element first
    bool m_rootSeen = false;
    bool m_tooDeep = false;
    std::string m_name;
    uint64_t m_tagStart = 0;
    CXmlMarkupSkipper m_skipper;
};

CSplitScanner::Outcome CSplitScanner::StartTagEnds(uint64_t end, bool empty)
{
    std::vector<std::string>& open = m_open;
    m_state = State::Text;
    Outcome outcome = Outcome::More;
    if (!open.empty() && m_tagStart >= m_from) {
        m_point.at = m_tagStart;
        m_point.tagEnd = end;
        m_point.open = open;
        outcome = Outcome::Found; // the scan can go on past it
    }
    if (open.empty()) {
        if (m_rootSeen)
            return Outcome::Refused; // a second document element
        m_rootSeen = true;
        m_point.rootStart = m_tagStart;
    }
    if (!empty) {
        if (open.size() >= kMaxOpen) {
            m_tooDeep = true; // the scan cannot go on past this tag
            return outcome == Outcome::Found ? outcome : Outcome::Refused;
        }
        open.push_back(m_name);
    }
    return outcome;
}

CSplitScanner::Outcome CSplitScanner::EndTagEnds()
{
    std::vector<std::string>& open = m_open;
    if (open.empty() || open.back() != m_name)
        return Outcome::Refused;
    open.pop_back();
    m_state = State::Text;
    return Outcome::More;
}

// The common case in one go: a plain start or end tag at data[at] ('<') that ends in
// this block. Returns the index just past it, the tag taken (outcome says what
// follows); 0 for anything else, which the byte-by-byte states take from the '<'.
size_t CSplitScanner::WholeTag(const char* data, size_t at, size_t n, uint64_t base, Outcome& outcome)
{
    size_t i = at + 1;
    if (i >= n)
        return 0;
    if (data[i] == '/') {
        const size_t start = ++i;
        i = SkipTo(data, i, n, kClasses.endsName);
        if (i >= n || i == start || i - start > kMaxName)
            return 0;
        const std::string_view name(data + start, i - start);
        while (i < n && IsSpace(data[i]))
            ++i;
        if (i >= n || data[i] != '>')
            return 0;
        std::vector<std::string>& open = m_open;
        if (open.empty() || open.back() != name) {
            outcome = Outcome::Refused;
        } else {
            open.pop_back();
            outcome = Outcome::More;
        }
        return i + 1;
    }
    if (!MayStartName(data[i]))
        return 0;
    const size_t start = i;
    i = SkipTo(data, i + 1, n, kClasses.endsName);
    if (i - start > kMaxName)
        return 0;
    const size_t nameEnd = i;
    bool empty = false;
    for (;;) {
        i = SkipTo(data, i, n, kClasses.inTag);
        if (i >= n)
            return 0;
        const char c = data[i];
        if (c == '"' || c == '\'') {
            const void* q = std::memchr(data + i + 1, c, n - i - 1);
            if (!q)
                return 0;
            i = static_cast<size_t>(static_cast<const char*>(q) - data) + 1;
        } else if (c == '>') {
            break;
        } else if (c == '/' && i + 1 < n && data[i + 1] == '>') {
            empty = true;
            ++i;
            break;
        } else {
            return 0;
        }
    }
    m_name.assign(data + start, nameEnd - start);
    outcome = StartTagEnds(base + i + 1, empty);
    return i + 1;
}

// The name bytes from i on, up to what ends a name or the block; false when the name
// grows too long.
bool CSplitScanner::TakeName(const char* data, size_t& i, size_t n)
{
    const size_t end = SkipTo(data, i, n, kClasses.endsName);
    if (m_name.size() + (end - i) > kMaxName)
        return false;
    m_name.append(data + i, end - i);
    i = end;
    return true;
}

CSplitScanner::Outcome CSplitScanner::Feed(const char* data, size_t n, uint64_t base, size_t& consumed)
{
    if (m_tooDeep)
        return Outcome::Refused;
    size_t i = 0;
    while (i < n) {
        if (m_skipper.Active()) {
            i = m_skipper.Skip(data, i, n);
            continue;
        }
        const char c = data[i];
        switch (m_state) {
        case State::Text: {
            const void* lt = std::memchr(data + i, '<', n - i);
            if (!lt)
                return Outcome::More;
            i = static_cast<size_t>(static_cast<const char*>(lt) - data);
            m_tagStart = base + i;
            Outcome outcome = Outcome::More;
            if (const size_t next = WholeTag(data, i, n, base, outcome)) {
                consumed = next;
                if (outcome != Outcome::More)
                    return outcome;
                i = next;
                break;
            }
            m_state = State::Lt;
            ++i;
            break;
        }
        case State::Lt:
            ++i;
            if (c == '/') {
                m_name.clear();
                m_state = State::EndName;
            } else if (m_skipper.Begin(c)) {
                m_state = State::Text;
            } else if (MayStartName(c)) {
                m_name.assign(1, c);
                m_state = State::StartName;
            } else {
                return Outcome::Refused;
            }
            break;
        case State::StartName:
            if (!kClasses.endsName[static_cast<unsigned char>(c)]) {
                if (!TakeName(data, i, n))
                    return Outcome::Refused;
                break;
            }
            if (c == '>') {
                consumed = i + 1;
                if (const Outcome o = StartTagEnds(base + i + 1, false); o != Outcome::More)
                    return o;
            } else if (c == '/') {
                m_state = State::Slash;
            } else if (IsSpace(c)) {
                m_state = State::InTag;
            } else {
                return Outcome::Refused; // '<'
            }
            ++i;
            break;
        case State::InTag:
            if (!kClasses.inTag[static_cast<unsigned char>(c)]) {
                i = SkipTo(data, i, n, kClasses.inTag);
                break;
            }
            if (c == '"' || c == '\'') {
                m_skipper.BeginQuote(c);
            } else if (c == '/') {
                m_state = State::Slash;
            } else if (c == '>') {
                consumed = i + 1;
                if (const Outcome o = StartTagEnds(base + i + 1, false); o != Outcome::More)
                    return o;
            } else if (c == '<') {
                return Outcome::Refused;
            }
            ++i;
            break;
        case State::Slash:
            if (c != '>')
                return Outcome::Refused;
            consumed = i + 1;
            if (const Outcome o = StartTagEnds(base + i + 1, true); o != Outcome::More)
                return o;
            ++i;
            break;
        case State::EndName:
            if (!kClasses.endsName[static_cast<unsigned char>(c)]) {
                if (!TakeName(data, i, n))
                    return Outcome::Refused;
                break;
            }
            if (c == '>') {
                if (EndTagEnds() != Outcome::More)
                    return Outcome::Refused;
            } else if (IsSpace(c)) {
                m_state = State::EndTail;
            } else {
                return Outcome::Refused; // '<' or '/'
            }
            ++i;
            break;
        case State::EndTail:
            if (c == '>') {
                if (EndTagEnds() != Outcome::More)
                    return Outcome::Refused;
            } else if (!IsSpace(c)) {
                return Outcome::Refused;
            }
            ++i;
            break;
        }
    }
    return Outcome::More;
}

} // namespace

size_t FindXmlSplitPoints(int fd, std::span<const uint64_t> targets, const std::function<bool(XmlSplitPoint&)>& found,
                          const std::atomic<bool>* stop, size_t blockSize)
{
    if (targets.empty())
        return 0;
    CSplitScanner scanner(targets[0]);
    size_t next = 0; // the target looked for
    blockSize = std::max<size_t>(blockSize, 1);
    const auto buffer = std::make_unique_for_overwrite<char[]>(blockSize);
    uint64_t offset = 0;
    for (;;) {
        if (stop && stop->load(std::memory_order_relaxed))
            return next;
        const ssize_t got = ::pread(fd, buffer.get(), blockSize, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return next;
        size_t from = 0;
        while (from < static_cast<size_t>(got)) {
            size_t consumed = 0;
            const auto outcome =
                scanner.Feed(buffer.get() + from, static_cast<size_t>(got) - from, offset + from, consumed);
            if (outcome == CSplitScanner::Outcome::Refused)
                return next;
            if (outcome == CSplitScanner::Outcome::More)
                break;
            from += consumed;
            ++next;
            if (!found(scanner.Point()) || next == targets.size())
                return next;
            // The next target, past this tag: every point stands after the one before.
            scanner.NextFrom(std::max(targets[next], offset + from));
        }
        offset += static_cast<uint64_t>(got);
    }
}

std::optional<XmlSplitPoint> FindXmlSplitPoint(int fd, uint64_t from, const std::atomic<bool>* stop, size_t blockSize)
{
    std::optional<XmlSplitPoint> point;
    const uint64_t targets[] = {from};
    FindXmlSplitPoints(
        fd, targets,
        [&](XmlSplitPoint& p) {
            point = std::move(p);
            return false;
        },
        stop, blockSize);
    return point;
}

bool XmlSplitStartsHere(const XmlSplitPoint& point, const XmlSplitFacts& first)
{
    return first.undecoded && first.position > point.at && first.position < point.tagEnd &&
           std::equal(first.open.begin(), first.open.end(), point.open.begin(), point.open.end());
}

bool XmlSplitPassesGuards(const XmlSplitPoint& point, const XmlSplitFacts& first, const XmlSecondPartFacts& second)
{
    return first.textDelivered <= second.textRoom && first.entityText <= second.entityRoom &&
           first.entityReferences + second.entityReferences < point.at;
}
