/*
 * Runs the two parts on two threads that meet through m_at, m_mutex and m_ended. Start launches
 * the second part, which fills m_point and then publishes it by storing m_at with release. The
 * first part, in RunFirstPart, sees that through SplitAt's acquire, and its parser then calls
 * TakeOver, which reads the second part's outcome under m_mutex. Each wait on m_ended relies on
 * RunSecondPart setting its flags on failing paths too.
 */
#include "xml/XmlSplitRunner.h"

#include <unistd.h>

#include <algorithm>
#include <optional>

#include "xml/XmlEventRecord.h"

uint64_t CXmlSplitRunner::SecondPartEventBound()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // With 2 GiB of memory the bound is 256 MiB; from 4 GiB up it stays at 512 MiB. If the system
    // reports neither figure, the fixed bound stands alone.
    if (pages <= 0 || pageSize <= 0)
        return kMaxSecondPartEvents;
    return std::min(kMaxSecondPartEvents, static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 8);
}

CXmlSplitRunner::CXmlSplitRunner(int fd, uint64_t target, uint64_t maxHeld, bool firstWaitsForScan)
    : m_fd(fd), m_target(target),
      m_second(static_cast<size_t>(std::max<uint64_t>(maxHeld / XmlEventBatch::kSize, 2)), maxHeld),
      m_bFirstWaitsForScan(firstWaitsForScan)
{
}

CXmlSplitRunner::~CXmlSplitRunner()
{
    // The worker reads m_fd until it ends, so it is joined before the descriptor is closed.
    Join();
    ::close(m_fd);
}

void CXmlSplitRunner::Start()
{
    m_worker = std::thread([this] { RunSecondPart(); });
}

void CXmlSplitRunner::Join()
{
    if (m_worker.joinable()) {
        StopSecond();
        m_worker.join();
    }
}

void CXmlSplitRunner::StopSecond()
{
    m_stopScan.store(true, std::memory_order_relaxed);
    m_second.Stop();
}

bool CXmlSplitRunner::TakeOver(const XmlSplitFacts& facts)
{
    m_at.store(UINT64_MAX, std::memory_order_relaxed); // asked once only
    if (!XmlSplitStartsHere(m_point, facts)) {
        StopSecond();
        return false;
    }
    // Pending events go out before the consumer turns to the second part. The hand-over precedes
    // the wait because a second part at its memory bound goes on only when the consumer takes
    // batches; waiting first could block both.
    m_firstRecorder->Flush();
    m_first->HandOver();
    {
        std::unique_lock lock(m_mutex);
        m_ended.wait(lock, [&] { return m_secondDone; });
    }
    if (m_secondOk && XmlSplitPassesGuards(m_point, facts, m_secondFacts)) {
        m_succeeded = true;
        return true;
    }
    m_firstRecorder->Discard();
    return false;
}

void CXmlSplitRunner::RunSecondPart()
{
    CXmlEventRecorder recorder(m_second);
    XmlSecondPartFacts facts;
    bool ok = false;
    const auto scanEnded = [this] {
        {
            std::lock_guard lock(m_mutex);
            m_scanDone = true;
        }
        m_ended.notify_all();
    };
    try {
        std::optional<XmlSplitPoint> point = FindXmlSplitPoint(m_fd, m_target, &m_stopScan);
        if (point) {
            m_point = std::move(*point);
            recorder.SkipLeadIn(m_point.open.size());
            m_at.store(m_point.at, std::memory_order_release);
        }
        // Follows the store to m_at, so a first part that waited for the scan finds the split
        // already set.
        scanEnded();
        if (point)
            ok = CXmlParser::ParseSecondPart(m_fd, m_point, recorder, facts).status == XmlStatus::Ok;
    } catch (...) {
        // Stopped, or out of memory: the first part goes on alone.
        ok = false;
    }
    // An exception here must not skip the flags below, or TakeOver would wait for ever.
    try {
        recorder.Flush();
    } catch (...) {
    }
    m_second.Finish(XmlParseResult(), nullptr);
    {
        std::lock_guard lock(m_mutex);
        m_scanDone = true;
        m_secondDone = true;
        m_secondOk = ok;
        m_secondFacts = facts;
    }
    m_ended.notify_all();
}

void CXmlSplitRunner::RunFirstPart(CXmlPipeState& state)
{
    CXmlEventRecorder recorder(state);
    m_first = &state;
    m_firstRecorder = &recorder;
    XmlParseResult result;
    std::exception_ptr exception;
    bool stopped = false;
    if (m_bFirstWaitsForScan) {
        std::unique_lock lock(m_mutex);
        m_ended.wait(lock, [&] { return m_scanDone; });
    }
    try {
        result = CXmlParser::ParseFirstPart(m_fd, recorder, &state.BytesReadCounter(), *this);
        if (m_succeeded)
            result = XmlParseResult(); // the first part stopped at the split, the second ended well
    } catch (const XmlPipeStopped&) {
        stopped = true;
    } catch (...) {
        exception = std::current_exception();
    }
    if (!state.HandedOver())
        StopSecond();
    else if (!m_succeeded && !stopped && !exception && result.status == XmlStatus::Ok)
        m_parseAgain = true; // the events replayed were not the whole file's
    recorder.Flush();
    // The recorder is local to this call, so the pointer must not outlive it.
    m_firstRecorder = nullptr;
    state.Finish(std::move(result), std::move(exception));
}
