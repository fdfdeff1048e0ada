#include "xml/XmlPartsRunner.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <system_error>
#include <utility>

struct CXmlPartsRunner::Part {
    enum class Phase { Waiting, Running, Paused, Ended };
    enum class Decision { None, HandOver, ParseOn, Drop };

    std::thread thread;
    IXmlPart* builder = nullptr;
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> bytesRead{0};
    size_t nextSplit = 0; // the split it watches (only its thread changes it, under the lock)
    // Under the runner's lock:
    Phase phase = Phase::Waiting;
    Decision decision = Decision::None;
    Fate fate = Fate::Open;
    bool threadDone = false;
    XmlSplitFacts paused; // at the split it waits at (counts only)
    bool ok = false;      // ended: parsed to the file's end without error
    XmlParseResult result;
    std::exception_ptr exception;
    XmlSecondPartFacts endFacts;
};

class CXmlPartsRunner::CWatch : public IXmlSplitWatch {
public:
    CWatch(CXmlPartsRunner& runner, size_t k) : m_runner(runner), m_k(k) {}
    uint64_t SplitAt() const override
    {
        const size_t i = m_runner.m_parts[m_k]->nextSplit;
        return i < m_runner.m_parts.size() ? m_runner.m_at[i].load(std::memory_order_acquire) : UINT64_MAX;
    }
    bool TakeOver(const XmlSplitFacts& facts) override { return m_runner.Pause(m_k, facts); }

private:
    CXmlPartsRunner& m_runner;
    size_t m_k;
};

CXmlPartsRunner::CXmlPartsRunner(int fd, uint64_t size, XmlPartsOptions options, IXmlPartMaker& maker)
    : m_fd(fd), m_size(size), m_options(std::move(options)), m_maker(maker)
{
    const size_t n = std::max<size_t>(m_options.parts, 1);
    m_parts.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        m_parts.push_back(std::make_unique<Part>());
        m_parts[k]->nextSplit = k + 1;
    }
    m_points.resize(n);
    m_at = std::make_unique<std::atomic<uint64_t>[]>(n);
    for (size_t k = 0; k < n; ++k)
        m_at[k].store(UINT64_MAX, std::memory_order_relaxed);
}

CXmlPartsRunner::~CXmlPartsRunner()
{
    Stop();
    JoinAll();
    ::close(m_fd);
}

void CXmlPartsRunner::JoinAll()
{
    for (const auto& part : m_parts) {
        if (part->thread.joinable())
            part->thread.join();
    }
    if (m_scanner.joinable())
        m_scanner.join();
}

void CXmlPartsRunner::Start()
{
    const size_t n = m_parts.size();
    m_before.resize(n);
    m_threadsLeft = n;
    try {
        if (n > 1)
            m_scanner = std::thread([this] { Scan(); });
        else
            m_scanDone = true;
        for (size_t k = 0; k < n; ++k)
            m_parts[k]->thread = std::thread([this, k] { RunPart(k); });
    } catch (const std::system_error&) {
        // Those started end at once: nothing is parsed.
        Stop();
        JoinAll();
        throw;
    }
}

void CXmlPartsRunner::Scan()
{
    const size_t n = m_parts.size();
    std::vector<uint64_t> targets = m_options.at;
    if (targets.empty()) {
        for (size_t k = 1; k < n; ++k)
            targets.push_back(m_size / n * k);
    }
    targets.resize(std::min(targets.size(), n - 1));
    try {
        size_t k = 0;
        FindXmlSplitPoints(
            m_fd, targets,
            [&](XmlSplitPoint& point) {
                std::lock_guard lock(m_mutex);
                ++k;
                m_points[k] = std::move(point);
                m_at[k].store(m_points[k].at, std::memory_order_release);
                m_found = k;
                m_changed.notify_all();
                return !m_stopping;
            },
            &m_stopScan);
    } catch (...) {
        // Out of memory: the parts without a split are not used.
    }
    std::lock_guard lock(m_mutex);
    m_scanDone = true;
    m_changed.notify_all();
}

void CXmlPartsRunner::RunPart(size_t k)
{
    Part& p = *m_parts[k];
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] {
            return p.fate == Fate::Dropped || (k <= m_found && (!m_options.waitForScan || m_scanDone)) || m_scanDone;
        });
        if (p.fate == Fate::Dropped || k > m_found) {
            p.phase = Part::Phase::Ended; // never begun (no split for it, or of no more use)
            Resolve();
            p.threadDone = true;
            --m_threadsLeft;
            m_changed.notify_all();
            return;
        }
        p.phase = Part::Phase::Running;
    }
    const XmlSplitPoint* point = k == 0 ? nullptr : &m_points[k];
    XmlParseResult result;
    std::exception_ptr exception;
    XmlSecondPartFacts facts;
    try {
        p.builder = &m_maker.MakePart(k, point);
        CWatch watch(*this, k);
        // The first part reads as the whole file's parse does, so that its guard
        // counts are that parse's.
        result = CXmlParser::ParsePart(m_fd, point, p.builder->Handler(), &p.bytesRead, watch, p.stop, facts,
                                       k == 0 ? CXmlParser::kBlockSize : m_options.blockSize);
    } catch (...) {
        exception = std::current_exception();
    }
    bool discard = false;
    {
        std::unique_lock lock(m_mutex);
        p.phase = Part::Phase::Ended;
        p.result = std::move(result);
        p.exception = exception;
        p.endFacts = facts;
        p.ok = !exception && p.result.status == XmlStatus::Ok && !p.stop.load(std::memory_order_relaxed);
        Resolve();
        m_changed.wait(lock, [&] { return p.fate != Fate::Open; });
        discard = p.fate == Fate::Dropped;
    }
    if (p.builder) {
        if (discard) {
            try {
                p.builder->Discard();
            } catch (...) {
            }
        }
        p.builder->ThreadEnds();
    }
    std::lock_guard lock(m_mutex);
    p.threadDone = true;
    --m_threadsLeft;
    m_changed.notify_all();
}

// On part k's thread, at the first start tag past the split it watches.
bool CXmlPartsRunner::Pause(size_t k, const XmlSplitFacts& facts)
{
    Part& p = *m_parts[k];
    const size_t i = p.nextSplit;
    const bool here = XmlSplitStartsHere(m_points[i], facts) && p.builder->MayHandOver();
    std::unique_lock lock(m_mutex);
    if (!here) {
        p.nextSplit = i + 1; // the part there cannot follow this one
        Resolve();
        return p.fate == Fate::Dropped;
    }
    if (p.fate != Fate::Open)
        return true; // dropped meanwhile: the parse stops
    p.paused = facts;
    p.paused.open = {}; // its views live only during the call
    p.phase = Part::Phase::Paused;
    Resolve();
    m_changed.wait(lock, [&] { return p.decision != Part::Decision::None || p.fate == Fate::Dropped; });
    const Part::Decision decision = std::exchange(p.decision, Part::Decision::None);
    if (decision == Part::Decision::ParseOn) {
        p.nextSplit = i + 1;
        p.phase = Part::Phase::Running;
        return false;
    }
    if (decision == Part::Decision::HandOver) {
        lock.unlock();
        p.builder->EndBeforeStartTag();
    }
    return true; // the parse stops here (handed over, or dropped)
}

// What the file holds up to a split, counted as the whole file's parse would: all
// before the part, and the part's own counts there.
XmlSplitFacts CXmlPartsRunner::CountsAt(const XmlSplitFacts& facts) const
{
    const XmlSplitFacts& before = m_before[m_truth];
    XmlSplitFacts counts;
    counts.textDelivered = before.textDelivered + facts.textDelivered;
    counts.entityText = before.entityText + facts.entityText;
    counts.entityReferences = before.entityReferences + facts.entityReferences;
    return counts;
}

// Part k (paused at its next split, or ended) takes over from the part standing for
// the file, everything before k counted in before.
bool CXmlPartsRunner::Takes(size_t k, const XmlSplitFacts& before)
{
    const Part& c = *m_parts[k];
    XmlSecondPartFacts room;
    if (c.phase == Part::Phase::Paused) {
        room.textRoom = c.paused.textRoom;
        room.entityRoom = c.paused.entityRoom;
        room.entityReferences = c.paused.entityReferences;
    } else if (c.ok) {
        room = c.endFacts;
    } else {
        return false;
    }
    return XmlSplitPassesGuards(m_points[k], before, room);
}

// Under the lock, after any change: settles as much of the chain as can be.
void CXmlPartsRunner::Resolve()
{
    while (!m_settled) {
        Part& t = *m_parts[m_truth];
        // The splits it has gone past without waiting there: their parts are of no use.
        const size_t watched = t.phase == Part::Phase::Ended ? m_parts.size() : t.nextSplit;
        while (m_next < watched && m_next < m_parts.size())
            Drop(m_next++);
        if (t.phase == Part::Phase::Waiting || t.phase == Part::Phase::Running || t.decision != Part::Decision::None)
            return; // (a decision made, its thread goes on)
        // What it has parsed must still fit the room its guards left for what came
        // before it; else the whole file would have tripped a guard in it.
        if (m_truth > 0) {
            const XmlSecondPartFacts room =
                t.phase == Part::Phase::Paused
                    ? XmlSecondPartFacts{t.paused.textRoom, t.paused.entityRoom, t.paused.entityReferences}
                    : t.endFacts;
            if ((t.phase == Part::Phase::Paused || t.ok) &&
                !XmlSplitPassesGuards(m_points[m_truth], m_before[m_truth], room)) {
                m_parseAgain = true;
                Settle(false);
                return;
            }
        }
        if (t.phase == Part::Phase::Ended) {
            if (t.exception) {
                m_exception = t.exception;
                Settle(false);
                return;
            }
            m_result = t.result;
            if (!t.result && m_truth > 0) {
                // The file's error, met in a later part: the whole file's parse gives
                // it as a load shows it. A part reads in blocks of its own size, and
                // libxml2's push parser does not always name an error alike at every
                // block size (a character it refuses inside an unterminated CDATA
                // section, say); its guards count from the split on, and its lines
                // from its prolog. An error costs a second parse, never a wrong message.
                m_parseAgain = true;
                Settle(false);
                return;
            }
            Settle(bool(t.result));
            return;
        }
        // Paused at split m_next: the part that begins there decides.
        const size_t i = m_next;
        Part& c = *m_parts[i];
        if (c.phase == Part::Phase::Waiting || c.phase == Part::Phase::Running)
            return;
        const XmlSplitFacts before = CountsAt(t.paused);
        ++m_next;
        if (c.fate == Fate::Dropped || !Takes(i, before)) {
            Drop(i);
            t.decision = Part::Decision::ParseOn;
            m_changed.notify_all();
            return;
        }
        t.decision = Part::Decision::HandOver;
        m_before[i] = before;
        m_chain.push_back(i);
        m_truth = i;
        m_changed.notify_all();
    }
}

void CXmlPartsRunner::Drop(size_t k)
{
    Part& p = *m_parts[k];
    if (p.fate == Fate::Dropped)
        return;
    p.fate = Fate::Dropped;
    p.stop.store(true, std::memory_order_relaxed);
    if (p.phase == Part::Phase::Paused)
        p.decision = Part::Decision::Drop;
    m_changed.notify_all();
}

// The chain is settled: its parts are kept when the file parsed, every other part goes.
void CXmlPartsRunner::Settle(bool parsed)
{
    m_settled = true;
    m_stopScan.store(true, std::memory_order_relaxed);
    for (size_t k = 0; k < m_parts.size(); ++k) {
        const bool kept = parsed && std::find(m_chain.begin(), m_chain.end(), k) != m_chain.end();
        if (kept)
            m_parts[k]->fate = Fate::Kept;
        else
            Drop(k);
    }
    m_changed.notify_all();
}

void CXmlPartsRunner::Stop()
{
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    m_stopScan.store(true, std::memory_order_relaxed);
    if (!m_settled) {
        m_result = XmlParseResult();
        m_chain.clear();
        Settle(false);
    }
    m_changed.notify_all();
}

bool CXmlPartsRunner::WaitDone(Clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    const auto done = [&] { return m_threadsLeft == 0 && m_scanDone; };
    if (deadline == Clock::time_point::max())
        m_changed.wait(lock, done);
    else if (!m_changed.wait_until(lock, deadline, done))
        return false;
    lock.unlock();
    JoinAll();
    return true;
}

bool CXmlPartsRunner::Done()
{
    return WaitDone(Clock::now());
}

uint64_t CXmlPartsRunner::BytesRead() const
{
    uint64_t bytes = 0;
    for (const auto& part : m_parts)
        bytes += part->bytesRead.load(std::memory_order_relaxed);
    return std::min(bytes, m_size);
}

void CXmlPartsRunner::Rethrow() const
{
    if (m_exception)
        std::rethrow_exception(m_exception);
}

std::vector<CXmlPartsRunner::KeptPart> CXmlPartsRunner::KeptParts() const
{
    std::vector<KeptPart> kept;
    if (!m_settled || !m_result || m_exception || m_parseAgain)
        return kept;
    for (const size_t k : m_chain)
        kept.push_back({k, m_parts[k]->builder, k == 0 ? nullptr : &m_points[k]});
    return kept;
}
