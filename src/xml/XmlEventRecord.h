#pragma once
// The record format of the event pipe: the worker serialises each event of the
// parser into a batch (CXmlEventRecorder), the consumer turns a batch back into
// handler calls (ReplayEvents).
//
//   start:      'S' nameLen name count {attrNameLen attrName valueLen value} * count
//   end:        'E'
//   characters: 'C' len bytes
//   CDATA:      'A' len bytes (a section's first piece), 'B' len bytes (a later one)
//   comment:    'M' len bytes
//   PI:         'P' targetLen target dataLen data
//   doctype:    'D' len bytes
//
// A length (or count) below 255 is one byte; a larger one is 255 and then 32 bits.
// Nearly all are short, and the lengths would otherwise be half of what is recorded.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "xml/XmlParser.h"

struct XmlEventBatch;
class CXmlPipeState;

namespace event_record {

inline constexpr char kStartTag = 'S';
inline constexpr char kEndTag = 'E';
inline constexpr char kTextTag = 'C';
inline constexpr char kCdataFirstTag = 'A';
inline constexpr char kCdataTag = 'B';
inline constexpr char kCommentTag = 'M';
inline constexpr char kPiTag = 'P';
inline constexpr char kDoctypeTag = 'D';
inline constexpr unsigned char kLongLen = 255;
inline constexpr size_t kMaxLenSize = 1 + sizeof(uint32_t);

// The bytes a length takes.
inline size_t LenSize(size_t n)
{
    return n < kLongLen ? 1 : kMaxLenSize;
}

// A length that does not fit 32 bits is refused, in every build, before anything is
// written: recorded cut short, it would corrupt every event after it. (The parser's
// limits keep every length far below: names, values and the pieces of text it
// delivers are at most a few megabytes.)
[[noreturn]] void LengthTooLarge(size_t n);

inline void PutLen(char*& p, size_t n)
{
    if (n < kLongLen) {
        *p++ = static_cast<char>(n);
        return;
    }
    if (n > UINT32_MAX) [[unlikely]]
        LengthTooLarge(n);
    *p++ = static_cast<char>(kLongLen);
    const auto v = static_cast<uint32_t>(n);
    std::memcpy(p, &v, sizeof v);
    p += sizeof v;
}

inline void PutBytes(char*& p, std::string_view s)
{
    if (!s.empty())
        std::memcpy(p, s.data(), s.size());
    p += s.size();
}

inline size_t GetLen(const char*& p)
{
    const auto first = static_cast<unsigned char>(*p++);
    if (first < kLongLen)
        return first;
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

} // namespace event_record

// The worker's handler: serialises each event into the current batch of state.
class CXmlEventRecorder : public IXmlContentHandler {
public:
    explicit CXmlEventRecorder(CXmlPipeState& state) : m_state(state) {}

    // Nothing is recorded until count start tags have passed unrecorded: the second
    // part's lead-in (its prolog's events, then the open elements' bare start tags).
    void SkipLeadIn(size_t count) { m_skipStarts = count; }
    // No more events are recorded (a first part that goes on only for its result).
    void Discard() { m_discard = true; }

    void StartElement(std::string_view name, const XmlAttribute* attributes, size_t count) override;
    void EndElement() override;
    void Characters(std::string_view text) override;
    void CdataSection(std::string_view text, bool first) override;
    void Comment(std::string_view text) override;
    void ProcessingInstruction(std::string_view target, std::string_view data) override;
    void DocumentType(std::string_view declaration) override;

    // Hands the current batch over, if it holds anything.
    void Flush();

private:
    // Inline, in the source: they run for every event.
    inline void Skipped() const;
    inline char* Reserve(size_t size);
    // One event of a tag and one text; false when it is not recorded.
    inline bool Recording() const;
    void PutText(char tag, std::string_view text);
    void NextBatch(size_t size);

    CXmlPipeState& m_state;
    XmlEventBatch* m_batch = nullptr;
    size_t m_skipStarts = 0;
    bool m_discard = false;
};

// The consumer's side: turns a batch back into handler calls, from pos on, until the
// batch ends or the deadline passes (looked at every few events). Returns where it
// stopped. attributes is scratch, kept between calls.
size_t ReplayEvents(const XmlEventBatch& batch, size_t pos, IXmlContentHandler& handler,
                    std::vector<XmlAttribute>& attributes, std::chrono::steady_clock::time_point deadline);
