// The XPath pane's plain parts: the worker's run (learning the declarations, a
// compile error, stopping it) and a node-set as result rows, as the document is now:
// rows whose item or property went lead nowhere, paths read afresh after an edit,
// texts on one line and cut.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>

#include "model/XMLEditorDoc.h"
#include "model/XMLItem.h"
#include "results/XPathContext.h"
#include "results/XPathResultRows.h"
#include "results/XPathRunner.h"
#include "support/TreeBuild.h"

namespace {

// Runs XPath expressions over small trees built from a text notation and checks the rows made from
// the results, and how a run ends when it learns, fails or is cancelled. Doc keeps the store, the
// editor document over it and the XPath context together; Run starts a runner, takes its outcome
// and hands learnt prefixes back to the context for the next run. Shown flattens one result row
// into a string to compare. After editing, the tests call MarkChanged on the context before they
// read rows or run again.
struct Doc {
    // The store comes first because doc and context are built from a reference to it: members are
    // constructed in the order declared here and destroyed in reverse, so the store outlives both.
    CTreeStore tree;
    CXMLEditorDoc doc{tree};
    std::map<std::string, TreeItem> items;
    CXPathContext context{tree};
    explicit Doc(std::string_view notation) : items(BuildTree(doc, notation)) {}

    XPathRunOutcome Run(const std::string& expression, CXPathRunner::Hook hook = {})
    {
        CXPathRunner runner;
        runner.SetBeforeEvaluate(std::move(hook));
        // Learning is asked for while the context has no current declarations; the empty last
        // argument means no callback when the run is done.
        runner.Start(context.Doc(), {expression, context.Prefixes(), !context.DeclarationsLearnt()}, {});
        XPathRunOutcome outcome = runner.Take();
        if (outcome.learnt)
            context.TakeLearnt(outcome.prefixes);
        return outcome;
    }
};

// A row as "path|text|item label|property".
std::string Shown(CXPathResultRows& rows, const CTreeStore& tree, size_t row)
{
    const ResultTarget target = rows.Target(row);
    // A row that leads nowhere has a null item, whose text reads as empty, so such a row comes out
    // as "|(no longer in the document)||".
    return rows.Path(row) + "|" + rows.Text(row) + "|" + std::string(tree.GetItemText(target.item)) + "|" +
           target.property;
}

TEST(XPathResultRows, RowsAsTheDocumentIsNow)
{
    const char* const kDoc = "cat[v=1](book[id=1 lang=en](\"Hello\"),book[id=2](title(\"T\")),shelf)";
    struct Case {
        const char* name;
        const char* expression;
        const char* edit; // "", "delete", "detach", "properties", "rename"
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"attributes", "//book/@id", "", {"/cat/book[1]/@id|1|book|id", "/cat/book[2]/@id|2|book|id"}},
        {"elements and their texts", "//book", "", {"/cat/book[1]|Hello|book|", "/cat/book[2]|T|book|"}},
        {"the root node: no item", "/", "", {"/|HelloT||"}},
        {"a property gone", "//book/@lang", "properties", {"|(no longer in the document)||"}},
        {"an item deleted", "//title | //shelf", "delete", {"|(no longer in the document)||", "/cat/shelf||shelf|"}},
        {"an item kept by an undo step", "//title", "detach", {"|(no longer in the document)||"}},
        {"paths read afresh", "//book", "rename", {"/cat/volume|Hello|volume|", "/cat/book|T|book|"}},
    };
    for (const Case& c : cases) {
        Doc d(kDoc);
        XPathRunOutcome outcome = d.Run(c.expression);
        ASSERT_TRUE(outcome.evaluated && !outcome.error) << c.name;
        // The rows take the nodes over before the edit below, so they are asked about items that
        // may since have been renamed, detached or deleted.
        CXPathResultRows rows(d.context, std::move(outcome.result.value.nodes.nodes));
        const std::string edit = c.edit;
        const TreeItem book1 = d.items.at("book");
        // Both books share one label in the map; the entry is the first of them, and the second is
        // reached as its next sibling.
        const TreeItem book2 = d.tree.GetNextSiblingItem(book1);
        if (edit == "properties") {
            std::vector<CPropertyMap::Entry> none;
            d.doc.SetItemProperties(book1, none);
        } else if (edit == "delete") {
            d.doc.DeleteItem(book2);
        } else if (edit == "detach") {
            d.doc.DetachItem(book2);
        } else if (edit == "rename") {
            // With one volume and one book left, neither name repeats under cat, so the paths lose
            // their [1] and [2].
            d.doc.SetItemLabel(book1, "volume");
        }
        if (!edit.empty())
            d.context.MarkChanged();
        std::vector<std::string> shown;
        for (size_t r = 0; r < rows.Count(); ++r)
            shown.push_back(Shown(rows, d.tree, r));
        EXPECT_EQ(shown, c.rows) << c.name;
        EXPECT_EQ(rows.Path(rows.Count()), "") << c.name; // past the end: nothing
    }
}

TEST(XPathResultRows, TextsOnOneLineAndCut)
{
    Doc d("r(a,b)");
    d.doc.InsertText(d.items.at("a"), InsertPos::AtLast(), "one\ttwo\nthree\\");
    d.doc.InsertText(d.items.at("b"), InsertPos::AtLast(), std::string(600, 'x'));
    XPathRunOutcome outcome = d.Run("/r/*");
    CXPathResultRows rows(d.context, std::move(outcome.result.value.nodes.nodes));
    ASSERT_EQ(rows.Count(), 2u);
    // Tab, newline and backslash each become two characters, so the backslash that was in the text
    // cannot be mistaken for an escape.
    EXPECT_EQ(rows.Text(0), "one\\ttwo\\nthree\\\\");
    EXPECT_EQ(rows.Text(1), std::string(CXPathResultRows::kMaxTextBytes, 'x') + "\u2026");
}

TEST(XPathRunner, LearnsCompilesAndEvaluates)
{
    Doc d("feed[xmlns=urn:atom](entry,entry[xmlns:x=urn:x])");
    // The declarations first, into the table the request gave.
    CXPathRunner runner;
    std::atomic<bool> done{false};
    runner.Start(d.context.Doc(), {{}, d.context.Prefixes(), true}, [&done] { done = true; });
    XPathRunOutcome learnt = runner.Take();
    EXPECT_TRUE(done);
    EXPECT_TRUE(learnt.learnt);
    EXPECT_FALSE(learnt.evaluated);
    // The default namespace has no prefix in the document and is entered as d; x is found although
    // only the second entry declares it.
    EXPECT_EQ(learnt.prefixes.Entries(), (std::vector<CXPathPrefixTable::Entry>{{"d", "urn:atom"}, {"x", "urn:x"}}));
    d.context.TakeLearnt(learnt.prefixes);
    EXPECT_TRUE(d.context.DeclarationsLearnt());
    // Then an expression with them; a compile error stops the run before it evaluates.
    EXPECT_EQ(d.Run("count(//d:entry)").result.text, "2");
    const XPathRunOutcome wrong = d.Run("//d:entry[");
    EXPECT_EQ(wrong.error.code, XPathErrorCode::Syntax);
    // The expression has 10 characters, so position 11 is just past its end, counting from 1.
    EXPECT_EQ(wrong.error.position, 11u);
    EXPECT_FALSE(wrong.evaluated);
    // An edit: learnt again by the next run.
    d.context.MarkChanged();
    EXPECT_FALSE(d.context.DeclarationsLearnt());
    EXPECT_TRUE(d.Run("//x:*").learnt);
}

TEST(XPathRunner, StopsWhenCancelled)
{
    Doc d("r");
    for (int i = 0; i < 40000; ++i)
        d.doc.InsertElement(d.items.at("r"), InsertPos::AtLast(), "a");
    CXPathRunner runner;
    std::atomic<bool> waiting{false};
    runner.SetBeforeEvaluate([&waiting](const std::atomic<bool>& cancel) {
        waiting = true;
        // Holds the worker between learning and evaluating until Stop raises the flag, so the
        // cancellation cannot come too early or too late for the checks below.
        while (!cancel.load())
            std::this_thread::yield();
    });
    runner.Start(d.context.Doc(), {"count(//a)", d.context.Prefixes(), true}, {});
    while (!waiting.load())
        std::this_thread::yield();
    EXPECT_TRUE(runner.IsRunning());
    runner.Stop();
    EXPECT_FALSE(runner.IsRunning());
    const XPathRunOutcome outcome = runner.Take();
    EXPECT_EQ(outcome.error.code, XPathErrorCode::Cancelled);
    EXPECT_TRUE(outcome.learnt); // the declarations were learnt before it stopped
    // A run let be goes to its end.
    runner.SetBeforeEvaluate({});
    // The same runner serves again after Stop and Take. The waiting hook had to be cleared first,
    // or this run would spin until cancelled.
    runner.Start(d.context.Doc(), {"count(//a)", d.context.Prefixes(), false}, {});
    EXPECT_EQ(runner.Take().result.text, "40000");
}

} // namespace
