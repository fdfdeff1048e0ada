#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/EventLog.h"
#include "support/SplitDocuments.h"
#include "support/TestSupport.h"
#include "xml/XmlEventPipe.h"
#include "xml/XmlSplitParse.h"

namespace {

struct Parsed {
    XmlParseResult result;
    std::string log;
    bool split = false;
    bool again = false;
};

Parsed Whole(const std::string& path)
{
    CEventLog log(CEventLog::Text::Joined);
    Parsed p;
    p.result = CXmlParser::ParseFile(path, log);
    p.log = std::move(log.m_log);
    return p;
}

// Any file in two parts, the second from the first start tag at or after `at` (by
// default the middle). waitForScan: the split the scan finds is taken whatever the
// threads' speeds (otherwise the first part may pass the place before the scan ends).
XmlPipeSplit SplitAlways(std::optional<uint64_t> at = std::nullopt, bool waitForScan = false)
{
    XmlPipeSplit split;
    split.minSize = 0;
    split.at = at;
    split.firstWaitsForScan = waitForScan;
    return split;
}

Parsed InTwoParts(const std::string& path, uint64_t at, bool waitForScan = true)
{
    CEventLog log(CEventLog::Text::Joined);
    CXmlEventPipe pipe(path, 0, SplitAlways(at, waitForScan));
    pipe.Pump(log, CXmlEventPipe::Clock::time_point::max());
    return {pipe.Result(), std::move(log.m_log), pipe.UsedSecondPart(), pipe.MustParseAgain()};
}

::testing::AssertionResult Same(const Parsed& a, const Parsed& b)
{
    const XmlParseResult& x = a.result;
    const XmlParseResult& y = b.result;
    if (x.status != y.status || x.line != y.line || x.found != y.found || x.expected != y.expected)
        return ::testing::AssertionFailure() << x.Description() << " against " << y.Description();
    // After an error the two parts may have delivered more or fewer events than the
    // whole parse (the caller drops them): the same up to where the shorter ends.
    const bool failed = x.status != XmlStatus::Ok;
    const size_t n = failed ? std::min(a.log.size(), b.log.size()) : std::max(a.log.size(), b.log.size());
    if (a.log.compare(0, n, b.log, 0, n) != 0 || (!failed && a.log.size() != b.log.size())) {
        const auto [pa, pb] = std::mismatch(a.log.begin(), a.log.end(), b.log.begin(), b.log.end());
        const size_t at = static_cast<size_t>(pa - a.log.begin());
        return ::testing::AssertionFailure()
               << "events differ from byte " << at << " of " << a.log.size() << " and " << b.log.size() << ": "
               << a.log.substr(at, 60) << " against " << b.log.substr(at, 60);
    }
    return ::testing::AssertionSuccess();
}

// The scan in blocks of blockSize bytes, which must not change its result.
std::optional<XmlSplitPoint> Scan(const std::string& xml, uint64_t from, size_t blockSize = size_t(1) << 20)
{
    CTempDir dir;
    const std::string path = dir.File("doc.xml");
    WriteFile(path, xml);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    std::optional<XmlSplitPoint> point = FindXmlSplitPoint(fd, from, nullptr, blockSize);
    ::close(fd);
    for (const size_t small : {size_t(1), size_t(2), size_t(3), size_t(7)}) {
        const int again = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const std::optional<XmlSplitPoint> byPieces = FindXmlSplitPoint(again, from, nullptr, small);
        ::close(again);
        EXPECT_EQ(byPieces.has_value(), point.has_value()) << "blocks of " << small;
        if (byPieces && point) {
            EXPECT_EQ(byPieces->at, point->at) << "blocks of " << small;
            EXPECT_EQ(byPieces->tagEnd, point->tagEnd) << "blocks of " << small;
            EXPECT_EQ(byPieces->rootStart, point->rootStart) << "blocks of " << small;
            EXPECT_EQ(byPieces->open, point->open) << "blocks of " << small;
        }
    }
    return point;
}

// A document type whose entity m expands to 10,000 bytes of text, and the start of
// the document element.
std::string TenKilobyteEntity()
{
    return "<!DOCTYPE r [<!ENTITY k '" + std::string(1000, 'k') + "'><!ENTITY m '&k;&k;&k;&k;&k;&k;&k;&k;&k;&k;'>]><r>";
}

} // namespace

// The scan skips whatever can hide a '<' or a '>' and finds the open elements.
TEST(XmlSplitScan, FindsTheTagAndTheOpenElements)
{
    const std::string prolog = "<?xml version='1.0'?>\n<!DOCTYPE r [\n"
                               "  <!ENTITY e '<b>]>'>\n  <!-- ]> -->\n  <?pi ]> ?>\n  <!ATTLIST r a CDATA \"]>\">\n]>\n"
                               "<!-- <x> -->\n";
    const struct {
        const char* name;
        std::string xml;
        std::string before; // the split is at the first start tag after this text
        std::vector<std::string> open;
    } cases[] = {
        {"prolog", prolog + "<r a='>'><s><t/>", "<s>", {"r", "s"}},
        {"after markup that hides tags",
         "<r><a v=\"<no>\" w='x/>'><!-- <c> --><![CDATA[ <d> ]]><?p <e>?></a>",
         "?></a>",
         {"r"}},
        {"empty element at the split", "<r:x  >text<q:a/>", "text", {"r:x"}},
        {"end tags with blanks", "<r><a><b></b ></a\n>", "</a\n>", {"r"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string xml = c.xml + "<split/><tail/></r>";
        const size_t from = xml.find(c.before) + c.before.size();
        const std::optional<XmlSplitPoint> point = Scan(xml, from);
        ASSERT_TRUE(point);
        const size_t at = xml.find('<', from);
        EXPECT_EQ(point->at, at);
        EXPECT_EQ(point->tagEnd, xml.find('>', at) + 1);
        EXPECT_EQ(point->open, c.open);
        EXPECT_EQ(xml.substr(point->rootStart, 2), "<" + c.open.front().substr(0, 1));
    }
    // Nothing to split: the document element has ended, the file ends, or the text is
    // not markup the scan knows.
    EXPECT_FALSE(Scan("<r><a/></r>", 5));
    EXPECT_FALSE(Scan("<r><a>", 4));
    EXPECT_FALSE(Scan("<r></s><a/></r>", 3));
    EXPECT_FALSE(Scan(std::string("\xFF\xFE<\0r\0>\0<\0a\0/\0>\0", 16), 4));
}

// Split at every offset, a document gives the same events and the same result as
// parsed whole, errors included (in either part, or across the split), and most
// splits inside the document element are taken.
TEST(XmlSplitParse, EverySplitGivesTheWholeParse)
{
    CTempDir dir;
    const std::string path = dir.File("doc.xml");
    for (const SplitDocument& c : SplitDocuments()) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.xml);
        const Parsed whole = Whole(path);
        size_t taken = 0;
        const size_t rootEnd = c.xml.rfind("</r>");
        const size_t inside = rootEnd == std::string::npos ? 0 : rootEnd - c.xml.find("<r");
        for (size_t at = 0; at <= c.xml.size(); ++at) {
            SCOPED_TRACE(at);
            // Every other offset lets the threads race, as they do outside the tests.
            const bool wait = at % 2 == 0;
            const Parsed parts = InTwoParts(path, at, wait);
            ASSERT_TRUE(Same(parts, whole));
            EXPECT_FALSE(parts.again);
            if (wait)
                taken += parts.split;
        }
        if (c.splits) { // more than half of the offsets inside the root split
            EXPECT_GT(taken, inside / 4);
        }
    }
}

// A second part that trips the amplification guard on its own, in a file that passes
// it whole (its first half is plain text the guard counts as read): the first part
// parses on and asks for a parse without splitting.
TEST(XmlSplitParse, ASecondPartThatFailsAloneAsksForAnotherParse)
{
    std::string xml = TenKilobyteEntity() + "<a>" + std::string(size_t(1) << 20, 'p') + "</a><b>";
    const size_t at = xml.size() - 3;
    for (int i = 0; i < 1000; ++i)
        xml += "&m;";
    xml += "</b></r>";
    CTempDir dir;
    const std::string path = dir.File("doc.xml");
    WriteFile(path, xml);
    const Parsed whole = Whole(path);
    ASSERT_EQ(whole.result.status, XmlStatus::Ok);
    const Parsed parts = InTwoParts(path, at);
    EXPECT_FALSE(parts.split);
    EXPECT_TRUE(parts.again);
    EXPECT_EQ(parts.result.status, XmlStatus::Ok);
}

// A handler's exception, in the first part's events or the second's, stops both
// workers and reaches the caller.
TEST(XmlSplitParse, HandlerExceptionStopsBothParts)
{
    std::string xml = "<r>";
    for (int i = 0; i < 20000; ++i)
        xml += "<e i='" + std::to_string(i) + "'>t</e>";
    xml += "</r>";
    CTempDir dir;
    const std::string path = dir.File("doc.xml");
    WriteFile(path, xml);
    for (const size_t at : {size_t(10), size_t(30000), size_t(59990)}) {
        CEventLog log;
        log.m_throwAt = at;
        CXmlEventPipe pipe(path, 0, SplitAlways());
        EXPECT_THROW(pipe.Pump(log, CXmlEventPipe::Clock::time_point::max()), std::bad_alloc);
        pipe.Stop();
    }
    // Stopped part-way by the caller: what was delivered is the start of the file's
    // events, and nothing follows the stop.
    const std::string whole = Whole(path).log;
    for (int pumps = 0; pumps < 3; ++pumps) {
        SCOPED_TRACE(pumps);
        CEventLog log(CEventLog::Text::Joined);
        CXmlEventPipe pipe(path, 0, SplitAlways());
        for (int i = 0; i < pumps; ++i)
            pipe.Pump(log, CXmlEventPipe::Clock::now());
        pipe.Stop();
        const size_t seen = log.m_events;
        EXPECT_TRUE(pipe.Pump(log, CXmlEventPipe::Clock::time_point::max()));
        EXPECT_EQ(log.m_events, seen);
        EXPECT_LT(log.m_log.size(), whole.size());
        EXPECT_EQ(whole.compare(0, log.m_log.size(), log.m_log), 0);
    }
}

// The first part's checks at the split, one fact off at a time.
TEST(XmlSplitParse, TheFirstPartChecksWhereItStands)
{
    XmlSplitPoint point;
    point.at = 100;
    point.tagEnd = 110;
    point.open = {"r", "s"};
    const auto facts = [](uint64_t position, bool undecoded, std::vector<std::string_view> open) {
        XmlSplitFacts f;
        f.position = position;
        f.undecoded = undecoded;
        f.open = std::move(open);
        return f;
    };
    EXPECT_TRUE(XmlSplitStartsHere(point, facts(101, true, {"r", "s"})));
    EXPECT_TRUE(XmlSplitStartsHere(point, facts(109, true, {"r", "s"})));
    EXPECT_FALSE(XmlSplitStartsHere(point, facts(100, true, {"r", "s"})));
    EXPECT_FALSE(XmlSplitStartsHere(point, facts(110, true, {"r", "s"})));
    EXPECT_FALSE(XmlSplitStartsHere(point, facts(105, false, {"r", "s"})));
    EXPECT_FALSE(XmlSplitStartsHere(point, facts(105, true, {"r"})));
    EXPECT_FALSE(XmlSplitStartsHere(point, facts(105, true, {"r", "s", "t"})));
    EXPECT_FALSE(XmlSplitStartsHere(point, facts(105, true, {"r", "x"})));

    XmlSplitFacts first;
    first.textDelivered = 50;
    first.entityText = 20;
    first.entityReferences = 40;
    XmlSecondPartFacts second;
    second.textRoom = 50;
    second.entityRoom = 20;
    second.entityReferences = 59;
    EXPECT_TRUE(XmlSplitPassesGuards(point, first, second));
    second.textRoom = 49;
    EXPECT_FALSE(XmlSplitPassesGuards(point, first, second));
    second.textRoom = 50;
    second.entityRoom = 19;
    EXPECT_FALSE(XmlSplitPassesGuards(point, first, second));
    second.entityRoom = 20;
    second.entityReferences = 60;
    EXPECT_FALSE(XmlSplitPassesGuards(point, first, second));
}

// Entity text that stays under the guard's floor in each part but passes it in the
// whole file: the second part passes alone, its room does not hold the first part's
// count, and the whole file's error is the result.
TEST(XmlSplitParse, TheGuardCountsTheWholeFile)
{
    std::string xml = TenKilobyteEntity() + "<a>";
    for (int i = 0; i < 700; ++i)
        xml += "&m;";
    xml += "</a><b>";
    const size_t at = xml.size() - 3;
    for (int i = 0; i < 200; ++i)
        xml += "&m;";
    xml += "</b></r>";
    CTempDir dir;
    const std::string path = dir.File("doc.xml");
    WriteFile(path, xml);
    const Parsed whole = Whole(path);
    ASSERT_EQ(whole.result.status, XmlStatus::AmplificationError);
    const Parsed parts = InTwoParts(path, at);
    EXPECT_FALSE(parts.split);
    EXPECT_FALSE(parts.again);
    EXPECT_TRUE(Same(parts, whole));
}

// The second part's events are bounded in bytes, however large each one is: events
// larger than a batch make batches of their own size, and those count in full; an
// event larger than the bound passes alone. Held at its bound (nobody replays), then
// replayed, the file gives the whole parse.
TEST(XmlSplitParse, TheSecondPartHoldsAtMostItsBoundInBytes)
{
    // (A first part of a few blocks: the second part reads in blocks of at most half of it.)
    std::string xml = "<r><a>" + std::string(size_t(3) << 20, 'f') + "</a><b>";
    const size_t at = xml.size() - 3;
    const size_t valueSize = 1'200'000;
    for (int i = 0; i < 10; ++i)
        xml += "<e i='" + std::to_string(i) + "' v='" + std::string(valueSize, char('a' + i)) + "'/>";
    xml += "</b></r>";
    CTempDir dir;
    const std::string path = dir.File("doc.xml");
    WriteFile(path, xml);
    const Parsed whole = Whole(path);
    ASSERT_TRUE(whole.result) << whole.result.Description();

    for (const uint64_t bound : {uint64_t(2) << 20, uint64_t(1) << 20}) {
        SCOPED_TRACE(bound);
        XmlPipeSplit split = SplitAlways(at);
        split.maxHeld = bound;
        CEventLog log(CEventLog::Text::Joined);
        CXmlEventPipe pipe(path, 0, split);
        XmlPipeHeld held = pipe.SecondPartHeld();
        while (!held.waiting && !held.done) { // it fills its batches, then waits for room
            std::this_thread::yield();
            held = pipe.SecondPartHeld();
        }
        EXPECT_TRUE(held.waiting);
        EXPECT_GT(held.bytes, 0u);
        EXPECT_LE(held.bytes, std::max<uint64_t>(bound, valueSize + 64));
        ASSERT_TRUE(pipe.Pump(log, CXmlEventPipe::Clock::time_point::max()));
        EXPECT_TRUE(pipe.UsedSecondPart());
        EXPECT_TRUE(Same({pipe.Result(), log.m_log, true, false}, whole));
    }
}

// One reading for several places gives, for each, the point a scan from there (and
// past the point before) finds, whatever the blocks it reads.
TEST(XmlSplitScan, SeveralPlacesInOneReading)
{
    const std::string xml = SplitDocuments()[0].xml;
    CTempDir dir;
    const std::string path = dir.File("doc.xml");
    WriteFile(path, xml);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::vector<uint64_t> targets{0, 150, 151, 240, 300, 305, 2000};
    for (const size_t block : {size_t(1), size_t(5), size_t(1) << 20}) {
        SCOPED_TRACE(block);
        std::vector<XmlSplitPoint> found;
        const size_t n = FindXmlSplitPoints(
            fd, targets,
            [&](XmlSplitPoint& point) {
                found.push_back(point);
                return true;
            },
            nullptr, block);
        ASSERT_EQ(n, found.size());
        uint64_t after = 0;
        for (size_t i = 0; i < targets.size(); ++i) {
            const std::optional<XmlSplitPoint> alone = FindXmlSplitPoint(fd, std::max(targets[i], after));
            ASSERT_EQ(i < found.size(), alone.has_value()) << i;
            if (!alone)
                break;
            EXPECT_EQ(found[i].at, alone->at) << i;
            EXPECT_EQ(found[i].tagEnd, alone->tagEnd) << i;
            EXPECT_EQ(found[i].open, alone->open) << i;
            after = alone->tagEnd;
        }
    }
    ::close(fd);
}
