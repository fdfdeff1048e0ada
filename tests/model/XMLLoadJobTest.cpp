// A load driven in slices: the same tree, the same result and the same message as
// the load in one call, nothing reported to the views until the end, and a cancel
// at any point that leaves nothing behind.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/SmallBlockPool.h"
#include "model/XMLClearJob.h"
#include "model/XMLEditorDoc.h"
#include "model/XMLLoadJob.h"
#include "services/Prompt.h"
#include "store/TreeStore.h"
#include "support/TestSupport.h"
#include "support/TreeDump.h"

namespace {

class CCountingObserver : public ITreeObserver {
public:
    void OnBeginInsert(TreeItem, int) override { ++m_inserts; }
    void OnBeginReset() override { ++m_resets; }
    int m_inserts = 0;
    int m_resets = 0;
};

// n sibling elements with a property and a text each, then the tail before </r>.
std::string Wide(int n, const std::string& tail = "")
{
    std::string xml = "<r>";
    for (int i = 0; i < n; ++i)
        xml += "<e a='" + std::to_string(i) + "'> t" + std::to_string(i) + " </e>\n";
    return xml + tail + "</r>";
}

struct Outcome {
    bool loaded = false;
    std::string tree;
    std::vector<std::string> messages;
    int steps = 0;
};

class XMLLoadJobTest : public testing::Test {
protected:
    XMLLoadJobTest() : m_scope(m_prompt), m_doc(m_tree) {}

    std::string Write(const std::string& xml)
    {
        const std::string path = m_dir.File("doc.xml");
        WriteFile(path, xml);
        return path;
    }

    Outcome InOneCall(const std::string& path)
    {
        m_prompt.Clear();
        Outcome o;
        o.loaded = m_doc.LoadXMLFile(path);
        o.tree = DumpTree(m_tree);
        o.messages = m_prompt.Texts();
        m_doc.ClearTree();
        return o;
    }

    // Stepped with deadlines already past, on the worker whatever the size: the
    // shortest slices there are.
    Outcome InSlices(const std::string& path)
    {
        m_prompt.Clear();
        Outcome o;
        CXMLLoadJob job(m_doc, path, 0);
        for (o.steps = 1; !job.Step(CXMLLoadJob::Clock::now()); ++o.steps)
            EXPECT_TRUE(m_prompt.m_shown.empty()); // a message only after the end
        o.loaded = job.Finish();
        o.tree = DumpTree(m_tree);
        o.messages = m_prompt.Texts();
        m_doc.ClearTree();
        return o;
    }

    CTempDir m_dir;
    CScriptedPrompt m_prompt;
    CPromptScope m_scope;
    CTreeStore m_tree;
    CXMLEditorDoc m_doc;
};

struct SliceCase {
    const char* name;
    std::string xml;
};

class XMLLoadJobSame : public XMLLoadJobTest, public testing::WithParamInterface<SliceCase> {};

TEST_P(XMLLoadJobSame, AsTheLoadInOneCall)
{
    const std::string path = Write(GetParam().xml);
    const Outcome one = InOneCall(path);
    const Outcome sliced = InSlices(path);
    EXPECT_EQ(sliced.loaded, one.loaded);
    EXPECT_TRUE(sliced.tree == one.tree) << "(trees differ; sizes " << sliced.tree.size() << " and " << one.tree.size()
                                         << ")";
    EXPECT_EQ(sliced.messages, one.messages);
}

const SliceCase kSliceCases[] = {
    {"OneElement", "<a/>"},
    {"TextsAndCdata", "<a> x <b>y</b><![CDATA[ <z> ]]><!-- c --> w </a>"},
    {"OnlyTextKeptExactly", "<a>  hi \n</a>"},
    {"Properties", "<a x='1' y='&lt;2' x2=''/>"},
    {"Wide", Wide(20000)},
    {"ErrorMidWay", Wide(10000, "<bad>") + Wide(10000)},
    {"ErrorAtTheEnd", Wide(20000, "<bad>")},
    {"UndefinedEntityMidWay", Wide(10000, "<c>&foo;</c>") + "x"},
    {"Empty", ""},
};

INSTANTIATE_TEST_SUITE_P(All, XMLLoadJobSame, testing::ValuesIn(kSliceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(XMLLoadJobTest, ManySlicesOneResetAtTheEnd)
{
    const std::string path = Write(Wide(50000));
    CCountingObserver observer;
    m_tree.AddObserver(&observer);
    {
        CXMLLoadJob job(m_doc, path, 0);
        int steps = 1;
        while (!job.Step(CXMLLoadJob::Clock::now())) {
            ++steps;
            EXPECT_EQ(observer.m_resets, 1); // begun, not ended: views see nothing yet
        }
        EXPECT_GT(steps, 100);
        EXPECT_TRUE(job.Finish());
    }
    m_tree.RemoveObserver(&observer);
    EXPECT_EQ(observer.m_resets, 1);
    EXPECT_EQ(observer.m_inserts, 0);
    EXPECT_EQ(m_tree.GetCount(), size_t(1 + 2 * 50000));
}

// Cancelled at the start, part way and after the parse: an empty tree with its
// storage given back, no message, nothing dropped; a sanitizer build reports any
// record that was not freed.
TEST_F(XMLLoadJobTest, CancelLeavesNothing)
{
    const std::string path = Write(Wide(50000));
    // What the store keeps once a load of the same file is cleared (a few pages of its
    // own), against the megabytes the loaded tree takes.
    ASSERT_TRUE(m_doc.LoadXMLFile(path));
    const size_t loadedBytes = m_tree.MemoryUsage();
    m_doc.ClearTree();
    const size_t clearedBytes = m_tree.MemoryUsage();
    ASSERT_GT(loadedBytes, clearedBytes + (size_t(1) << 20));
    const size_t pooledBefore = pool::PooledBytes(); // the records' memory
    for (int cancelAfter : {0, 5, 50, 100000}) {
        CCountingObserver observer;
        m_tree.AddObserver(&observer);
        CXMLLoadJob job(m_doc, path, 0);
        for (int i = 0; i < cancelAfter && !job.Step(CXMLLoadJob::Clock::now()); ++i) {
        }
        job.Cancel();
        EXPECT_TRUE(job.IsOver());
        EXPECT_FALSE(job.Finish()); // nothing more to finish
        m_tree.RemoveObserver(&observer);
        EXPECT_EQ(m_tree.GetCount(), 0u) << cancelAfter;
        EXPECT_LE(m_tree.MemoryUsage(), clearedBytes + 4096) << cancelAfter;
        EXPECT_EQ(pool::PooledBytes(), pooledBefore) << cancelAfter;
        EXPECT_FALSE(m_doc.GetDroppedMarkup().Any()) << cancelAfter;
        EXPECT_EQ(observer.m_resets, 1) << cancelAfter;
        EXPECT_TRUE(m_prompt.m_shown.empty()) << cancelAfter;
    }
    // Afterwards the same document loads as usual.
    EXPECT_TRUE(m_doc.LoadXMLFile(path));
    EXPECT_EQ(m_tree.GetCount(), size_t(1 + 2 * 50000));
}

// Cancelled in steps (the window's Escape): the worker stops at once, the records go
// a slice at a time, and Finish ends it without a word.
TEST_F(XMLLoadJobTest, CancelInSteps)
{
    const std::string path = Write(Wide(50000));
    CXMLLoadJob job(m_doc, path, 0);
    while (m_tree.GetCount() < 60000)
        ASSERT_FALSE(job.Step(CXMLLoadJob::Clock::now() + std::chrono::milliseconds(1)));
    job.BeginCancel();
    int steps = 1;
    while (!job.Step(CXMLLoadJob::Clock::now()))
        ++steps;
    EXPECT_GT(steps, 10);
    EXPECT_FALSE(job.Finish());
    EXPECT_EQ(m_tree.GetCount(), 0u);
    EXPECT_TRUE(m_prompt.m_shown.empty());
}

// Counts the records the document asks the panes to forget.
class CForgettingPanes : public IDocumentPanes {
public:
    void StoreItemProperties(TreeItem) override {}
    void ForgetRememberedItem(TreeItem) override { ++m_forgotten; }
    size_t m_forgotten = 0;
};

// A job over a tree that holds a document frees the old one in its first steps
// (records first, the panes told of every item), while nothing is shown, then loads
// the new one: the same tree as loading it into an empty store.
TEST_F(XMLLoadJobTest, ReplacesTheOldTreeInSteps)
{
    const std::string newPath = m_dir.File("new.xml");
    WriteFile(newPath, Wide(3000, "<last/>"));
    const std::string expected = InOneCall(newPath).tree;
    ASSERT_TRUE(m_doc.LoadXMLFile(Write(Wide(50000))));
    const size_t oldItems = m_tree.GetCount();
    CForgettingPanes panes;
    m_doc.SetPanes(&panes);
    CCountingObserver observer;
    m_tree.AddObserver(&observer);
    {
        CXMLLoadJob job(m_doc, newPath, 0);
        int steps = 1;
        while (!job.Step(CXMLLoadJob::Clock::now()))
            ++steps;
        EXPECT_GT(steps, 10);
        EXPECT_TRUE(job.Finish());
    }
    m_tree.RemoveObserver(&observer);
    m_doc.SetPanes(nullptr);
    EXPECT_GE(panes.m_forgotten, oldItems);
    EXPECT_EQ(observer.m_resets, 1);
    EXPECT_TRUE(DumpTree(m_tree) == expected);
    EXPECT_TRUE(m_prompt.m_shown.empty());
}

// A job destroyed part way (the window closed) cancels itself.
TEST_F(XMLLoadJobTest, DestroyedPartWayCancels)
{
    const std::string path = Write(Wide(50000));
    {
        CXMLLoadJob job(m_doc, path, 0);
        for (int i = 0; i < 10; ++i)
            job.Step(CXMLLoadJob::Clock::now());
    }
    EXPECT_EQ(m_tree.GetCount(), 0u);
    EXPECT_TRUE(m_prompt.m_shown.empty());
}

// New's emptying in steps: every record goes (of every top-level item and of a
// detached subtree), the panes are told of each item, the views see one reset, and
// the pool's bytes come back to what they were before the load (a sanitizer build,
// which bypasses the pool, reports any record left).
TEST_F(XMLLoadJobTest, ClearJobFreesEverythingInSteps)
{
    const size_t pooledBefore = pool::PooledBytes();
    ASSERT_TRUE(m_doc.LoadXMLFile(Write(Wide(50000))));
    const TreeItem second = m_doc.InsertElement({}, InsertPos::AtLast(), "second");
    m_doc.InsertElement(second, InsertPos::AtLast(), "child", "text");
    const TreeItem detached = m_doc.InsertElement(m_tree.GetRootItem(), InsertPos::AtFirst(), "gone");
    m_doc.InsertElement(detached, InsertPos::AtLast(), "inner");
    ASSERT_TRUE(m_doc.DetachItem(detached));
    const size_t items = m_tree.GetCount();
    CForgettingPanes panes;
    m_doc.SetPanes(&panes);
    CCountingObserver observer;
    m_tree.AddObserver(&observer);
    {
        CXMLClearJob job(m_doc);
        int steps = 1;
        while (!job.Step(CXMLClearJob::Clock::now())) {
            ++steps;
            EXPECT_FALSE(job.IsOver());
        }
        EXPECT_GT(steps, 10);
        EXPECT_TRUE(job.IsOver());
    }
    m_tree.RemoveObserver(&observer);
    m_doc.SetPanes(nullptr);
    EXPECT_EQ(m_tree.GetCount(), 0u);
    EXPECT_GE(panes.m_forgotten, items - 2); // the detached pair is released at once
    EXPECT_EQ(observer.m_resets, 1);
    EXPECT_EQ(observer.m_inserts, 0);
    EXPECT_EQ(pool::PooledBytes(), pooledBefore);
    EXPECT_TRUE(m_doc.LoadXMLFile(Write("<a/>")));
}

// The share read, as the status bar shows it, goes from 0 to 1 through the values
// between, never back: the worker is held up by its bounded batches, so it cannot
// read far ahead of the slices.
TEST_F(XMLLoadJobTest, ProgressMovesFromZeroToOne)
{
    const std::string path = Write(Wide(300000));
    CXMLLoadJob job(m_doc, path, 0);
    double last = job.Progress();
    EXPECT_GE(last, 0.0);
    EXPECT_LT(last, 0.5);
    int between = 0;
    while (!job.Step(CXMLLoadJob::Clock::now())) {
        const double p = job.Progress();
        EXPECT_GE(p, last);
        EXPECT_LE(p, 1.0);
        between += p > 0 && p < 1 && p > last;
        last = p;
    }
    EXPECT_GE(between, 3);
    EXPECT_EQ(job.Progress(), 1.0);
    EXPECT_TRUE(job.Finish());
}

} // namespace
