// A file loaded in parts at once gives the tree, the bytes saved, the message and the
// dropped markup of the whole file's load, for every place a part can begin; the
// store the parts make up keeps its own books (links, counts, indexes, generations,
// document order); a cancel at any point leaves nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/SmallBlockPool.h"
#include "model/XMLEditorDoc.h"
#include "model/XMLLoadJob.h"
#include "services/Prompt.h"
#include "store/TreeStore.h"
#include "support/SplitDocuments.h"
#include "support/TestSupport.h"
#include "support/TreeDump.h"

namespace {

struct Outcome {
    bool loaded = false;
    std::string tree;
    std::string saved;
    std::vector<std::string> messages;
    DroppedMarkup dropped;
    bool inOrder = false;
    std::string books; // what CheckConsistency finds
    size_t parts = 0;
};

::testing::AssertionResult Same(const Outcome& parts, const Outcome& whole)
{
    if (parts.loaded != whole.loaded || parts.messages != whole.messages)
        return ::testing::AssertionFailure() << "loaded " << parts.loaded << " against " << whole.loaded << ": "
                                             << (parts.messages.empty() ? "" : parts.messages[0]) << " against "
                                             << (whole.messages.empty() ? "" : whole.messages[0]);
    if (parts.tree != whole.tree)
        return ::testing::AssertionFailure() << "trees differ:\n" << parts.tree << "against\n" << whole.tree;
    if (parts.saved != whole.saved)
        return ::testing::AssertionFailure() << "saved bytes differ";
    if (parts.dropped.cdataSections != whole.dropped.cdataSections)
        return ::testing::AssertionFailure() << "dropped markup differs";
    if (!parts.books.empty())
        return ::testing::AssertionFailure() << "the store's books: " << parts.books;
    if (parts.inOrder != whole.inOrder)
        return ::testing::AssertionFailure() << "document order " << parts.inOrder << " against " << whole.inOrder;
    return ::testing::AssertionSuccess();
}

class XMLPartLoadTest : public testing::Test {
protected:
    XMLPartLoadTest() : m_scope(m_prompt), m_doc(m_tree) {}

    const std::string& Write(const std::string& xml)
    {
        WriteFile(m_path, xml);
        return m_path;
    }

    // parts empty: the whole file's load.
    Outcome Load(std::optional<XmlPartsOptions> parts = std::nullopt, bool slices = false)
    {
        m_prompt.Clear();
        Outcome o;
        {
            CXMLLoadJob job(m_doc, m_path, CXmlEventPipe::kThreadThreshold, parts);
            if (slices) {
                while (!job.Step(CXMLLoadJob::Clock::now()))
                    EXPECT_TRUE(m_prompt.m_shown.empty());
            } else {
                job.Step(CXMLLoadJob::Clock::time_point::max());
            }
            o.loaded = job.Finish();
            o.parts = job.PartsUsed();
        }
        o.tree = DumpTree(m_tree);
        o.messages = m_prompt.Texts();
        o.dropped = m_doc.GetDroppedMarkup();
        o.inOrder = m_tree.SlotsInDocumentOrder();
        o.books = m_tree.CheckConsistency();
        if (o.loaded) {
            CStringSink sink;
            m_doc.SaveTree(sink);
            o.saved = sink.m_bytes;
        }
        m_doc.ClearTree();
        return o;
    }

    static XmlPartsOptions At(std::vector<uint64_t> offsets)
    {
        XmlPartsOptions options;
        options.parts = offsets.size() + 1;
        options.at = std::move(offsets);
        options.blockSize = 61; // small blocks: many reads, and each part's guard counts short
        options.waitForScan = true;
        return options;
    }

    CTempDir m_dir;
    std::string m_path = m_dir.File("doc.xml");
    CScriptedPrompt m_prompt;
    CPromptScope m_scope;
    CTreeStore m_tree;
    CXMLEditorDoc m_doc;
};

} // namespace

// Two parts, the second from every offset of the file: the whole file's outcome, and
// most places inside the document element split.
TEST_F(XMLPartLoadTest, EverySplitGivesTheWholeLoad)
{
    for (const SplitDocument& d : SplitDocuments()) {
        SCOPED_TRACE(d.name);
        Write(d.xml);
        const Outcome whole = Load();
        ASSERT_EQ(whole.parts, 1u);
        size_t split = 0;
        for (size_t at = 0; at <= d.xml.size(); ++at) {
            SCOPED_TRACE(at);
            const Outcome parts = Load(At({at}));
            ASSERT_TRUE(Same(parts, whole));
            split += parts.parts > 1;
        }
        const size_t inside = d.xml.rfind("</r>") == std::string::npos ? 0 : d.xml.rfind("</r>") - d.xml.find("<r");
        if (d.loadSplits) {
            EXPECT_GT(split, inside / 2);
        }
    }
}

// Several parts from places chosen by a seeded draw, in slices or at once.
TEST_F(XMLPartLoadTest, SeveralPartsGiveTheWholeLoad)
{
    std::mt19937 draw(22);
    for (const SplitDocument& d : SplitDocuments()) {
        SCOPED_TRACE(d.name);
        Write(d.xml);
        const Outcome whole = Load();
        size_t several = 0;
        for (int round = 0; round < 60; ++round) {
            std::vector<uint64_t> at(2 + round % 5);
            for (uint64_t& offset : at)
                offset = std::uniform_int_distribution<uint64_t>(0, d.xml.size())(draw);
            std::sort(at.begin(), at.end());
            SCOPED_TRACE(testing::PrintToString(at));
            const Outcome parts = Load(At(at), round % 2 == 1);
            ASSERT_TRUE(Same(parts, whole));
            several += parts.parts > 2;
        }
        if (d.loadSplits) {
            EXPECT_GT(several, 0u);
        }
    }
}

// Where an element keeps white space (xml:space="preserve", on it or an ancestor, and
// not undone by an inner "default"), no part begins: its bare tags would not say so,
// and the white space kept would be trimmed or dropped. Elsewhere parts begin.
TEST_F(XMLPartLoadTest, NoPartBeginsWhereWhiteSpaceIsKept)
{
    const std::string xml = "<r> <a> 1 </a>\n <p xml:space='preserve'> <b> x </b> <c/>\n"
                            " <d xml:space='default'> <e/> </d> </p>\n <f> 2 </f> <g/> </r>";
    Write(xml);
    const Outcome whole = Load();
    // The start tags inside p (d and e too: past d's end p keeps its white space).
    const size_t pBegins = xml.find("<b>"), pEnds = xml.find("</p>");
    size_t outside = 0;
    for (size_t at = 0; at <= xml.size(); ++at) {
        SCOPED_TRACE(at);
        const Outcome parts = Load(At({at}));
        ASSERT_TRUE(Same(parts, whole));
        size_t tag = xml.find('<', at); // the start tag a part would begin at
        while (tag != std::string::npos && xml[tag + 1] == '/')
            tag = xml.find('<', tag + 1);
        if (tag >= pBegins && tag < pEnds) {
            EXPECT_EQ(parts.parts, 1u);
        } else {
            outside += parts.parts > 1;
        }
    }
    EXPECT_GT(outside, 0u);
    // The document element keeps it: the file is read in one part whatever the places.
    Write("<r xml:space='preserve'>" + xml + "</r>");
    const Outcome preserved = Load();
    for (size_t at = 0; at <= xml.size(); at += 3) {
        SCOPED_TRACE(at);
        const Outcome parts = Load(At({at, at + 20}));
        ASSERT_TRUE(Same(parts, preserved));
        EXPECT_EQ(parts.parts, 1u);
    }
}

// A wide document in many parts: the store keeps document order, and the XPath
// engine's shared names are one pointer whichever part an element came from.
TEST_F(XMLPartLoadTest, ManyPartsKeepOrderAndSharedNames)
{
    std::string xml = "<r>";
    for (int i = 0; i < 3000; ++i)
        xml += "<e n='" + std::to_string(i) + "'><f>t" + std::to_string(i) + "</f></e>\n";
    xml += "</r>";
    Write(xml);
    const Outcome whole = Load();
    std::vector<uint64_t> at;
    for (int k = 1; k < 12; ++k)
        at.push_back(xml.size() * k / 12);
    for (const bool slices : {false, true}) {
        XmlPartsOptions options = At(at);
        options.waitForScan = !slices; // the threads race in slices: a split passed costs only time
        const Outcome parts = Load(options, slices);
        ASSERT_TRUE(Same(parts, whole));
        if (!slices) {
            EXPECT_EQ(parts.parts, 12u);
        }
    }
    CXMLLoadJob job(m_doc, m_path, CXmlEventPipe::kThreadThreshold, At(at));
    job.Step(CXMLLoadJob::Clock::time_point::max());
    ASSERT_TRUE(job.Finish());
    const char* f = m_tree.SharedLabel("f");
    ASSERT_NE(f, nullptr);
    size_t found = 0;
    for (uint32_t slot = 1; slot < m_tree.SlotCount(); ++slot) {
        if (m_tree.SlotGen(slot) && m_tree.GetItemText(m_tree.ItemAtSlot(slot)) == "f") {
            EXPECT_EQ(m_tree.SlotLabel(slot), f);
            ++found;
        }
    }
    EXPECT_EQ(found, 3000u);
    m_doc.ClearTree();
}

// Cancelled after any number of steps, whatever the parts had built goes: the tree
// is empty and the pool holds what it held before.
TEST_F(XMLPartLoadTest, CancelAtAnyStepLeavesNothing)
{
    std::string xml = "<r>";
    for (int i = 0; i < 20000; ++i)
        xml += "<e a='" + std::to_string(i) + "'>x</e>";
    xml += "</r>";
    Write(xml);
    const size_t pooled = pool::PooledBytes();
    for (int cancelAfter = 0; cancelAfter < 6; ++cancelAfter) {
        SCOPED_TRACE(cancelAfter);
        {
            CXMLLoadJob job(m_doc, m_path, CXmlEventPipe::kThreadThreshold,
                            At({xml.size() / 4, xml.size() / 2, xml.size() * 3 / 4}));
            for (int i = 0; i < cancelAfter && !job.Step(CXMLLoadJob::Clock::now()); ++i) {
            }
            job.BeginCancel();
            while (!job.Step(CXMLLoadJob::Clock::now())) {
            }
            EXPECT_FALSE(job.Finish());
        }
        EXPECT_EQ(m_tree.GetCount(), 0u);
        EXPECT_EQ(pool::PooledBytes(), pooled);
        EXPECT_TRUE(m_prompt.m_shown.empty());
    }
}

// An error that the part standing for the file meets after it has taken over from
// the one before: its message names the line counted from the file's start, as the
// whole load's does (the part counts from its prolog and its bare tags).
TEST_F(XMLPartLoadTest, AnErrorInALaterPartIsOnTheFilesLine)
{
    for (const std::string prolog :
         {"", "<?xml version='1.0'?>\n<!-- one -->\n\n", "<!DOCTYPE r [\n<!ENTITY e 'x'>\n]>\n"}) {
        std::string xml = prolog + "<r>\n";
        for (int i = 0; i < 30; ++i)
            xml += "  <a n='" + std::to_string(i) + "'>&amp;\n</a>\n";
        const size_t before = xml.size();
        xml += "  <b></c>\n</r>\n";
        Write(xml);
        const Outcome whole = Load();
        ASSERT_FALSE(whole.loaded);
        for (const uint64_t second : {before / 2, before * 2 / 3, before - 20}) {
            SCOPED_TRACE(second);
            const Outcome parts = Load(At({before / 3, second}));
            EXPECT_TRUE(Same(parts, whole));
        }
    }
}

// libxml2's push parser does not name every error alike at every block size (a file
// the fuzzer made: a CDATA section that never ends, a character refused inside it;
// at one block size that character is the error, at another the file's end), and a
// later part reads in blocks of its own: an error met there is given as the whole
// file's load gives it.
TEST_F(XMLPartLoadTest, AnErrorInALaterPartIsTheWholeLoadsMessage)
{
    const std::string xml = "<!-- A small library catalogue to try the editor on. -->\n"
                            "<catalog version=\"1\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                            "    <author>\xe5\xb1\xb1\xe7\x94\xb0 \xe8\x8a\xb1\xe5\xad\x90</author>\n"
                            "    <price currency=\"JPY\" value=\"2800\"/>\n"
                            "    <notes><![CDATA[Use <tree> & <node> <a empty='' amp='a &amp; b' ref='&#6ab='a\tb' "
                            "lf='a&#10;b' cr='&#13;' q='\"' s=\"'\"/>thly</title>\n"
                            "    <dc:puall library catalogue to try the editor on. -->\n"
                            "<catalog version=\"1\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                            "  <book id=\"b1\" lang=\"en\" type=\"paperback\">\n"
                            "    <title>XML &amp; You</title>\n"
                            "       <price currency=\"EUR\" value=\"24.90\"/>\n"
                            "    <summary>A gentle introduction to markup, <em>with</em> examples.</summary>\n"
                            "  <book id=\"b2\" lang=\"fr\" type=\"hardcover\">\n"
                            "    <title>Le caf\xc3\xa9 des donn\xc3\xa9"
                            "es</title>\n"
                            "    <author>\xc3\x89mile Durand</author>\n"
                            "    <pr<!DOCTYPE a [<!ENTITY e1 'ab'\r\n"
                            "    <notes><![CDATA[Use <tree> & <node> <a empty='' amp='a &amp; b' ref='&#6ab='a\tb' "
                            "lf='a&#10;b' cr='&#13;' q='\"' s=\"'\"/>thly</title>\n"
                            "    <dc:publisher>Quill &amp; Son\xf3</dc:publisher>\n"
                            "    <empty flag=\"on\"/>\n"
                            "  </magazine>\n"
                            "</catalog>\n"
                            "blisher>Quill &amp; Son\xf3</dc:publisher>\n"
                            "    <empty flag=\"on\"/>\n"
                            "  </magazine>";
    Write(xml);
    const Outcome whole = Load();
    ASSERT_FALSE(whole.loaded);
    EXPECT_TRUE(Same(Load(At({145, 198, 264})), whole));
    for (size_t at = 0; at <= xml.size(); at += 7) {
        SCOPED_TRACE(at);
        EXPECT_TRUE(Same(Load(At({at})), whole));
    }
}
