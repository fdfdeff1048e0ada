#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "support/EventLog.h"
#include "support/TestSupport.h"
#include "xml/XmlEventPipe.h"

namespace {

struct Parsed {
    XmlParseResult result;
    std::string log;
};

Parsed ByParser(const std::string& path)
{
    CEventLog log;
    Parsed p;
    p.result = CXmlParser::ParseFile(path, log);
    p.log = std::move(log.m_log);
    return p;
}

// Through the worker, pumped in the shortest slices there are (a deadline already
// past: each pump delivers a few events, or none while the worker is behind).
Parsed BySlices(const std::string& path, int* pumps = nullptr)
{
    CEventLog log;
    CXmlEventPipe pipe(path, 0);
    int n = 1;
    while (!pipe.Pump(log, CXmlEventPipe::Clock::now()))
        ++n;
    if (pumps)
        *pumps = n;
    return {pipe.Result(), std::move(log.m_log)};
}

// Through the worker thread, whatever the size.
Parsed ByPipe(const std::string& path)
{
    CEventLog log;
    Parsed p;
    p.result = CXmlEventPipe::ParseFile(path, log, 0);
    p.log = std::move(log.m_log);
    return p;
}

void ExpectSame(const Parsed& a, const Parsed& b)
{
    EXPECT_EQ(a.result.status, b.result.status);
    EXPECT_EQ(a.result.line, b.result.line);
    EXPECT_EQ(a.result.found, b.result.found);
    EXPECT_EQ(a.result.expected, b.result.expected);
    EXPECT_EQ(a.result.reason, b.result.reason);
    EXPECT_EQ(a.log.size(), b.log.size());
    EXPECT_TRUE(a.log == b.log); // not printed: the logs may be megabytes
}

// A document of n sibling elements with an attribute and some text each.
std::string Wide(size_t n)
{
    std::string xml = "<root>";
    for (size_t i = 0; i < n; ++i)
        xml += "<e i='" + std::to_string(i) + "'>t" + std::to_string(i) + "</e>";
    xml += "</root>";
    return xml;
}

struct PipeCase {
    const char* name;
    std::string_view xml;
};

class XmlEventPipeSame : public testing::TestWithParam<PipeCase> {};

TEST_P(XmlEventPipeSame, AsTheParser)
{
    CTempDir dir;
    const std::string path = dir.File("doc.xml");
    WriteFile(path, std::string(GetParam().xml));
    const Parsed direct = ByParser(path);
    const Parsed piped = ByPipe(path);
    ExpectSame(direct, piped);
    EXPECT_EQ(direct.log, piped.log);
    const Parsed sliced = BySlices(path);
    ExpectSame(direct, sliced);
    EXPECT_EQ(direct.log, sliced.log);
}

const PipeCase kPipeCases[] = {
    {"Empty", ""},
    {"OneElement", "<a/>"},
    {"Attributes", "<a x='1' y=\"2\" xmlns:p='urn:p' p:z=''/>"},
    {"NestedWithText", "<?xml version='1.0'?><a>x<b>y</b><![CDATA[<z>]]><!-- c -->w</a>"},
    {"Entities", "<!DOCTYPE a [<!ENTITY e '<b>i</b>t'>]><a v='&lt;&#65;'>&e;&amp;</a>"},
    {"Utf16", std::string_view("\xFF\xFE<\0a\0/\0>\0", 10)},
    {"MismatchedEndTag", "<a>\n<b>t</b>\n<c></b></a>"},
    {"Truncated", "<a><b x='1'>text"},
    {"UnknownEntity", "<a>x&nowhere;y</a>"},
    {"UnknownEncoding", "<?xml version='1.0' encoding='no-such'?><a/>"},
    {"TextOutsideRoot", "<a/>junk"},
};

INSTANTIATE_TEST_SUITE_P(All, XmlEventPipeSame, testing::ValuesIn(kPipeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XmlEventPipe, LargeValuesSpanBatches)
{
    CTempDir dir;
    const std::string path = dir.File("big.xml");
    const std::string text(size_t(3) << 20, 'x');
    const std::string value(size_t(2) << 20, 'v');
    WriteFile(path, "<a><t>" + text + "</t><b v='" + value + "'/><c>" + text + "</c></a>");
    const Parsed direct = ByParser(path);
    ASSERT_TRUE(direct.result) << direct.result.Description();
    ExpectSame(direct, ByPipe(path));
}

// Lengths and counts on either side of the records' one-byte form.
TEST(XmlEventPipe, LengthsAroundTheShortForm)
{
    CTempDir dir;
    const std::string path = dir.File("lengths.xml");
    std::string xml = "<r>";
    for (const size_t n : {size_t(254), size_t(255), size_t(256)}) {
        const std::string name(n, 'n');
        xml += "<" + name + " " + std::string(n, 'a') + "='" + std::string(n, 'v') + "'>" + std::string(n, 't') + "</" +
               name + ">";
    }
    for (const size_t count : {size_t(254), size_t(255), size_t(300)}) {
        xml += "<m";
        for (size_t i = 0; i < count; ++i)
            xml += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
        xml += "/>";
    }
    WriteFile(path, xml + "</r>");
    const Parsed direct = ByParser(path);
    ASSERT_TRUE(direct.result) << direct.result.Description();
    ExpectSame(direct, ByPipe(path));
    ExpectSame(direct, BySlices(path));
}

TEST(XmlEventPipe, ErrorAfterManyBatchesKeepsThePrefix)
{
    CTempDir dir;
    const std::string path = dir.File("bad.xml");
    std::string xml = Wide(30'000);
    xml.insert(xml.size() - 7, "\n<x></y>");
    WriteFile(path, xml);
    const Parsed direct = ByParser(path);
    ASSERT_EQ(direct.result.status, XmlStatus::SyntaxError);
    ASSERT_EQ(direct.result.line, 2);
    ExpectSame(direct, ByPipe(path));
}

size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// Comments, processing instructions, CDATA and the document type declaration cross the
// pipe as they came, for a file of many batches, before, inside and after the root.
TEST(XmlEventPipe, MarkupArrives)
{
    CTempDir dir;
    const std::string path = dir.File("markup.xml");
    // Lengths past a byte's too (the record's long form).
    const std::string entity = "<!ENTITY e '" + std::string(300, 'x') + "'>";
    const std::string head = "<!-- head " + std::string(300, 'h') + " -->";
    const std::string pi = "<?long " + std::string(300, 'd') + "?>";
    std::string xml = "<?xml version='1.0'?><!DOCTYPE root [" + entity + "]>" + head + pi + "<root>";
    for (int i = 0; i < 30'000; ++i)
        xml += "<e><!-- c --><?p d?><![CDATA[t]]></e>";
    WriteFile(path, xml + "</root><!-- tail --><?q?>");
    const Parsed piped = ByPipe(path);
    ASSERT_TRUE(piped.result) << piped.result.Description();
    EXPECT_EQ(
        piped.log.find("<!DOCTYPE root [" + entity + "]>" + head + "<?long|" + std::string(300, 'd') + "?><root>"), 0u);
    EXPECT_EQ(Occurrences(piped.log, "<e><!-- c --><?p|d?>[[t]</>"), 30'000u);
    EXPECT_EQ(piped.log.substr(piped.log.size() - 22), "</><!-- tail --><?q|?>");
    ExpectSame(ByParser(path), piped);
}

TEST(XmlEventPipe, MissingFileAndDirectory)
{
    CTempDir dir;
    for (const std::string& path : {dir.File("missing.xml"), dir.Path()}) {
        const Parsed direct = ByParser(path);
        const Parsed piped = ByPipe(path);
        EXPECT_EQ(piped.result.status, XmlStatus::FileError) << path;
        EXPECT_EQ(piped.log, "");
        ExpectSame(direct, piped);
    }
}

TEST(XmlEventPipe, ManyElements)
{
    CTempDir dir;
    const std::string path = dir.File("wide.xml");
    WriteFile(path, Wide(200'000));
    CEventLog log;
    const XmlParseResult result = CXmlEventPipe::ParseFile(path, log, 0);
    ASSERT_TRUE(result) << result.Description();
    EXPECT_EQ(log.m_events, 1 + 3 * 200'000 + 1);
    ExpectSame(ByParser(path), {result, log.m_log});
}

// A handler that throws stops the worker; the exception reaches the caller with the
// events before it delivered, and no more. Early (the worker is still parsing, or
// waiting for a free batch) and on the very last event.
TEST(XmlEventPipe, HandlerExceptionStopsTheWorker)
{
    CTempDir dir;
    const std::string path = dir.File("wide.xml");
    WriteFile(path, Wide(100'000));
    const size_t total = 1 + 3 * 100'000 + 1;
    for (size_t at : {size_t(1), size_t(10), total}) {
        CEventLog direct;
        direct.m_throwAt = at;
        EXPECT_THROW(CXmlParser::ParseFile(path, direct), std::bad_alloc);
        CEventLog piped;
        piped.m_throwAt = at;
        EXPECT_THROW(CXmlEventPipe::ParseFile(path, piped, 0), std::bad_alloc) << at;
        EXPECT_EQ(piped.m_events, at);
        EXPECT_TRUE(piped.m_log == direct.m_log) << at;
    }
}

// Pumped in slices, a large document comes in many of them, each ending at its
// deadline, with the same events and the same error as one parse.
TEST(XmlEventPipe, SlicesDeliverTheSameEvents)
{
    CTempDir dir;
    const std::string path = dir.File("bad.xml");
    std::string xml = Wide(50'000);
    xml.insert(xml.size() - 7, "\n<x></y>");
    WriteFile(path, xml);
    int pumps = 0;
    const Parsed sliced = BySlices(path, &pumps);
    EXPECT_GT(pumps, 100);
    ExpectSame(ByParser(path), sliced);
}

// The share of the file read grows from 0 to 1, never back, on any system: it is
// the parser's own count.
TEST(XmlEventPipe, ProgressGrowsToOne)
{
    CTempDir dir;
    const std::string path = dir.File("wide.xml");
    WriteFile(path, Wide(300'000));
    CEventLog log;
    CXmlEventPipe pipe(path, 0);
    double last = 0;
    bool between = false;
    while (!pipe.Pump(log, CXmlEventPipe::Clock::now())) {
        const double p = pipe.Progress();
        EXPECT_GE(p, last);
        EXPECT_LE(p, 1.0);
        between = between || (p > 0 && p < 1);
        last = p;
    }
    EXPECT_EQ(pipe.Progress(), 1.0);
    EXPECT_TRUE(between);
}

// Stopping part way, or destroying the pipe unpumped, ends the worker: no more
// events, nothing left running (a sanitizer build reports any leak or race).
TEST(XmlEventPipe, StopPartWayEndsTheWorker)
{
    CTempDir dir;
    const std::string path = dir.File("wide.xml");
    WriteFile(path, Wide(200'000));
    {
        CEventLog log;
        CXmlEventPipe pipe(path, 0);
        while (log.m_events < 1000)
            ASSERT_FALSE(pipe.Pump(log, CXmlEventPipe::Clock::now() + std::chrono::milliseconds(1)));
        pipe.Stop();
        const size_t seen = log.m_events;
        EXPECT_TRUE(pipe.Pump(log, CXmlEventPipe::Clock::time_point::max()));
        EXPECT_EQ(log.m_events, seen);
    }
    {
        CXmlEventPipe unpumped(path, 0);
    }
}

// A named pipe is read on the worker, whatever its size: neither opening it nor
// waiting for its writer holds up the caller, a pipe that nobody writes can be
// stopped, and its share read is unknown (negative) while the bytes read count.
TEST(XmlEventPipe, APipeNobodyWritesNeverBlocksTheCaller)
{
    CTempDir dir;
    const std::string path = dir.File("fifo.xml");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    for (const bool pumped : {false, true}) {
        SCOPED_TRACE(pumped);
        CEventLog log;
        CXmlEventPipe pipe(path);
        if (pumped) {
            EXPECT_FALSE(pipe.Pump(log, CXmlEventPipe::Clock::now()));
        }
        EXPECT_LT(pipe.Progress(), 0.0);
        EXPECT_EQ(pipe.BytesRead(), 0u);
        pipe.Stop();
        EXPECT_TRUE(pipe.Pump(log, CXmlEventPipe::Clock::time_point::max()));
        EXPECT_EQ(log.m_events, 0u);
    }
}

// What a writer sends through the pipe, in pieces, parses as the same file would.
TEST(XmlEventPipe, APipeIsParsedAsItsWriterWrites)
{
    CTempDir dir;
    const std::string path = dir.File("fifo.xml");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const std::string xml = Wide(20'000);
    std::signal(SIGPIPE, SIG_IGN); // a reader that stops early fails the write, not the test
    std::thread writer([&] {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC); // waits for the reader
        for (size_t at = 0; fd >= 0 && at < xml.size(); at += 4096)
            if (::write(fd, xml.data() + at, std::min<size_t>(4096, xml.size() - at)) < 0)
                break;
        if (fd >= 0)
            ::close(fd);
    });
    CEventLog log;
    CXmlEventPipe pipe(path);
    while (!pipe.Pump(log, CXmlEventPipe::Clock::now() + std::chrono::milliseconds(5)))
        EXPECT_LT(pipe.Progress(), 0.0);
    writer.join();
    EXPECT_EQ(pipe.Progress(), 1.0);
    EXPECT_EQ(pipe.BytesRead(), xml.size());
    const std::string file = dir.File("doc.xml");
    WriteFile(file, xml);
    ExpectSame(ByParser(file), {pipe.Result(), log.m_log});
}

TEST(XmlEventPipe, SmallFilesAreParsedOnTheCaller)
{
    CTempDir dir;
    const std::string path = dir.File("small.xml");
    WriteFile(path, "<a x='1'>t<b/></a>");
    CEventLog log;
    ASSERT_TRUE(CXmlEventPipe::ParseFile(path, log));
    EXPECT_EQ(log.m_log, "<a x=1>'t'<b></></>");
    CEventLog missing;
    EXPECT_EQ(CXmlEventPipe::ParseFile(dir.File("none.xml"), missing).status, XmlStatus::FileError);
}

} // namespace
