#pragma once
// Parses a file in several parts at once, each on a thread of its own into a builder
// of its own, for a load that builds every part as it parses. One scan finds where
// parts can begin (FindXmlSplitPoints: a start tag inside the document element at
// each share of the file); the first part parses from the start, every other one as
// the second part of XmlSplitParse.h does, from its split. Each part watches the next
// split: at its tag it waits until the parts before it are settled. The chain of
// parts that stand for the file is settled from the start, as the format command
// settles its two: the part that stands for the file so far hands over at a split
// when it stands where the next part began (XmlSplitStartsHere, and the builder
// agrees) and that part has reached its own next split (or its end) without error,
// within the guards' room for the whole file (XmlSplitPassesGuards, with everything
// before it counted); otherwise that part is dropped and the one before parses on
// past the split. So the result is the whole file's: an error the first part meets
// is the file's; an error a later part meets, or a guard that the whole file would
// have tripped only past a hand-over, makes the caller parse again (MustParseAgain).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "xml/XmlParser.h"
#include "xml/XmlSplitParse.h"

// One part's builder, made by the caller (IXmlPartMaker) on the part's thread.
class IXmlPart {
public:
    virtual ~IXmlPart() = default;
    // Where the part's events go. A part after the first sees the prolog's and the bare
    // start tags of the elements open at its split (XmlSplitPoint::open) first.
    virtual IXmlContentHandler& Handler() = 0;
    // At a split, on the part's thread: whether the part after it may take over here
    // as far as the builder knows (what the events so far leave open is what a part
    // that begins here assumes).
    virtual bool MayHandOver() = 0;
    // The next part takes over at a start tag: the events end as before one.
    virtual void EndBeforeStartTag() = 0;
    // The part is of no use: what it built goes (on its thread, or on the caller's
    // once the runner is done).
    virtual void Discard() = 0;
    // The last call on the part's thread.
    virtual void ThreadEnds() = 0;
};

class IXmlPartMaker {
public:
    virtual ~IXmlPartMaker() = default;
    // On the part's thread, before its parse: part index's builder (point: where it
    // begins; null for the first). The maker owns it.
    virtual IXmlPart& MakePart(size_t index, const XmlSplitPoint* point) = 0;
};

struct XmlPartsOptions {
    static constexpr size_t kBlockSize = size_t(256) << 10;
    size_t parts = 2;
    // Where the parts after the first begin: at the first start tag at or after each
    // offset (ascending); by default the file in equal shares.
    std::vector<uint64_t> at;
    // The blocks the parts after the first read (the first reads as a whole file's parse).
    size_t blockSize = kBlockSize;
    // Tests: the parts start once the scan has ended, so that every split the scan
    // finds is known before a part reaches it (otherwise a part that is there first
    // parses on past it, which only costs time).
    bool waitForScan = false;
};

class CXmlPartsRunner {
public:
    using Clock = std::chrono::steady_clock;

    // fd: the file, a regular one open for reading, owned from here on; size: its size.
    CXmlPartsRunner(int fd, uint64_t size, XmlPartsOptions options, IXmlPartMaker& maker);
    // Stops what still runs and joins every thread.
    ~CXmlPartsRunner();
    CXmlPartsRunner(const CXmlPartsRunner&) = delete;
    CXmlPartsRunner& operator=(const CXmlPartsRunner&) = delete;

    // Starts the threads; std::system_error when they cannot all be had (none runs then).
    void Start();
    // Waits until every thread has ended (true) or the deadline has passed (false).
    bool WaitDone(Clock::time_point deadline);
    bool Done();
    // No more events: every part is dropped (its builder discarded on its thread);
    // WaitDone tells when that is over.
    void Stop();

    // The file's bytes the parts have read so far (at most its size).
    uint64_t BytesRead() const;

    // Once done: the whole file's result (an exception of the part that stood for the
    // file there is rethrown by Rethrow), whether the caller must parse again, and,
    // when the file parsed, the parts whose events make it up, in order, with the
    // split each begins at (null for the first): the caller's to use and discard.
    const XmlParseResult& Result() const { return m_result; }
    void Rethrow() const;
    bool MustParseAgain() const { return m_parseAgain; }
    struct KeptPart {
        size_t index;
        IXmlPart* part;
        const XmlSplitPoint* point;
    };
    std::vector<KeptPart> KeptParts() const;

private:
    class CWatch;
    struct Part;
    enum class Fate { Open, Kept, Dropped };

    void Scan();
    void JoinAll();
    void RunPart(size_t k);
    bool Pause(size_t k, const XmlSplitFacts& facts);
    void Resolve();
    void Drop(size_t k);
    void Settle(bool parsed);
    bool Takes(size_t k, const XmlSplitFacts& before);
    XmlSplitFacts CountsAt(const XmlSplitFacts& facts) const;

    const int m_fd;
    const uint64_t m_size;
    const XmlPartsOptions m_options;
    IXmlPartMaker& m_maker;
    std::vector<std::unique_ptr<Part>> m_parts;
    std::vector<XmlSplitPoint> m_points;           // m_points[k]: where part k begins (k >= 1), once found
    std::unique_ptr<std::atomic<uint64_t>[]> m_at; // their offsets, UINT64_MAX until found
    std::thread m_scanner;
    std::atomic<bool> m_stopScan{false};

    std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_found = 0; // points found (parts 1..m_found have theirs)
    bool m_scanDone = false;
    bool m_stopping = false;
    size_t m_threadsLeft = 0;
    // The settling: the part that stands for the file so far, the next split to decide,
    // the counts of everything before that part.
    size_t m_truth = 0;
    size_t m_next = 1;
    std::vector<XmlSplitFacts> m_before; // for each kept part, everything before it
    std::vector<size_t> m_chain{0};
    bool m_settled = false;
    XmlParseResult m_result;
    std::exception_ptr m_exception;
    bool m_parseAgain = false;
};
