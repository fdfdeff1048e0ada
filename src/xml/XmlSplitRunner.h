#pragma once
// Runs a file parsed in two parts at once (XmlSplitParse.h) for the event pipe. The
// second part's worker scans for the split, then parses from there into batches of
// its own, kept until the consumer takes them. The first part's worker parses from
// the start into the pipe's batches; at the split, when it stands where the second
// part began, it hands over: the consumer turns to the second part's events once it
// has replayed the first's. The first part then waits for the second's end. When that
// ended well and passes the whole file's guards, the first part stops; otherwise it
// parses on without recording, for the whole file's result: an error stands as the
// result, and a file that parses after all (a guard that only the second part
// tripped) asks its caller to parse again.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "xml/XmlParser.h"
#include "xml/XmlPipeState.h"
#include "xml/XmlSplitParse.h"

class CXmlEventRecorder;

class CXmlSplitRunner : public IXmlSplitWatch {
public:
    // The second part's events are kept in at most this much memory, and at most an
    // eighth of the machine's (then it waits).
    static constexpr uint64_t kMaxSecondPartEvents = uint64_t(512) << 20;
    static uint64_t SecondPartEventBound();

    // fd: the file, open for reading, owned from here on; the second part begins at
    // the first start tag at or after target, and its batches hold at most maxHeld
    // bytes. firstWaitsForScan (tests): the first part starts once the scan has ended.
    CXmlSplitRunner(int fd, uint64_t target, uint64_t maxHeld, bool firstWaitsForScan = false);
    ~CXmlSplitRunner() override;
    CXmlSplitRunner(const CXmlSplitRunner&) = delete;
    CXmlSplitRunner& operator=(const CXmlSplitRunner&) = delete;

    // Starts the second part's worker (std::system_error when there is no thread).
    void Start();
    // Stops the second part, if it still runs, and joins its worker.
    void Join();

    // The first part, on the thread that runs it: parses from the start into state's
    // batches and finishes state.
    void RunFirstPart(CXmlPipeState& state);

    CXmlPipeState& Second() { return m_second; }
    // The consumer, once the first part's worker has finished.
    bool Succeeded() const { return m_succeeded; }
    bool MustParseAgain() const { return m_parseAgain; }

    // The second part is of no more use (the first part has passed the split, or ended).
    void StopSecond();

    uint64_t SplitAt() const override { return m_at.load(std::memory_order_acquire); }
    bool TakeOver(const XmlSplitFacts& facts) override;

private:
    void RunSecondPart();

    const int m_fd;
    const uint64_t m_target;
    CXmlPipeState m_second;
    std::thread m_worker;
    std::atomic<bool> m_stopScan{false};
    XmlSplitPoint m_point; // written before m_at is
    std::atomic<uint64_t> m_at{UINT64_MAX};

    std::mutex m_mutex;
    std::condition_variable m_ended; // the scan has ended, or the second part
    const bool m_bFirstWaitsForScan;
    bool m_scanDone = false;
    bool m_secondDone = false;
    bool m_secondOk = false;
    XmlSecondPartFacts m_secondFacts;

    // Written by the first part's worker only; the consumer reads them after its
    // Finish. (Whether it handed over is the first part's state's.)
    CXmlPipeState* m_first = nullptr;
    CXmlEventRecorder* m_firstRecorder = nullptr;
    bool m_succeeded = false;
    bool m_parseAgain = false;
};
