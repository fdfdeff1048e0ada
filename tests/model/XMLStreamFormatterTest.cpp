// The format written while parsing, against the load and save it stands in for:
// the same bytes, the same messages, and the target left alone whenever the
// streamed text is not the whole answer.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "files/FileSink.h"
#include "model/FormatToFile.h"
#include "model/XMLEditorDoc.h"
#include "model/XMLStreamFormatter.h"
#include "services/Prompt.h"
#include "store/TreeStore.h"
#include "support/TestSupport.h"
#include "xml/XmlParser.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    bool ok = false;
    std::string bytes;
    std::vector<std::string> messages;
};

// What the editor does: load the file into a tree, then save the tree.
Outcome LoadThenSave(const std::string& path)
{
    CScriptedPrompt prompt;
    CPromptScope scope(prompt);
    CTreeStore tree;
    CXMLEditorDoc doc(tree);
    Outcome result;
    result.ok = doc.LoadXMLFile(path);
    result.messages = prompt.Texts();
    if (result.ok) {
        CStringSink sink;
        doc.SaveTree(sink);
        result.bytes = sink.m_bytes;
    }
    return result;
}

// The streamed format into out (quiet: no note on dropped markup).
Outcome Stream(const std::string& in, const std::string& out, std::optional<uint64_t> budget = std::nullopt,
               FormatToFileResult expected = FormatToFileResult::Written)
{
    CScriptedPrompt prompt;
    CPromptScope scope(prompt);
    Outcome result;
    const FormatToFileResult r = FormatToFile(in, out, true, budget);
    EXPECT_EQ(static_cast<int>(r), static_cast<int>(expected));
    result.ok = r == FormatToFileResult::Written;
    result.messages = prompt.Texts();
    if (result.ok)
        result.bytes = ReadFile(out);
    return result;
}

// The formatter alone on a buffer, through a small block so that its refill and
// long-piece paths run too.
std::string FormatBuffer(const std::string& xml)
{
    CStringSink sink;
    CBufferedSink out(sink, 4096);
    CXMLStreamFormatter formatter(out);
    EXPECT_TRUE(CXmlParser::ParseBuffer(xml, formatter, 7));
    out.Flush();
    return sink.m_bytes;
}

std::string Nested(int depth, const std::string& inner)
{
    std::string xml;
    for (int i = 0; i < depth; ++i)
        xml += "<d>";
    xml += inner;
    for (int i = 0; i < depth; ++i)
        xml += "</d>";
    return xml;
}

// Many elements of every kind, past the size at which the parse runs on a worker (by
// default), or of the given size.
std::string Large(size_t size = size_t(3) << 20)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<root>\n";
    for (int i = 0; xml.size() < size; ++i) {
        const std::string n = std::to_string(i);
        xml += "  <item id=\"" + n + "\" b=\"x&amp;y\" a=\"\">text " + n + " &lt;here&gt;</item>\n";
        xml += "  <mixed>one <b>" + n + "</b><!-- c --> two<![CDATA[ <3 ]]>\r\n</mixed>\n  <empty/>\n";
    }
    return xml + "</root>\n";
}

// Equal bytes; on a difference, where it starts (the texts can be megabytes).
::testing::AssertionResult SameBytes(const std::string& a, const std::string& b)
{
    if (a == b)
        return ::testing::AssertionSuccess();
    const auto [pa, pb] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    const size_t at = static_cast<size_t>(pa - a.begin());
    return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size() << ", first difference at "
                                         << at << ": \"" << a.substr(at, 40) << "\" against \"" << b.substr(at, 40)
                                         << "\"";
}

} // namespace

TEST(StreamFormatter, GivesTheBytesOfALoadAndASave)
{
    const std::string longText(10000, 'x');
    const struct {
        const char* name;
        std::string xml;
    } cases[] = {
        {"lone text", "<a>  kept\n  exactly  </a>"},
        {"mixed text", "<p>Hello <b>bold</b> and <i>it</i> tail</p>"},
        {"whitespace runs", "<a>\n  <b/>\n  <c> </c>\n\t\r\n</a>"},
        {"a text, then elements", "<a>  first  <b/></a>"},
        {"elements, then a text", "<a><b>x</b>  last  </a>"},
        {"CDATA", "<c><![CDATA[if (a < b && c > d) ]]></c>"},
        {"CDATA among elements", "<c><x/><![CDATA[ <y> ]]></c>"},
        {"comments and PIs splitting a text", "<c>one <![CDATA[<two>]]><!-- c --><?pi x?> three<d/>a<!--x-->b</c>"},
        {"a comment between whitespace", "<c> <!-- c --> </c>"},
        {"empty attributes, out of order", "<a z=\"1\" b=\"2\" e=\"\" B=\"4\"><b y=\"\" x=\"&#9;\"/></a>"},
        {"many attributes",
         "<a k9=\"9\" k1=\"1\" k8=\"8\" k2=\"2\" k7=\"7\" k3=\"3\" k6=\"6\" k4=\"4\" k5=\"5\" k10=\"\" "
         "k11=\"11\" k12=\"12\" k13=\"13\" k14=\"14\" k15=\"15\" k16=\"16\" k17=\"17\" p:k1=\"\" xmlns:p=\"u\"/>"},
        {"entities", "<!DOCTYPE a [<!ENTITY e \"v &amp; w\">]><a t=\"&e;&lt;&quot;&apos;\">&e; &#233; &gt;</a>"},
        {"CR in text and values", "<a v=\"a&#13;b&#10;c\tz\">one&#13;\ntwo<b>x&#13;</b>&#13;</a>"},
        {"long texts with escapes", "<a v=\"" + longText + "&amp;\">" + longText + "&lt;<b/>" + longText + "</a>"},
        {"deep nesting", Nested(1500, "x")},
        {"deep nesting, empty", Nested(1100, "")},
        {"empty root", "<root/>"},
        {"empty root with attributes", "<root a=\"1\"></root>"},
        {"a comment and a PI after the root", "<r>x</r><!-- after --><?pi after?>"},
        {"markup before the root", "<?xml version='1.0'?><!--l--><!DOCTYPE r [<!ENTITY e 'x'>]><?s t?><r>&e;</r>"},
        {"a lone CDATA, one split, one beside text",
         "<a><![CDATA[x]]><b><![CDATA[]]]]><![CDATA[>]]></b>t<![CDATA[u]]></a>"},
        {"comments and PIs as lone children", "<a><!----></a><!--\r\nx\r\n--><?p?>"},
        {"xml:space preserved, nested, switched back",
         "<r><p xml:space='preserve'> a <b/> <c>\n</c><!--c--><![CDATA[ d ]]><?p?><q xml:space='default'>\n <z/> "
         "t \n<y>w</y></q> </p><s xml:space='preserve'/><u xml:space='preserve'>lone</u></r>"},
        {"xml:space on the root", "<r xml:space='preserve'> <a/> </r><!--after-->"},
    };
    CTempDir dir;
    const std::string in = dir.File("in.xml");
    const std::string out = dir.File("out.xml");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(in, c.xml);
        const Outcome saved = LoadThenSave(in);
        ASSERT_TRUE(saved.ok);
        const Outcome streamed = Stream(in, out, std::numeric_limits<uint64_t>::max());
        EXPECT_TRUE(streamed.messages.empty());
        EXPECT_TRUE(SameBytes(streamed.bytes, saved.bytes));
        EXPECT_TRUE(SameBytes(FormatBuffer(c.xml), saved.bytes));
    }
}

// Over 1 MiB the parse runs on the worker while this thread writes.
TEST(StreamFormatter, LargeInputParsedOnTheWorker)
{
    CTempDir dir;
    const std::string in = dir.File("in.xml");
    WriteFile(in, Large());
    const Outcome saved = LoadThenSave(in);
    ASSERT_TRUE(saved.ok);
    const Outcome streamed = Stream(in, dir.File("out.xml"));
    EXPECT_TRUE(SameBytes(streamed.bytes, saved.bytes));
}

// From 16 MiB on, a file parses in two parts at once; the output is the same.
TEST(StreamFormatter, LargeInputParsedInTwoParts)
{
    CTempDir dir;
    const std::string in = dir.File("in.xml");
    std::string xml = Large(size_t(17) << 20) + "<!-- after -->";
    xml.insert(xml.find("<root>"), "<!DOCTYPE root [<!ENTITY e 'entity text'>]>\n");
    xml.insert(xml.find("<empty/>", xml.size() / 2), "<e>&e;</e>");
    WriteFile(in, xml);
    const Outcome saved = LoadThenSave(in);
    ASSERT_TRUE(saved.ok);
    const Outcome streamed = Stream(in, dir.File("out.xml"));
    EXPECT_TRUE(SameBytes(streamed.bytes, saved.bytes));
}

// A failed parse shows the load's message and leaves the target as it was: an old
// file unchanged, a new one not made, no temporary left. Late errors come after
// more than a block of output has gone to the temporary.
TEST(StreamFormatter, FailureLeavesTheTargetAlone)
{
    const struct {
        const char* name;
        std::string xml;
    } cases[] = {
        {"mismatched tag, early", "<a>\n<b></a>\n"},
        {"mismatched tag, late", Large() + "<x></y>"},
        {"cut short, late", Large().substr(0, size_t(2) << 20)},
        {"bad encoding, late", Large().insert(size_t(2) << 20, "\xFF\xFE")},
        {"not XML", "plain text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool exists : {true, false}) {
            CTempDir dir;
            const std::string in = dir.File("in.xml");
            const std::string out = dir.File("out.xml");
            WriteFile(in, c.xml);
            if (exists)
                WriteFile(out, "old");
            const Outcome loaded = LoadThenSave(in);
            ASSERT_FALSE(loaded.ok);
            const Outcome streamed = Stream(in, out, std::nullopt, FormatToFileResult::Failed);
            EXPECT_EQ(streamed.messages, loaded.messages);
            const std::vector<std::string> left =
                exists ? std::vector<std::string>{"in.xml", "out.xml"} : std::vector<std::string>{"in.xml"};
            EXPECT_EQ(FolderEntries(dir.Path()), left);
            if (exists) {
                EXPECT_EQ(ReadFile(out), "old");
            }
        }
    }
}

// A missing input is the load's message too; the target is not made.
TEST(StreamFormatter, MissingInput)
{
    CTempDir dir;
    const std::string in = dir.File("missing.xml");
    const Outcome loaded = LoadThenSave(in);
    CScriptedPrompt prompt;
    CPromptScope scope(prompt);
    // Not a regular file: declined, so that the load-then-save path says why.
    EXPECT_EQ(FormatToFile(in, dir.File("out.xml"), true), FormatToFileResult::Declined);
    EXPECT_TRUE(prompt.Texts().empty());
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{});
    EXPECT_FALSE(loaded.messages.empty());
}

// What the stream cannot take back or should not start is declined before a byte
// goes anywhere (the load-then-save path takes it); an output past the budget is
// dropped and declined too. Nothing is shown, the target stays as it was.
TEST(StreamFormatter, DeclinesWhatItCannotTakeBack)
{
    CTempDir dir;
    const std::string in = dir.File("in.xml");
    const std::string doc = "<a><b>text</b></a>";
    WriteFile(in, doc);
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0); // opening it would wait for a reader
    const std::string old = dir.File("old.xml");
    WriteFile(old, "old");
    const std::string largeIn = dir.File("large.xml");
    WriteFile(largeIn, Large());

    const struct {
        const char* name;
        std::string in, out;
        std::optional<uint64_t> budget;
    } cases[] = {
        {"target is a pipe", in, fifo, {}},
        {"input is a pipe", fifo, old, {}},
        {"target's folder is missing", in, dir.File("no/such/out.xml"), {}},
        {"past the budget", in, old, uint64_t(10)},
        {"past the budget, on the worker", largeIn, old, uint64_t(2) << 20},
    };
    const std::vector<std::string> before = FolderEntries(dir.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome streamed = Stream(c.in, c.out, c.budget, FormatToFileResult::Declined);
        EXPECT_TRUE(streamed.messages.empty());
        EXPECT_EQ(FolderEntries(dir.Path()), before);
        EXPECT_EQ(ReadFile(old), "old");
    }
    // Within the budget, to the byte: written.
    const Outcome saved = LoadThenSave(in);
    EXPECT_EQ(Stream(in, old, saved.bytes.size()).bytes, saved.bytes);
    EXPECT_EQ(Stream(in, old, saved.bytes.size() - 1, FormatToFileResult::Declined).bytes, "");
}

// The default budget stops a document whose indentation outgrows its input by far
// (a deep nest of short tags), long before the disk fills.
TEST(StreamFormatter, DeepDocumentIsDeclinedByDefault)
{
    CTempDir dir;
    const std::string in = dir.File("in.xml");
    WriteFile(in, Nested(2000, "")); // 14 KB that save as about 16 MB
    Stream(in, dir.File("out.xml"), std::nullopt, FormatToFileResult::Declined);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"in.xml"});
}
