#include "platform/XmlEventPipe.h"

#include <libxml/parser.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// A batch holds many events back to back; one that is larger gets a batch of its own
// size. At most kMaxBatches exist per parse (being filled, queued or replayed), so
// memory stays bounded and, once they exist, the pipe allocates nothing more.
constexpr size_t kBatchSize = size_t(512) << 10;
constexpr size_t kMaxBatches = 4;

// Event records: a tag byte, then lengths, then the bytes.
//   start:      'S' nameLen name count {attrNameLen attrName valueLen value} * count
//   end:        'E'
//   characters: 'C' len bytes
// A length (or count) below 255 is one byte; a larger one is 255 and then 32 bits.
// Nearly all are short, and the lengths would otherwise be half of what is recorded.
constexpr char kStartTag = 'S';
constexpr char kEndTag = 'E';
constexpr char kTextTag = 'C';
constexpr unsigned char kLongLen = 255;
constexpr size_t kMaxLen = 1 + sizeof(uint32_t);

using Clock = std::chrono::steady_clock;

struct Batch {
    std::unique_ptr<char[]> data;
    size_t capacity = 0;
    size_t size = 0;
};

// Thrown through the parser on the worker when the consumer has stopped.
struct PipeStopped {};

// What the two threads share: the batches, the queue of full ones, and the outcome.
class CPipeState {
public:
    CPipeState()
    {
        m_batches.reserve(kMaxBatches);
        m_free.reserve(kMaxBatches);
    }

    // Worker: a batch with room for at least size bytes; waits while all are in use.
    Batch* Acquire(size_t size)
    {
        std::unique_lock lock(m_mutex);
        m_freed.wait(lock, [&] { return m_stopped || !m_free.empty() || m_batches.size() < kMaxBatches; });
        if (m_stopped)
            throw PipeStopped();
        Batch* batch;
        if (!m_free.empty()) {
            batch = m_free.back();
            m_free.pop_back();
        } else {
            m_batches.push_back(std::make_unique<Batch>());
            batch = m_batches.back().get();
        }
        if (batch->capacity < size) {
            // The rare large event; on failure the batch goes back unchanged.
            const size_t capacity = std::max(size, kBatchSize);
            try {
                batch->data.reset();
                batch->capacity = 0;
                batch->data = std::make_unique_for_overwrite<char[]>(capacity);
                batch->capacity = capacity;
            } catch (...) {
                m_free.push_back(batch);
                throw;
            }
        }
        batch->size = 0;
        return batch;
    }

    // Worker: hands a filled batch to the consumer.
    void Push(Batch* batch)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue[(m_head + m_count) % kMaxBatches] = batch;
            ++m_count;
        }
        m_filled.notify_one();
    }

    // Worker: the parse is over (result, or an exception to rethrow on the caller).
    void Finish(XmlParseResult result, std::exception_ptr exception)
    {
        {
            std::lock_guard lock(m_mutex);
            m_result = std::move(result);
            m_exception = std::move(exception);
            m_done = true;
        }
        m_filled.notify_one();
    }

    // Consumer: the next full batch; null when none came before the deadline, or when
    // the worker has finished and all batches are replayed (Drained() tells which).
    Batch* Pop(Clock::time_point deadline)
    {
        std::unique_lock lock(m_mutex);
        const auto ready = [&] { return m_count > 0 || m_done; };
        if (deadline == Clock::time_point::max())
            m_filled.wait(lock, ready);
        else if (!m_filled.wait_until(lock, deadline, ready))
            return nullptr;
        if (m_count == 0)
            return nullptr;
        Batch* batch = m_queue[m_head];
        m_head = (m_head + 1) % kMaxBatches;
        --m_count;
        return batch;
    }

    // Consumer: the worker has finished and every batch it queued was taken.
    bool Drained()
    {
        std::lock_guard lock(m_mutex);
        return m_done && m_count == 0;
    }

    // Consumer: a replayed batch can be filled again.
    void Release(Batch* batch)
    {
        {
            std::lock_guard lock(m_mutex);
            m_free.push_back(batch);
        }
        m_freed.notify_one();
    }

    // Consumer: no more events are wanted; the worker's next event unwinds its parse.
    void Stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
            m_stopFlag.store(true, std::memory_order_relaxed);
        }
        m_freed.notify_all();
    }

    bool Stopped() const { return m_stopFlag.load(std::memory_order_relaxed); }

    // The bytes of the file the worker's parser has read (it stores them after each read).
    std::atomic<uint64_t>& BytesReadCounter() { return m_bytesRead; }
    uint64_t BytesRead() const { return m_bytesRead.load(std::memory_order_relaxed); }

    XmlParseResult& Result() { return m_result; }
    std::exception_ptr Exception() const { return m_exception; }

private:
    std::mutex m_mutex;
    std::condition_variable m_filled; // a batch was queued, or the worker finished
    std::condition_variable m_freed;  // a batch was released, or the consumer stopped
    std::vector<std::unique_ptr<Batch>> m_batches;
    std::vector<Batch*> m_free;
    std::array<Batch*, kMaxBatches> m_queue{}; // ring of full batches, oldest at m_head
    size_t m_head = 0;
    size_t m_count = 0;
    bool m_stopped = false;
    std::atomic<bool> m_stopFlag{false}; // m_stopped, readable without the lock
    bool m_done = false;
    std::atomic<uint64_t> m_bytesRead{0};
    XmlParseResult m_result;
    std::exception_ptr m_exception;
};

size_t LenSize(size_t n)
{
    return n < kLongLen ? 1 : kMaxLen;
}

void PutLen(char*& p, size_t n)
{
    if (n < kLongLen) {
        *p++ = static_cast<char>(n);
        return;
    }
    *p++ = static_cast<char>(kLongLen);
    const auto v = static_cast<uint32_t>(n);
    std::memcpy(p, &v, sizeof v);
    p += sizeof v;
}

void PutBytes(char*& p, std::string_view s)
{
    if (!s.empty())
        std::memcpy(p, s.data(), s.size());
    p += s.size();
}

size_t GetLen(const char*& p)
{
    const auto first = static_cast<unsigned char>(*p++);
    if (first < kLongLen)
        return first;
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

// The worker's handler: serialises each event into the current batch. (Every length
// fits 32 bits: libxml2 refuses names and values of more than 10 MB.)
class CEventRecorder : public IXmlContentHandler {
public:
    explicit CEventRecorder(CPipeState& state) : m_state(state) {}

    void StartElement(std::string_view name, const XmlAttribute* attributes, size_t count) override
    {
        size_t size = 1 + LenSize(name.size()) + name.size() + LenSize(count);
        for (size_t i = 0; i < count; ++i)
            size += LenSize(attributes[i].name.size()) + attributes[i].name.size() +
                    LenSize(attributes[i].value.size()) + attributes[i].value.size();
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
        m_batch->size += size;
    }

    void EndElement() override
    {
        *Reserve(1) = kEndTag;
        m_batch->size += 1;
    }

    void Characters(std::string_view text) override
    {
        const size_t size = 1 + LenSize(text.size()) + text.size();
        char* p = Reserve(size);
        *p++ = kTextTag;
        PutLen(p, text.size());
        PutBytes(p, text);
        m_batch->size += size;
    }

    // Hands the current batch over, if it holds anything.
    void Flush()
    {
        if (m_batch && m_batch->size > 0) {
            m_state.Push(m_batch);
            m_batch = nullptr;
        }
    }

private:
    // Room for size bytes at the end of the current batch: inline for every event,
    // the change of batch out of line.
    char* Reserve(size_t size)
    {
        if (m_state.Stopped())
            throw PipeStopped();
        if (!m_batch || m_batch->capacity - m_batch->size < size)
            NextBatch(size);
        return m_batch->data.get() + m_batch->size;
    }

    [[gnu::noinline]] void NextBatch(size_t size)
    {
        Flush();
        if (m_batch) { // still empty, but too small for this event
            m_state.Release(m_batch);
            m_batch = nullptr;
        }
        m_batch = m_state.Acquire(size);
    }

    CPipeState& m_state;
    Batch* m_batch = nullptr;
};

// The consumer's side: turns a batch back into handler calls, from pos on, until the
// batch ends or the deadline passes (looked at every kEventsPerClockCheck events).
// Returns where it stopped.
constexpr int kEventsPerClockCheck = 64;

size_t Replay(const Batch& batch, size_t pos, IXmlContentHandler& handler, std::vector<XmlAttribute>& attributes,
              Clock::time_point deadline)
{
    const char* const begin = batch.data.get();
    const char* p = begin + pos;
    const char* const end = begin + batch.size;
    const bool timed = deadline != Clock::time_point::max();
    int untilCheck = kEventsPerClockCheck;
    while (p < end) {
        if (timed && --untilCheck == 0) {
            untilCheck = kEventsPerClockCheck;
            if (Clock::now() >= deadline)
                break;
        }
        const char tag = *p++;
        if (tag == kEndTag) {
            handler.EndElement();
        } else if (tag == kTextTag) {
            const size_t len = GetLen(p);
            const std::string_view text(p, len);
            p += len;
            handler.Characters(text);
        } else {
            const size_t nameLen = GetLen(p);
            const std::string_view name(p, nameLen);
            p += nameLen;
            const size_t count = GetLen(p);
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

void RunWorker(CPipeState& state, const std::string& path)
{
    CEventRecorder recorder(state);
    XmlParseResult result;
    std::exception_ptr exception;
    try {
        result = CXmlParser::ParseFile(path, recorder, &state.BytesReadCounter());
    } catch (const PipeStopped&) {
        // The consumer is gone; it ignores what is left.
    } catch (...) {
        exception = std::current_exception();
    }
    // The events before an error or an exception are delivered before it, as the
    // parser delivers them.
    recorder.Flush();
    state.Finish(std::move(result), std::move(exception));
}

} // namespace

struct CXmlEventPipe::CSession {
    std::string path;
    uint64_t fileSize = 0;
    bool onWorker = false; // false: parsed here, at the first Pump
    bool done = false;
    XmlParseResult result;
    CPipeState state;
    std::thread worker;
    Batch* current = nullptr; // being replayed, from pos on
    size_t pos = 0;
    std::vector<XmlAttribute> attributes;

    void Join()
    {
        if (worker.joinable()) {
            state.Stop();
            worker.join();
        }
    }
};

CXmlEventPipe::CXmlEventPipe(std::string path, uint64_t threadThreshold) : m_session(std::make_unique<CSession>())
{
    CSession& s = *m_session;
    s.path = std::move(path);
    struct stat st {};
    if (::stat(s.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return; // the parser says why
    s.fileSize = static_cast<uint64_t>(st.st_size);
    if (threadThreshold > 0 && s.fileSize < threadThreshold)
        return;
    // libxml2's process-wide set-up belongs on the main thread, before any other
    // thread uses the library (the rest of the parser's one-time set-up is guarded).
    xmlInitParser();
    try {
        s.worker = std::thread(RunWorker, std::ref(s.state), std::cref(s.path));
        s.onWorker = true;
    } catch (const std::system_error&) {
        // No thread to be had: parsed here.
    }
}

CXmlEventPipe::~CXmlEventPipe()
{
    m_session->Join();
}

bool CXmlEventPipe::Pump(IXmlContentHandler& handler, Clock::time_point deadline)
{
    CSession& s = *m_session;
    if (s.done)
        return true;
    if (!s.onWorker) {
        s.result = CXmlParser::ParseFile(s.path, handler);
        s.done = true;
        return true;
    }
    for (;;) {
        if (!s.current) {
            s.current = s.state.Pop(deadline);
            s.pos = 0;
            if (!s.current) {
                if (!s.state.Drained())
                    return false; // the deadline passed while waiting
                s.worker.join();
                s.done = true;
                s.result = std::move(s.state.Result());
                if (std::exception_ptr e = s.state.Exception())
                    std::rethrow_exception(e);
                return true;
            }
        }
        s.pos = Replay(*s.current, s.pos, handler, s.attributes, deadline);
        if (s.pos < s.current->size)
            return false;
        s.state.Release(s.current);
        s.current = nullptr;
        if (deadline != Clock::time_point::max() && Clock::now() >= deadline)
            return false;
    }
}

XmlParseResult& CXmlEventPipe::Result()
{
    return m_session->result;
}

double CXmlEventPipe::Progress() const
{
    const CSession& s = *m_session;
    if (s.done)
        return 1.0;
    if (!s.onWorker || s.fileSize == 0)
        return 0.0;
    // Capped: the file may have grown since it was measured.
    return double(std::min(s.state.BytesRead(), s.fileSize)) / double(s.fileSize);
}

void CXmlEventPipe::Stop()
{
    CSession& s = *m_session;
    s.Join();
    s.current = nullptr;
    s.done = true;
}

XmlParseResult CXmlEventPipe::ParseFile(const std::string& path, IXmlContentHandler& handler, uint64_t threadThreshold)
{
    CXmlEventPipe pipe(path, threadThreshold);
    try {
        pipe.Pump(handler, Clock::time_point::max());
    } catch (...) {
        pipe.Stop();
        throw;
    }
    return std::move(pipe.Result());
}
