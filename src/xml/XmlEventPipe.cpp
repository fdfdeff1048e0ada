#include "xml/XmlEventPipe.h"

#include <libxml/parser.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "xml/XmlEventRecord.h"
#include "xml/XmlPipeState.h"
#include "xml/XmlSplitRunner.h"

namespace {

using Clock = std::chrono::steady_clock;

void RunWorker(CXmlPipeState& state, const std::string& path)
{
    CXmlEventRecorder recorder(state);
    XmlParseResult result;
    std::exception_ptr exception;
    try {
        result = CXmlParser::ParseFile(path, recorder, &state.BytesReadCounter(), &state.StopFlag());
    } catch (const XmlPipeStopped&) {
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

// The parse under way (on the workers, or here at the first Pump) and the replay of
// its events.
struct CXmlEventPipe::CParseAndReplay {
    std::string path;
    bool sizeKnown = false; // a regular file
    uint64_t fileSize = 0;
    bool onWorker = false; // false: parsed here, at the first Pump
    bool done = false;
    XmlParseResult result;
    CXmlPipeState state;
    std::unique_ptr<CXmlSplitRunner> split; // a file parsed in two parts
    bool onSecondPart = false;              // replaying the second part's events
    std::thread worker;
    XmlEventBatch* current = nullptr; // being replayed, from pos on
    size_t pos = 0;
    std::vector<XmlAttribute> attributes;

    CXmlPipeState& Replaying() { return onSecondPart ? split->Second() : state; }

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
        const uint64_t bound = options.maxHeld ? *options.maxHeld : CXmlSplitRunner::SecondPartEventBound();
        const uint64_t target = options.at ? *options.at : fileSize / 2;
        try {
            split = std::make_unique<CXmlSplitRunner>(fd, target, bound, options.firstWaitsForScan);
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
            worker = std::thread([this, runner = split.get()] { runner->RunFirstPart(state); });
        } catch (const std::system_error&) {
            split.reset(); // stops and joins the second part
            return false;
        }
        return true;
    }
};

CXmlEventPipe::CXmlEventPipe(std::string path, uint64_t threadThreshold, Split split)
    : m_run(std::make_unique<CParseAndReplay>())
{
    CParseAndReplay& s = *m_run;
    s.path = std::move(path);
    struct stat st {};
    if (::stat(s.path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return; // the parser says why
    // A named pipe or a device may wait for its bytes as long as its writer likes: it
    // is read on the worker whatever its size (which is not known).
    s.sizeKnown = S_ISREG(st.st_mode);
    s.fileSize = s.sizeKnown ? static_cast<uint64_t>(st.st_size) : 0;
    if (s.sizeKnown && threadThreshold > 0 && s.fileSize < threadThreshold)
        return;
    // libxml2's process-wide set-up belongs on the main thread, before any other
    // thread uses the library (the rest of the parser's one-time set-up is guarded).
    xmlInitParser();
    if (s.sizeKnown && s.fileSize >= split.minSize && s.StartSplit(split)) {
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
    m_run->Join();
}

bool CXmlEventPipe::Pump(IXmlContentHandler& handler, Clock::time_point deadline)
{
    CParseAndReplay& s = *m_run;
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
        s.pos = ReplayEvents(*s.current, s.pos, handler, s.attributes, deadline);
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
    return m_run->result;
}

// Both read the split once its first part's worker is joined (done).
bool CXmlEventPipe::MustParseAgain() const
{
    const CParseAndReplay& s = *m_run;
    return s.done && s.split && s.split->MustParseAgain();
}

bool CXmlEventPipe::UsedSecondPart() const
{
    const CParseAndReplay& s = *m_run;
    return s.done && s.split && s.split->Succeeded();
}

XmlPipeHeld CXmlEventPipe::SecondPartHeld() const
{
    const CParseAndReplay& s = *m_run;
    XmlPipeHeld held;
    held.done = true;
    if (s.split) {
        CXmlPipeState& second = s.split->Second();
        held.bytes = second.HeldBytes();
        held.waiting = second.WorkerWaits();
        held.done = second.Done();
    }
    return held;
}

double CXmlEventPipe::Progress() const
{
    const CParseAndReplay& s = *m_run;
    if (s.done)
        return 1.0;
    if (!s.sizeKnown && s.onWorker)
        return -1.0;
    if (!s.onWorker || s.fileSize == 0)
        return 0.0;
    // Capped: the file may have grown since it was measured.
    return double(std::min(s.state.BytesRead(), s.fileSize)) / double(s.fileSize);
}

uint64_t CXmlEventPipe::BytesRead() const
{
    return m_run->state.BytesRead();
}

void CXmlEventPipe::Stop()
{
    CParseAndReplay& s = *m_run;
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
