#pragma once
// Parses a file on a worker thread while the calling thread consumes the events, so
// parsing and building the document overlap. The worker records the parser's events
// into large flat batches; a bounded queue hands them to the calling thread, which
// replays them into the handler when it pumps. Pumping with a deadline lets a window
// thread build the document in slices and run its event loop in between; ParseFile
// pumps until the end, for callers that want the whole load in one call. Either way
// the handler sees the same events in the same order, with the same results.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "xml/XmlParser.h"

// A file of at least minSize bytes is parsed in two parts at once, the second from the
// first start tag at or after `at` (by default the middle), as XmlSplitParse.h
// describes: the events and the result are the same, only sooner (or, rarely,
// MustParseAgain). After an error the events delivered may stop before or after the
// place of the error: for a caller that drops them then (the format command). The
// second part's events wait until the first part reaches them, in batches that hold
// at most maxHeld bytes (by default CXmlSplitRunner::SecondPartEventBound()).
struct XmlPipeSplit {
    static constexpr uint64_t kThreshold = uint64_t(16) << 20;
    uint64_t minSize = UINT64_MAX;
    std::optional<uint64_t> at;
    std::optional<uint64_t> maxHeld;
    // Tests: the first part starts only once the scan has ended, so that a split the
    // scan finds is always taken (otherwise a first part that reaches the place first
    // goes on alone, which only costs time).
    bool firstWaitsForScan = false;
};

// What the second part of a split parse holds (tests): the bytes of its batches, and
// whether its worker waits for the consumer to make room.
struct XmlPipeHeld {
    uint64_t bytes = 0;
    bool waiting = false;
    bool done = false; // the second part has ended (or there is none)
};

class CXmlEventPipe {
public:
    using Clock = std::chrono::steady_clock;

    // Regular files smaller than this are parsed on the calling thread, at the first
    // Pump: starting a thread would cost more than the overlap saves. (A named pipe or
    // a device goes to the worker whatever its size: it may wait for its writer.)
    static constexpr uint64_t kThreadThreshold = uint64_t(1) << 20;

    using Split = XmlPipeSplit;

    // Starts parsing the file at path (on the worker for files of threadThreshold
    // bytes or more, and for pipes and devices; with 0 the worker is always used, for
    // tests).
    explicit CXmlEventPipe(std::string path, uint64_t threadThreshold = kThreadThreshold, Split split = {});
    // Stops the worker, if it still runs, and joins it.
    ~CXmlEventPipe();
    CXmlEventPipe(const CXmlEventPipe&) = delete;
    CXmlEventPipe& operator=(const CXmlEventPipe&) = delete;

    // Replays events into handler on the calling thread, waiting for the worker as
    // needed, until the parse is over or the deadline has passed (checked every few
    // events). True when the parse is over and every event delivered: Result() then
    // holds its outcome. After an error no events follow. An exception of the handler,
    // or one the worker met, reaches the caller; pump no more after one.
    bool Pump(IXmlContentHandler& handler, Clock::time_point deadline);
    XmlParseResult& Result();
    // After a split parse whose second part failed where the whole file, parsed on,
    // did not (a guard only that part tripped): the events delivered are not the
    // file's, though Result() says Ok. The caller parses again without splitting.
    bool MustParseAgain() const;
    // Whether the events came from two parts (tests).
    bool UsedSecondPart() const;
    // What the second part holds now (tests).
    XmlPipeHeld SecondPartHeld() const;

    // The share of the file the parser has read so far, 0 to 1 (from the count its
    // reads publish; a file parsed on the calling thread shows 0 until it is done);
    // negative while it cannot be told (a pipe or a device, whose size is unknown).
    double Progress() const;
    // The bytes the parser has read so far.
    uint64_t BytesRead() const;
    // No more events: the worker's next event unwinds its parse, and it is joined.
    void Stop();

    // The same contract as CXmlParser::ParseFile, in one call: events are delivered on
    // the calling thread; an exception of the handler stops the parse (the worker is
    // stopped and joined first) and reaches the caller.
    static XmlParseResult ParseFile(const std::string& path, IXmlContentHandler& handler,
                                    uint64_t threadThreshold = kThreadThreshold, Split split = {});

private:
    struct CParseAndReplay;
    std::unique_ptr<CParseAndReplay> m_run;
};
