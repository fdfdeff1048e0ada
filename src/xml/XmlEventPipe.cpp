#include "xml/XmlEventPipe.h"

#include "xml/XmlSplitParse.h"

#include <libxml/parser.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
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
// The second part of a split parse keeps its events until the first part reaches it:
// at most this much, and at most an eighth of the machine's memory (then it waits).
constexpr uint64_t kMaxSecondPartEvents = uint64_t(512) << 20;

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
    // At most maxBatches batches; when all are in use the worker waits for one.
    explicit CPipeState(size_t maxBatches = kMaxBatches) : m_maxBatches(maxBatches), m_queue(maxBatches)
    {
        m_batches.reserve(maxBatches);
        m_free.reserve(maxBatches);
    }

    // Worker: a batch with room for at least size bytes; waits while all are in use.
    Batch* Acquire(size_t size)
    {
        std::unique_lock lock(m_mutex);
        m_freed.wait(lock, [&] { return m_stopped || !m_free.empty() || m_batches.size() < m_maxBatches; });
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
            m_queue[(m_head + m_count) % m_maxBatches] = batch;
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

    // Worker: the events from here on come from the second part of a split parse
    // (its last batch is queued); the worker still finishes later.
    void HandOver()
    {
        {
            std::lock_guard lock(m_mutex);
            m_handedOver = true;
        }
        m_filled.notify_one();
    }

    // Consumer: the next full batch; null when none came before the deadline, or when
    // the worker has finished or handed over and all batches are replayed (Drained()
    // tells which).
    Batch* Pop(Clock::time_point deadline)
    {
        std::unique_lock lock(m_mutex);
        const auto ready = [&] { return m_count > 0 || m_done || m_handedOver; };
        if (deadline == Clock::time_point::max())
            m_filled.wait(lock, ready);
        else if (!m_filled.wait_until(lock, deadline, ready))
            return nullptr;
        if (m_count == 0)
            return nullptr;
        Batch* batch = m_queue[m_head];
        m_head = (m_head + 1) % m_maxBatches;
        --m_count;
        return batch;
    }

    // Consumer: the worker has finished (or handed over) and every batch it queued was
    // taken.
    bool Drained()
    {
        std::lock_guard lock(m_mutex);
        return (m_done || m_handedOver) && m_count == 0;
    }
    bool HandedOver()
    {
        std::lock_guard lock(m_mutex);
        return m_handedOver;
    }
    // Consumer: waits until the worker has finished; false when the deadline came first.
    bool WaitDone(Clock::time_point deadline)
    {
        std::unique_lock lock(m_mutex);
        if (deadline == Clock::time_point::max()) {
            m_filled.wait(lock, [&] { return m_done; });
            return true;
        }
        return m_filled.wait_until(lock, deadline, [&] { return m_done; });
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
    const size_t m_maxBatches;
    std::mutex m_mutex;
    std::condition_variable m_filled; // a batch was queued, or the worker finished
    std::condition_variable m_freed;  // a batch was released, or the consumer stopped
    std::vector<std::unique_ptr<Batch>> m_batches;
    std::vector<Batch*> m_free;
    std::vector<Batch*> m_queue; // ring of full batches, oldest at m_head
    size_t m_head = 0;
    size_t m_count = 0;
    bool m_stopped = false;
    std::atomic<bool> m_stopFlag{false}; // m_stopped, readable without the lock
    bool m_done = false;
    bool m_handedOver = false;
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

    // The next count start tags are not recorded (the second part's lead-in).
    void SkipStarts(size_t count) { m_skipStarts = count; }
    // No more events are recorded (a first part that goes on only for its result).
    void Discard() { m_discard = true; }

    void StartElement(std::string_view name, const XmlAttribute* attributes, size_t count) override
    {
        if (m_skipStarts > 0 || m_discard) {
            Skipped();
            if (m_skipStarts > 0)
                --m_skipStarts;
            return;
        }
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
        if (m_discard)
            return Skipped();
        *Reserve(1) = kEndTag;
        m_batch->size += 1;
    }

    void Characters(std::string_view text) override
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

    // Hands the current batch over, if it holds anything.
    void Flush()
    {
        if (m_batch && m_batch->size > 0) {
            m_state.Push(m_batch);
            m_batch = nullptr;
        }
    }

private:
    void Skipped() const
    {
        if (m_state.Stopped())
            throw PipeStopped();
    }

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
    size_t m_skipStarts = 0;
    bool m_discard = false;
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

// A file parsed in two parts at once (XmlSplitParse.h). The second part's worker scans
// for the split, then parses from there into batches of its own, kept until the
// consumer takes them. The first part's worker parses from the start into the pipe's
// batches; at the split, when it stands where the second part began, it hands over:
// the consumer turns to the second part's events once it has replayed the first's.
// The first part then waits for the second's end. When that ended well and passes the
// whole file's guards, the first part stops; otherwise it parses on without recording,
// for the whole file's result: an error stands as the result, and a file that parses
// after all (a guard that only the second part tripped) asks its caller to parse again.
class CSplitParse : public IXmlSplitWatch {
public:
    CSplitParse(int fd, uint64_t target, size_t maxBatches) : m_fd(fd), m_target(target), m_second(maxBatches) {}
    ~CSplitParse() override
    {
        Join();
        ::close(m_fd);
    }
    CSplitParse(const CSplitParse&) = delete;
    CSplitParse& operator=(const CSplitParse&) = delete;

    void Start()
    {
        m_worker = std::thread([this] { RunSecondPart(); });
    }

    void Join()
    {
        if (m_worker.joinable()) {
            StopSecond();
            m_worker.join();
        }
    }

    int Fd() const { return m_fd; }
    CPipeState& Second() { return m_second; }

    // The first part's worker, before it parses.
    void Attach(CPipeState& first, CEventRecorder& recorder)
    {
        m_first = &first;
        m_firstRecorder = &recorder;
    }
    // The first part's worker, and the consumer once that worker has finished.
    bool Succeeded() const { return m_succeeded; }
    const XmlParseResult& Merged() const { return m_merged; }
    bool MustParseAgain() const { return m_parseAgain; }
    void SetParseAgain() { m_parseAgain = true; }

    // The second part is of no more use (the first part has passed the split, or ended).
    void StopSecond()
    {
        m_stopScan.store(true, std::memory_order_relaxed);
        m_second.Stop();
    }

    uint64_t SplitAt() const override { return m_at.load(std::memory_order_acquire); }

    bool TakeOver(const XmlSplitFacts& facts) override
    {
        if (!XmlSplitStartsHere(m_point, facts)) {
            StopSecond();
            return false;
        }
        m_firstRecorder->Flush();
        m_first->HandOver();
        {
            std::unique_lock lock(m_mutex);
            m_ended.wait(lock, [&] { return m_secondDone; });
        }
        if (m_secondOk && XmlSplitPassesGuards(m_point, facts, m_secondFacts)) {
            m_merged = XmlParseResult();
            m_merged.dropped = XmlSplitDropped(facts, m_secondFacts);
            m_succeeded = true;
            return true;
        }
        m_firstRecorder->Discard();
        return false;
    }

private:
    void RunSecondPart()
    {
        CEventRecorder recorder(m_second);
        XmlSecondPartFacts facts;
        bool ok = false;
        try {
            if (std::optional<XmlSplitPoint> point = FindXmlSplitPoint(m_fd, m_target, &m_stopScan)) {
                m_point = std::move(*point);
                recorder.SkipStarts(m_point.open.size());
                m_at.store(m_point.at, std::memory_order_release);
                ok = CXmlParser::ParseSecondPart(m_fd, m_point, recorder, facts).status == XmlStatus::Ok;
            }
        } catch (...) {
            // Stopped, or out of memory: the first part goes on alone.
            ok = false;
        }
        try {
            recorder.Flush();
        } catch (...) {
        }
        m_second.Finish(XmlParseResult(), nullptr);
        {
            std::lock_guard lock(m_mutex);
            m_secondDone = true;
            m_secondOk = ok;
            m_secondFacts = facts;
        }
        m_ended.notify_all();
    }

    const int m_fd;
    const uint64_t m_target;
    CPipeState m_second;
    std::thread m_worker;
    std::atomic<bool> m_stopScan{false};
    XmlSplitPoint m_point; // written before m_at is
    std::atomic<uint64_t> m_at{UINT64_MAX};

    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_secondDone = false;
    bool m_secondOk = false;
    XmlSecondPartFacts m_secondFacts;

    // Written by the first part's worker only; the consumer reads them after its
    // Finish. (Whether it handed over is the first part's state's.)
    CPipeState* m_first = nullptr;
    CEventRecorder* m_firstRecorder = nullptr;
    bool m_succeeded = false;
    bool m_parseAgain = false;
    XmlParseResult m_merged;
};

void RunFirstPart(CPipeState& state, CSplitParse& split)
{
    CEventRecorder recorder(state);
    split.Attach(state, recorder);
    XmlParseResult result;
    std::exception_ptr exception;
    bool stopped = false;
    try {
        result = CXmlParser::ParseFirstPart(split.Fd(), recorder, &state.BytesReadCounter(), split);
        if (split.Succeeded())
            result = split.Merged();
    } catch (const PipeStopped&) {
        stopped = true;
    } catch (...) {
        exception = std::current_exception();
    }
    if (!state.HandedOver())
        split.StopSecond();
    else if (!split.Succeeded() && !stopped && !exception && result.status == XmlStatus::Ok)
        split.SetParseAgain(); // the events replayed were not the whole file's
    recorder.Flush();
    state.Finish(std::move(result), std::move(exception));
}

uint64_t SecondPartEventBound()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return kMaxSecondPartEvents;
    return std::min(kMaxSecondPartEvents, static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 8);
}

} // namespace

struct CXmlEventPipe::CSession {
    std::string path;
    uint64_t fileSize = 0;
    bool onWorker = false; // false: parsed here, at the first Pump
    bool done = false;
    XmlParseResult result;
    CPipeState state;
    std::unique_ptr<CSplitParse> split; // a file parsed in two parts
    bool onSecondPart = false;          // replaying the second part's events
    std::thread worker;
    Batch* current = nullptr; // being replayed, from pos on
    size_t pos = 0;
    std::vector<XmlAttribute> attributes;

    CPipeState& Replaying() { return onSecondPart ? split->Second() : state; }

    void Join()
    {
        if (worker.joinable()) {
            state.Stop();
            if (split)
                split->StopSecond();
            worker.join();
        }
        if (split)
            split->Join();
    }

    // Starts the two parts' workers; false (nothing started) when that cannot be had.
    bool StartSplit(const Split& options)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const uint64_t bound = SecondPartEventBound();
        const uint64_t target = options.at ? *options.at : fileSize / 2;
        try {
            split = std::make_unique<CSplitParse>(fd, target,
                                                  static_cast<size_t>(std::max<uint64_t>(bound / kBatchSize, 2)));
        } catch (...) {
            ::close(fd);
            return false;
        }
        try {
            split->Start();
        } catch (const std::system_error&) {
            split.reset();
            return false;
        }
        try {
            worker = std::thread(RunFirstPart, std::ref(state), std::ref(*split));
        } catch (const std::system_error&) {
            split.reset(); // stops and joins the second part
            return false;
        }
        return true;
    }
};

CXmlEventPipe::CXmlEventPipe(std::string path, uint64_t threadThreshold, Split split)
    : m_session(std::make_unique<CSession>())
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
    if (s.fileSize >= split.minSize && s.StartSplit(split)) {
        s.onWorker = true;
        return;
    }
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
            s.current = s.Replaying().Pop(deadline);
            s.pos = 0;
            if (!s.current) {
                if (!s.Replaying().Drained())
                    return false; // the deadline passed while waiting
                if (!s.onSecondPart && s.split && s.state.HandedOver()) {
                    s.onSecondPart = true;
                    continue;
                }
                // All events are replayed: the first part's worker has the result.
                if (!s.state.WaitDone(deadline))
                    return false;
                s.worker.join();
                s.done = true;
                s.result = std::move(s.state.Result());
                if (s.split)
                    s.split->Join();
                if (std::exception_ptr e = s.state.Exception())
                    std::rethrow_exception(e);
                return true;
            }
        }
        s.pos = Replay(*s.current, s.pos, handler, s.attributes, deadline);
        if (s.pos < s.current->size)
            return false;
        s.Replaying().Release(s.current);
        s.current = nullptr;
        if (deadline != Clock::time_point::max() && Clock::now() >= deadline)
            return false;
    }
}

XmlParseResult& CXmlEventPipe::Result()
{
    return m_session->result;
}

// Both read the split once its first part's worker is joined (done).
bool CXmlEventPipe::MustParseAgain() const
{
    const CSession& s = *m_session;
    return s.done && s.split && s.split->MustParseAgain();
}

bool CXmlEventPipe::UsedSecondPart() const
{
    const CSession& s = *m_session;
    return s.done && s.split && s.split->Succeeded();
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

XmlParseResult CXmlEventPipe::ParseFile(const std::string& path, IXmlContentHandler& handler, uint64_t threadThreshold,
                                        Split split)
{
    CXmlEventPipe pipe(path, threadThreshold, split);
    try {
        pipe.Pump(handler, Clock::time_point::max());
    } catch (...) {
        pipe.Stop();
        throw;
    }
    return std::move(pipe.Result());
}
