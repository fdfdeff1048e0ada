/*
 * Writes parser events into flat byte batches on one side and turns such batches back into handler
 * calls on the other. When recording, an event's exact size is worked out first, Reserve finds
 * room for it, and the batch's size grows once the bytes are in place. Batches come from and go
 * back to the shared CXmlPipeState, which also tells the recorder when to stop. ReplayEvents reads
 * the fields in the order they were written, so a change to one side needs the matching change in
 * the other.
 */
#include "xml/XmlEventRecord.h"

#include <stdexcept>
#include <string>

#include "xml/XmlPipeState.h"

using namespace event_record;

void event_record::LengthTooLarge(size_t n)
{
    throw std::length_error("an event's length of " + std::to_string(n) +
                            " bytes does not fit the event pipe's records");
}

// An event that is dropped never gets to Reserve, so it looks at the stop flag here; otherwise a
// parse that discards its events would run on after a stop.
inline void CXmlEventRecorder::Skipped() const
{
    if (m_state.Stopped())
        throw XmlPipeStopped();
}

// Room for size bytes at the end of the current batch: inline for every event, the
// change of batch out of line.
inline char* CXmlEventRecorder::Reserve(size_t size)
{
    if (m_state.Stopped())
        throw XmlPipeStopped();
    if (!m_batch || m_batch->capacity - m_batch->size < size)
        NextBatch(size);
    return m_batch->data.get() + m_batch->size;
}

[[gnu::noinline]] void CXmlEventRecorder::NextBatch(size_t size)
{
    Flush();
    if (m_batch) { // still empty, but too small for this event
        m_state.Release(m_batch);
        m_batch = nullptr;
    }
    // m_batch is null by now, so if Acquire throws, a later Flush has no stale batch to push.
    m_batch = m_state.Acquire(size);
}

void CXmlEventRecorder::StartElement(std::string_view name, const XmlAttribute* attributes, size_t count)
{
    if (m_skipStarts > 0 || m_discard) {
        Skipped();
        // With a count of 2, the first two start tags are dropped along with the markup before the
        // second, and the next event is recorded.
        if (m_skipStarts > 0)
            --m_skipStarts;
        return;
    }
    // This must match the bytes written below exactly. A name "a" with one attribute b="cd" takes
    // 4 + 5 = 9 bytes.
    size_t size = 1 + LenSize(name.size()) + name.size() + LenSize(count);
    for (size_t i = 0; i < count; ++i)
        size += LenSize(attributes[i].name.size()) + attributes[i].name.size() + LenSize(attributes[i].value.size()) +
                attributes[i].value.size();
    char* p = Reserve(size);
    *p++ = kStartTag;
    PutLen(p, name.size());
    PutBytes(p, name);
    PutLen(p, count);
    for (size_t i = 0; i < count; ++i) {
        PutLen(p, attributes[i].name.size());
        PutBytes(p, attributes[i].name);
        PutLen(p, attributes[i].value.size());
        PutBytes(p, attributes[i].value);
    }
    // Counted in last: if PutLen throws halfway, the batch still ends after its last whole event.
    m_batch->size += size;
}

void CXmlEventRecorder::EndElement()
{
    if (m_discard)
        return Skipped();
    *Reserve(1) = kEndTag;
    m_batch->size += 1;
}

void CXmlEventRecorder::Characters(std::string_view text)
{
    if (m_discard)
        return Skipped();
    const size_t size = 1 + LenSize(text.size()) + text.size();
    char* p = Reserve(size);
    *p++ = kTextTag;
    PutLen(p, text.size());
    PutBytes(p, text);
    m_batch->size += size;
}

// Markup and CDATA. (Text and end tags never come in the lead-in: they stand inside
// the document element, whose start tag is its first.)
inline bool CXmlEventRecorder::Recording() const
{
    if (m_skipStarts > 0 || m_discard) {
        Skipped();
        return false;
    }
    return true;
}

void CXmlEventRecorder::PutText(char tag, std::string_view text)
{
    const size_t size = 1 + LenSize(text.size()) + text.size();
    char* p = Reserve(size);
    *p++ = tag;
    PutLen(p, text.size());
    PutBytes(p, text);
    m_batch->size += size;
}

void CXmlEventRecorder::CdataSection(std::string_view text, bool first)
{
    if (Recording())
        PutText(first ? kCdataFirstTag : kCdataTag, text);
}

void CXmlEventRecorder::Comment(std::string_view text)
{
    if (Recording())
        PutText(kCommentTag, text);
}

void CXmlEventRecorder::ProcessingInstruction(std::string_view target, std::string_view data)
{
    if (!Recording())
        return;
    const size_t size = 1 + LenSize(target.size()) + target.size() + LenSize(data.size()) + data.size();
    char* p = Reserve(size);
    *p++ = kPiTag;
    PutLen(p, target.size());
    PutBytes(p, target);
    PutLen(p, data.size());
    PutBytes(p, data);
    m_batch->size += size;
}

void CXmlEventRecorder::DocumentType(std::string_view declaration)
{
    if (Recording())
        PutText(kDoctypeTag, declaration);
}

void CXmlEventRecorder::Flush()
{
    // An empty batch is kept for the next event; a pushed one belongs to the pipe and is not
    // touched again.
    if (m_batch && m_batch->size > 0) {
        m_state.Push(m_batch);
        m_batch = nullptr;
    }
}

namespace {

constexpr int kEventsPerClockCheck = 64;

// The view points into the batch, so a handler must copy what it keeps beyond the batch's release.
std::string_view TakeText(const char*& p)
{
    const size_t len = GetLen(p);
    const std::string_view text(p, len);
    p += len;
    return text;
}

// The events other than start tags, end tags and text, out of the loop.
[[gnu::noinline]] void ReplayMarkup(char tag, const char*& p, IXmlContentHandler& handler)
{
    switch (tag) {
    case kCdataFirstTag:
    case kCdataTag:
        handler.CdataSection(TakeText(p), tag == kCdataFirstTag);
        break;
    case kCommentTag:
        handler.Comment(TakeText(p));
        break;
    case kPiTag: {
        // Taken in its own statement because the order in which arguments are evaluated is not
        // fixed, and both calls advance p.
        const std::string_view target = TakeText(p);
        handler.ProcessingInstruction(target, TakeText(p));
        break;
    }
    case kDoctypeTag:
        handler.DocumentType(TakeText(p));
        break;
    default:
        throw std::logic_error("an event of an unknown kind in the event pipe");
    }
}

} // namespace

size_t ReplayEvents(const XmlEventBatch& batch, size_t pos, IXmlContentHandler& handler,
                    std::vector<XmlAttribute>& attributes, std::chrono::steady_clock::time_point deadline)
{
    using Clock = std::chrono::steady_clock;
    const char* const begin = batch.data.get();
    const char* p = begin + pos;
    const char* const end = begin + batch.size;
    const bool timed = deadline != Clock::time_point::max();
    int untilCheck = kEventsPerClockCheck;
    while (p < end) {
        // The first look at the clock comes before the 64th event, so even a call whose deadline
        // has passed replays up to 63 events and makes progress. Leaving before the tag is read
        // keeps p at the start of an event, where the next call can resume.
        if (timed && --untilCheck == 0) {
            untilCheck = kEventsPerClockCheck;
            if (Clock::now() >= deadline)
                break;
        }
        const char tag = *p++;
        if (tag == kEndTag) {
            handler.EndElement();
        } else if (tag == kTextTag) {
            handler.Characters(TakeText(p));
        } else if (tag != kStartTag) [[unlikely]] {
            ReplayMarkup(tag, p, handler); // the rarer kinds, out of the loop
        } else {
            const size_t nameLen = GetLen(p);
            const std::string_view name(p, nameLen);
            p += nameLen;
            const size_t count = GetLen(p);
            // Grows but never shrinks, to save allocations; entries past count are left over from
            // earlier elements.
            if (attributes.size() < count)
                attributes.resize(count);
            for (size_t i = 0; i < count; ++i) {
                const size_t n = GetLen(p);
                attributes[i].name = std::string_view(p, n);
                p += n;
                const size_t v = GetLen(p);
                attributes[i].value = std::string_view(p, v);
                p += v;
            }
            handler.StartElement(name, attributes.data(), count);
        }
    }
    return static_cast<size_t>(p - begin);
}
