#pragma once
// A load of a large file in parts at once (CXmlPartsRunner): each part is parsed and
// built on a thread of its own, by the same loader as a whole load, into a store of
// its own with a record pool of its own (its names interned once for all parts).
// When the parse is over, the parts the file is made of are numbered as the tree
// will number them (on threads again), then appended to the tree in turn: their
// slots' pages, label pages, names and pool chunks move over, nothing is copied, and
// the children of the elements open where a part begins join those elements. The
// tree is thus the one the whole file's load builds, item for item in the same order.
// Only the thread that steps the load touches the tree.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "model/DroppedMarkupText.h"
#include "store/TreeStore.h"
#include "xml/XmlPartsRunner.h"

class CXMLPartLoad : public IXmlPartMaker {
public:
    using Clock = std::chrono::steady_clock;

    // Files at least this large are worth loading in parts, each part at least kMinPart.
    static constexpr uint64_t kThreshold = uint64_t(16) << 20;
    static constexpr uint64_t kMinPart = uint64_t(8) << 20;
    static constexpr size_t kMaxParts = 4;
    // The parts for a regular file of this size on the processors this process may
    // run on: 1 (a whole load) for a small file or a single processor.
    static size_t PartsFor(uint64_t size);
    // The processors this process may run on.
    static size_t UsableProcessors();

    // Starts parsing the regular file at path (of size bytes) in parts. Throws
    // std::system_error when the threads cannot be had, and nothing runs then.
    CXMLPartLoad(const std::string& path, uint64_t size, XmlPartsOptions options);
    // Stops what still runs; what was built and not appended goes.
    ~CXMLPartLoad() override;
    CXMLPartLoad(const CXMLPartLoad&) = delete;
    CXMLPartLoad& operator=(const CXMLPartLoad&) = delete;

    // Goes on until the deadline: the parse, then numbering the parts, then appending
    // them to tree (which is empty and inside an update). True when that is all over:
    // Result() then tells how the file parsed (with MustParseAgain, Rethrow), and
    // when it parsed the tree holds it.
    bool Step(CTreeStore& tree, Clock::time_point deadline);
    const XmlParseResult& Result() const { return m_runner->Result(); }
    // An exception of the part that stood for the file there.
    void Rethrow() const { m_runner->Rethrow(); }
    // The file is to be loaded whole after all (a guard the parts cannot decide).
    bool MustParseAgain() const { return m_runner->MustParseAgain() || m_failedToJoin; }
    // What the parts of the file dropped, once the tree holds it.
    DroppedMarkup Dropped() const;
    // No more events: the parts stop and their builders go, on their threads; Step
    // goes on until that is over.
    void BeginStop();

    double Progress() const;
    uint64_t BytesRead() const { return m_runner->BytesRead(); }
    // How many parts make up the loaded tree (tests, benchmarks).
    size_t PartsUsed() const { return m_partsUsed; }

private:
    class CPart;
    IXmlPart& MakePart(size_t index, const XmlSplitPoint* point) override;
    bool Prepare(CTreeStore& tree);
    bool Append(CTreeStore& tree, Clock::time_point deadline);

    uint64_t m_size;
    CSharedNames m_names;
    std::vector<std::unique_ptr<CPart>> m_parts; // by index, made on the parts' threads
    std::unique_ptr<CXmlPartsRunner> m_runner;
    bool m_parsed = false;
    bool m_over = false;
    bool m_failedToJoin = false;
    // The parts of the file in order once parsed, where each goes, and the slots their
    // stand-ins stand for.
    std::vector<CPart*> m_kept;
    std::vector<CTreeStore::PartPlace> m_places;
    std::vector<std::vector<uint32_t>> m_open;
    std::vector<std::thread> m_numbering; // threads numbering the parts
    std::vector<char> m_numbered;         // each one's outcome (1: done)
    std::atomic<size_t> m_numberedCount{0};
    bool m_prepared = false;
    size_t m_appended = 0;
    size_t m_partsUsed = 0;
};
