#pragma once
// Parses a file on a worker thread while the calling thread consumes the events, so
// parsing and building the document overlap. The worker records the parser's events
// into large flat batches; a bounded queue hands them to the calling thread, which
// replays them into the handler. For the caller nothing changes: the same events in
// the same order, the same results, and the call returns when the load is done.

#include <cstdint>
#include <string>

#include "platform/XmlParser.h"

class CXmlEventPipe {
public:
    // Files smaller than this are parsed on the calling thread: starting a thread
    // would cost more than the overlap saves.
    static constexpr uint64_t kThreadThreshold = uint64_t(1) << 20;

    // The same contract as CXmlParser::ParseFile: events are delivered on the calling
    // thread; after an error none follow; an exception of the handler stops the parse
    // (the worker is stopped and joined first) and reaches the caller. With
    // threadThreshold 0 the worker is always used (tests).
    static XmlParseResult ParseFile(const std::string& path, IXmlContentHandler& handler,
                                    uint64_t threadThreshold = kThreadThreshold);
};
