// The item commands once their dialogs have answered: insert, delete, edit, move,
// expand and collapse, the item clipboard, the text clipboard and the subtree copy.

#include <gtest/gtest.h>

#include "base/TextServices.h"
#include "model/NameRules.h"
#include "model/StringTable.h"
#include "services/Clipboard.h"
#include "store/TreeWalk.h"
#include "tree/SubtreeCopy.h"
#include "tree/TreeFixture.h"

using namespace treetest;

namespace {

// Six items in all: cat, book, "Hello", shelf, box and "t". The counts checked in the tests rest
// on this, and so does shelf standing right after book.
const char* kCatalog = "cat[v=1](book[id=1](\"Hello\"),shelf,box[k=2](\"t\"))";

std::vector<std::string> Texts(const CScriptedPrompt& p)
{
    return p.Texts();
}

} // namespace

// Each row builds its own document, runs InsertNewItem on the selected item and compares dump and
// messages. A name makes an element with the value as its text child; with an empty name the value
// alone becomes the child. A second top-level element and an insert under a text item are turned
// down without a message.
TEST(ItemCommands, InsertNewItem)
{
    struct Case {
        const char* name;
        const char* tree;   // "" an empty tree
        const char* select; // "" nothing
        const char* itemName;
        const char* value;
        const char* after;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"element and value under an element",
         "cat(shelf)",
         "shelf",
         "book",
         "Hello",
         "cat\n  shelf\n    book\n      \"Hello\"\n",
         {}},
        {"value only under an element", "cat(shelf)", "shelf", "", "Hello", "cat\n  shelf\n    \"Hello\"\n", {}},
        {"after the last child", "cat(a,b)", "cat", "c", "", "cat\n  a\n  b\n  c\n", {}},
        {"element into an empty tree", "", "", "root", "", "root\n", {}},
        {"value only into an empty tree", "", "", "", "Hello", "", {str::kTopLevelNeedsName}},
        {"second top-level item", "cat", "", "more", "", "cat\n", {}},
        {"under a text item", "cat(\"t\")", "t", "x", "", "cat\n  \"t\"\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d(c.tree);
        if (*c.select)
            d.tree.SelectItem(d[c.select]);
        d.commands.InsertNewItem(c.itemName, c.value);
        EXPECT_EQ(d.Dump(), c.after);
        EXPECT_EQ(Texts(d.prompt), c.messages);
        // The selection stays and nothing is expanded.
        EXPECT_EQ(d.tree.GetSelectedItem(), *c.select ? d[c.select] : TreeItem());
        // Next() gives an empty item once the walk is done, and as the loop's condition that ends
        // it.
        for (CTreeWalk walk(d.tree, {}); const TreeItem item = walk.Next();)
            EXPECT_FALSE(d.tree.IsExpanded(item));
    }
}

TEST(ItemCommands, InsertedElementHasItsRecordAndImages)
{
    Doc d("cat");
    d.tree.SelectItem(d["cat"]);
    d.commands.InsertNewItem("book", "Hello");
    // The book was inserted after the tree was built, so it is reached through its parent and not
    // by its label.
    const TreeItem book = d.tree.GetChildItem(d["cat"]);
    const CXMLItem* record = CXMLEditorDoc::GetItemRecord(d.tree, book);
    ASSERT_TRUE(record);
    EXPECT_EQ(d.tree.GetItemText(book), "book");
    EXPECT_EQ(d.tree.GetItemText(d.tree.GetChildItem(book)), "Hello"); // the value is its text child
    EXPECT_EQ(record->GetPropertyCount(), 0);
    EXPECT_EQ(d.tree.GetItemImage(book), kImageElementClosed);
    EXPECT_EQ(d.tree.GetItemSelectedImage(book), kImageElementOpen);
    const TreeItem text = d.tree.GetChildItem(book);
    EXPECT_TRUE(d.tree.IsTextItem(text));
    EXPECT_TRUE(d.tree.IsBold(text));
    EXPECT_EQ(d.tree.GetItemImage(text), kImageText);
}

TEST(ItemCommands, DeleteTakesTheItemAndItsSubtreeOnly)
{
    Doc d(kCatalog);
    d.tree.SelectItem(d["book"]);
    // The answer is set before the command runs, because the command asks and acts on the answer
    // within the one call.
    d.prompt.m_answers = {MsgAnswer::No};
    d.commands.DeleteSelectedItem();
    EXPECT_EQ(Texts(d.prompt), std::vector<std::string>{str::kDeleteItemAsk});
    EXPECT_EQ(d.prompt.m_shown[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(d.prompt.m_shown[0].icon, MsgIcon::Question);
    // After No all six items are still there. Yes then takes book together with its text, so four
    // remain in the dump.
    EXPECT_EQ(d.tree.GetCount(), 6u);
    d.prompt.m_answers = {MsgAnswer::Yes};
    d.commands.DeleteSelectedItem();
    EXPECT_EQ(d.Dump(), "cat [v=1]\n  shelf\n  box [k=2]\n    \"t\"\n");
    EXPECT_EQ(d.tree.GetSelectedItem(), d["shelf"]); // the store's choice: the next sibling
}

TEST(ItemCommands, EditSetsTheLabelOnly)
{
    Doc d("cat(\"old\")");
    d.tree.SelectItem(d["old"]);
    d.commands.EditSelectedItem("new\ntext");
    // The item is still found under "old", the label it was built with: d[...] does not follow a
    // change of label.
    EXPECT_EQ(d.tree.GetItemText(d["old"]), "new\ntext");
}

// A text item is never empty: the saved file would hold no text there, and loading it
// again no item. Every way to one is refused, changes nothing and marks nothing.
TEST(ItemCommands, ATextItemIsNeverEmpty)
{
    CMemoryClipboard clipboard;
    CClipboardScope scope(clipboard);
    struct Case {
        const char* name;
        // A plain function pointer is enough, as none of these lambdas captures anything; each
        // works on the document handed to it.
        void (*run)(Doc& d);
        std::vector<std::string> messages;
    };
    // Edit and Paste tell the user why nothing happened. The rename, the insert without name and
    // value and the direct document calls refuse without a message, the document calls through a
    // result that tests as false.
    const Case cases[] = {
        {"Edit item with an empty text",
         [](Doc& d) {
             d.tree.SelectItem(d["t"]);
             d.commands.EditSelectedItem("");
         },
         {str::kEmptyNamesNotAllowed}},
        {"Paste from clipboard of an empty text",
         [](Doc& d) {
             Clipboard().SetText("");
             d.tree.SelectItem(d["t"]);
             d.commands.PasteFromClipboard();
         },
         {str::kClipboardHoldsNoText}},
        {"a rename to nothing", [](Doc& d) { d.commands.RenameItem(d["t"], ""); }, {}},
        {"the document's label edit", [](Doc& d) { EXPECT_FALSE(d.doc.SetItemLabel(d["t"], "")); }, {}},
        {"the document's text insert",
         [](Doc& d) { EXPECT_FALSE(d.doc.InsertText(d["e"], InsertPos::AtLast(), "")); },
         {}},
        {"Insert item with a name and no value: no text below it",
         [](Doc& d) {
             d.tree.SelectItem(d["e"]);
             d.commands.InsertNewItem("", "");
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d("e(\"t\")");
        // Building the tree goes through the document's edit operations, so the flag is cleared
        // here. Only then does IsModified() below speak about run alone.
        d.doc.SetModifiedFlag(false);
        c.run(d);
        EXPECT_EQ(d.Dump(), "e\n  \"t\"\n");
        EXPECT_EQ(Texts(d.prompt), c.messages);
        EXPECT_FALSE(d.doc.IsModified());
    }
}

// A character no XML file can hold (a control character, U+FFFE, U+FFFF) is refused
// wherever a text comes in, named in the message; tab and line breaks are kept.
TEST(ItemCommands, TextsAnXmlFileCannotHoldAreRefused)
{
    // The literal with \x01 is written in two pieces because a hex escape takes in all the hex
    // digits that follow it: "\x01b" would be the single character 0x1B.
    const struct {
        const char* text;
        const char* code; // null: taken
    } texts[] = {{"tab\tline\ncr\r", nullptr},
                 {"\x7F \xEF\xBF\xBD \xF0\x9F\x98\x80", nullptr},
                 {"a\x01"
                  "b",
                  "U+0001"},
                 {"\x1F", "U+001F"},
                 {"x\xEF\xBF\xBE", "U+FFFE"},
                 {"\xEF\xBF\xBF", "U+FFFF"}};
    for (const auto& t : texts) {
        SCOPED_TRACE(t.text);
        const std::optional<std::string> problem = UnstorableTextProblem(t.text);
        EXPECT_EQ(problem.has_value(), t.code != nullptr);
        if (problem && t.code) {
            // The parentheses belong to the search, so the message must hold the whole code and
            // not merely a longer one that starts the same way.
            EXPECT_NE(problem->find(std::string("(") + t.code + ")"), std::string::npos) << *problem;
        }
    }

    CMemoryClipboard clipboard;
    CClipboardScope scope(clipboard);
    // All four ways must give this same message, filled in with the code of the one bad character.
    // RenameItem gives it too, although it refuses an empty text silently.
    const std::string message = text::Format(str::kTextHoldsUnstorableChar, {"U+0002"});
    void (*const ways[])(Doc&) = {
        [](Doc& d) {
            d.tree.SelectItem(d["t"]);
            d.commands.EditSelectedItem("x\x02");
        },
        [](Doc& d) {
            Clipboard().SetText("x\x02");
            d.tree.SelectItem(d["t"]);
            d.commands.PasteFromClipboard();
        },
        [](Doc& d) { d.commands.RenameItem(d["t"], "x\x02"); },
        [](Doc& d) {
            d.tree.SelectItem(d["e"]);
            // The name n is valid, but the bad value stops the whole insert: the dump below shows
            // no n element left behind without its text.
            d.commands.InsertNewItem("n", "x\x02");
        },
    };
    for (auto way : ways) {
        Doc d("e(\"t\")");
        d.doc.SetModifiedFlag(false);
        way(d);
        EXPECT_EQ(d.Dump(), "e\n  \"t\"\n");
        EXPECT_EQ(Texts(d.prompt), std::vector<std::string>{message});
        EXPECT_FALSE(d.doc.IsModified());
    }
}

TEST(ItemCommands, MovesCarryTheEditedRowsAndShowCollapsed)
{
    Doc d("cat(a[p=1](a1(a11)),b[q=2](\"bt\"),c)");
    d.tree.SelectItem(d["b"]);
    d.tree.Expand(d["b"], TreeExpand::Expand);
    // These rows stand for edits in the property pane that b's record does not have yet. The move
    // stores them, so q=2 becomes q=edited and r is added.
    d.panes.m_rows = {{"q", "edited"}, {"r", "new"}};
    d.panes.m_hasRows = true;
    d.commands.MoveItemUp();
    EXPECT_EQ(d.Dump(), "cat\n  b [q=edited r=new]\n    \"bt\"\n  a [p=1]\n    a1\n      a11\n  c\n");
    EXPECT_EQ(d.tree.GetSelectedItem(), d["b"]);
    EXPECT_FALSE(d.tree.IsExpanded(d["b"]));
    // Not offered at the top: nothing happens.
    d.commands.MoveItemUp();
    EXPECT_EQ(d.tree.GetRow(d["b"]), 0);

    d.tree.SelectItem(d["a"]);
    d.tree.Expand(d["a"], TreeExpand::Expand);
    d.tree.Expand(d["a1"], TreeExpand::Expand);
    // m_hasRows is still true from the first half, so only the rows are exchanged. They now belong
    // to a, the selected item, and b keeps the properties it was given before.
    d.panes.m_rows = {{"p", "9"}};
    d.commands.MoveItemDown();
    EXPECT_EQ(d.Dump(), "cat\n  b [q=edited r=new]\n    \"bt\"\n  c\n  a [p=9]\n    a1\n      a11\n");
    EXPECT_EQ(d.tree.GetSelectedItem(), d["a"]);
    EXPECT_FALSE(d.tree.IsExpanded(d["a"]));
    EXPECT_FALSE(d.tree.IsExpanded(d["a1"]));
    // a is the last child by now, at row 2 of 0 to 2, so a further move down leaves it there.
    d.commands.MoveItemDown();
    EXPECT_EQ(d.tree.GetRow(d["a"]), 2);
}

// The remembered a1 is not the item being moved, but it lies in the subtree of a, and that is
// enough for it to be forgotten.
TEST(ItemCommands, MoveForgetsRememberedItemsInside)
{
    Doc d("cat(a(a1),b)");
    d.tree.SelectItem(d["a1"]);
    d.commands.CopyItem();
    d.tree.SelectItem(d["a"]);
    d.commands.MoveItemDown();
    EXPECT_FALSE(d.commands.RemembersItem());
}

TEST(ItemCommands, ExpandAndCollapseAll)
{
    Doc d("cat(a(a1(x)),b),top2(c(\"t\"))");
    d.commands.ExpandAll({});
    // x, b and the text "t" are left out of the list, as they have no children to show.
    for (const char* label : {"cat", "a", "a1", "top2", "c"})
        EXPECT_TRUE(d.tree.IsExpanded(d[label])) << label;
    d.commands.CollapseAll({});
    for (CTreeWalk walk(d.tree, {}); const TreeItem item = walk.Next();)
        EXPECT_FALSE(d.tree.IsExpanded(item));
    // With a start item only its subtree is affected: a1 opens, while cat above it stays closed.
    d.commands.ExpandAll(d["a"]);
    EXPECT_TRUE(d.tree.IsExpanded(d["a1"]));
    EXPECT_FALSE(d.tree.IsExpanded(d["cat"]));
    // Down to a depth: the levels below stay as they are.
    d.commands.CollapseAll({});
    // The top level counts as 1, so a depth of 2 opens cat and a but leaves a1, on the third
    // level, closed.
    d.commands.ExpandAll({}, 2);
    EXPECT_TRUE(d.tree.IsExpanded(d["cat"]) && d.tree.IsExpanded(d["a"]));
    EXPECT_FALSE(d.tree.IsExpanded(d["a1"]));
}

TEST(ItemCommands, CutThenPasteMovesAndForgets)
{
    Doc d(kCatalog);
    d.tree.SelectItem(d["book"]);
    d.commands.CutItem();
    EXPECT_TRUE(d.commands.RemembersItem());
    EXPECT_EQ(d.tree.GetCount(), 6u); // a cut item stays until the paste
    d.tree.SelectItem(d["shelf"]);
    d.commands.PasteItem();
    EXPECT_EQ(d.Dump(), "cat [v=1]\n  shelf\n    book [id=1]\n      \"Hello\"\n  box [k=2]\n    \"t\"\n");
    EXPECT_FALSE(d.commands.RemembersItem()); // Paste is no longer offered
    EXPECT_EQ(d.tree.GetSelectedItem(), d["shelf"]);
    EXPECT_FALSE(d.tree.IsExpanded(d["book"]));
    // The first paste used up the cut, so this one has nothing to insert and the count stays at
    // six.
    d.commands.PasteItem();
    EXPECT_EQ(d.tree.GetCount(), 6u);
}

TEST(ItemCommands, CopyPastedThreeTimesGivesIndependentCopies)
{
    Doc d(kCatalog);
    d.tree.SelectItem(d["book"]);
    d.commands.CopyItem();
    d.tree.SelectItem(d["shelf"]);
    // Unlike a cut, a copy stays remembered after a paste, so one CopyItem serves all three.
    for (int i = 0; i < 3; ++i)
        d.commands.PasteItem();
    EXPECT_TRUE(d.commands.RemembersItem());
    EXPECT_EQ(d.tree.GetChildCount(d["shelf"]), 3);
    // Editing one copy leaves the others and the source as they were.
    const TreeItem second = d.tree.GetChildAt(d["shelf"], 1);
    std::vector<CPropertyMap::Entry> props{{"id", "changed"}};
    d.doc.SetItemProperties(second, props);
    d.doc.SetItemLabel(d.tree.GetChildItem(second), "Bye");
    EXPECT_EQ(d.Dump(), "cat [v=1]\n"
                        "  book [id=1]\n    \"Hello\"\n"
                        "  shelf\n"
                        "    book [id=1]\n      \"Hello\"\n"
                        "    book [id=changed]\n      \"Bye\"\n"
                        "    book [id=1]\n      \"Hello\"\n"
                        "  box [k=2]\n    \"t\"\n");
    // Compares addresses: two records with equal contents could otherwise pass for one that is
    // shared.
    EXPECT_NE(CXMLEditorDoc::GetItemRecord(d.tree, second), CXMLEditorDoc::GetItemRecord(d.tree, d["book"]));
}

TEST(ItemCommands, PasteIntoTheSourceIsRefused)
{
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "copy");
        Doc d("cat(a(b(c)))");
        d.tree.SelectItem(d["a"]);
        cut ? d.commands.CutItem() : d.commands.CopyItem();
        // The item a is the source itself and c lies two levels below it, so both the same item
        // and a descendant are tried.
        for (const char* target : {"a", "c"}) {
            // The prompt keeps every message it was shown, so those of the previous target are
            // dropped first.
            d.prompt.Clear();
            d.tree.SelectItem(d[target]);
            d.commands.PasteItem();
            EXPECT_EQ(Texts(d.prompt), std::vector<std::string>{str::kPasteIntoSource});
            EXPECT_EQ(d.Dump(), "cat\n  a\n    b\n      c\n");
            // A refused paste must not use up the remembered item; the next target in this loop
            // depends on it.
            EXPECT_TRUE(d.commands.RemembersItem());
        }
    }
}

// The cut b is still in the tree, inside a, and goes when a is deleted. If it stayed remembered, a
// later paste would reach for an item that no longer exists.
TEST(ItemCommands, DeletingTheParentForgetsTheCut)
{
    Doc d("cat(a(b),c)");
    d.tree.SelectItem(d["b"]);
    d.commands.CutItem();
    d.tree.SelectItem(d["a"]);
    d.prompt.m_answers = {MsgAnswer::Yes};
    d.commands.DeleteSelectedItem();
    EXPECT_FALSE(d.commands.RemembersItem());
}

TEST(ItemCommands, CopySubtreeKeepsEverythingAndStartsCollapsed)
{
    Doc d("cat(a[p=1](\"t1\",a1[q=2](\"t2\")),b)");
    // The source is opened and a1 inside it selected, so that the checks below can show that the
    // copy takes over neither state.
    d.tree.Expand(d["a"], TreeExpand::Expand);
    d.tree.SelectItem(d["a1"]);
    // The new parent comes before the source in the arguments. The position after b makes the copy
    // the last child of cat.
    const TreeItem copy = CopySubtree(d.doc, d["cat"], d["a"], InsertPos::AfterItem(d["b"]));
    ASSERT_TRUE(copy);
    EXPECT_EQ(d.Dump(), "cat\n  a [p=1]\n    \"t1\"\n    a1 [q=2]\n      \"t2\"\n  b\n"
                        "  a [p=1]\n    \"t1\"\n    a1 [q=2]\n      \"t2\"\n");
    EXPECT_FALSE(d.tree.IsExpanded(copy));
    EXPECT_EQ(d.tree.GetSelectedItem(), d["a1"]);
    EXPECT_TRUE(d.tree.IsBold(d.tree.GetChildItem(copy)));
    EXPECT_EQ(d.tree.GetItemImage(copy), kImageElementClosed);
    // Into its own subtree: nothing.
    EXPECT_FALSE(CopySubtree(d.doc, d["a1"], d["a"], InsertPos::AtLast()));
}

TEST(ItemCommands, TextClipboard)
{
    CMemoryClipboard clipboard;
    CClipboardScope scope(clipboard);
    struct Case {
        const char* name;
        const char* select;
        const char* text;
        const char* label;
        std::vector<std::string> messages;
    };
    // A text item takes the clipboard's text as it is, with line breaks and quotes. For an element
    // the text is first reduced to a valid name, so my "name" loses its blank and quotes. If
    // nothing is left, as from "9 9", the label becomes A and both messages appear, in this order.
    const Case cases[] = {
        {"text item keeps it exactly", "t", "two\r\nlines \"q\"", "two\r\nlines \"q\"", {}},
        {"empty text into a text item: refused", "t", "", "t", {str::kClipboardHoldsNoText}},
        {"valid name", "e", "name_2", "name_2", {}},
        {"name with blanks and quotes", "e", "my \"name\"", "myname", {str::kEscapeCharsRemoved}},
        {"empty name", "e", "", "A", {str::kEmptyNameNotAllowed}},
        {"nothing valid", "e", "9 9", "A", {str::kEscapeCharsRemoved, str::kEmptyNameNotAllowed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d("e(\"t\")");
        clipboard.m_text = c.text;
        d.tree.SelectItem(d[c.select]);
        d.commands.PasteFromClipboard();
        EXPECT_EQ(d.tree.GetItemText(d[c.select]), c.label);
        EXPECT_EQ(Texts(d.prompt), c.messages);
    }
    Doc d("e(\"some text\")");
    d.tree.SelectItem(d["e"]);
    d.commands.CopyToClipboard();
    EXPECT_EQ(clipboard.m_text, "e");
    d.tree.SelectItem(d["some text"]);
    d.commands.CopyToClipboard();
    EXPECT_EQ(clipboard.m_text, "some text");
    // No text on the clipboard: nothing changes.
    clipboard.m_text.reset();
    d.commands.PasteFromClipboard();
    EXPECT_EQ(d.tree.GetItemText(d["some text"]), "some text");
}

// Every command on a document nested 100,000 levels deep: no recursion anywhere.
TEST(ItemCommands, HundredThousandLevels)
{
    // A routine that called itself once per level would be likely to run out of stack at this
    // depth.
    constexpr int kDepth = 100000;
    Doc d("root(side)");
    const TreeItem chain = BuildChain(d.doc, kDepth, d["root"]);
    // Counts the item itself along with everything below it, so a chain of kDepth items gives
    // kDepth.
    auto count = [&](TreeItem item) {
        size_t n = 0;
        for (CTreeWalk walk(d.tree, item); walk.Next();)
            ++n;
        return n;
    };
    // Goes down the chain one child at a time in a loop. The variable keeps naming this same item
    // later, even when it is no longer the lowest one.
    TreeItem deepest = chain;
    while (const TreeItem child = d.tree.GetChildItem(deepest))
        deepest = child;

    d.commands.ExpandAll({});
    // The deepest item has no children, so its parent is the lowest one that can be open.
    EXPECT_TRUE(d.tree.IsExpanded(d.tree.GetParentItem(deepest)));
    d.commands.CollapseAll({});
    EXPECT_FALSE(d.tree.IsExpanded(chain));

    // Copy and paste the chain into the side element, then cut that copy back.
    d.tree.SelectItem(chain);
    d.commands.CopyItem();
    d.tree.SelectItem(d["side"]);
    d.commands.PasteItem();
    const TreeItem copy = d.tree.GetChildItem(d["side"]);
    EXPECT_EQ(count(copy), size_t(kDepth));
    // The deepest item cannot take its own ancestor.
    d.tree.SelectItem(deepest);
    // The chain is still remembered from CopyItem, and deepest lies inside it, so this paste has
    // to be refused.
    d.commands.PasteItem();
    EXPECT_EQ(Texts(d.prompt), std::vector<std::string>{str::kPasteIntoSource});

    d.tree.SelectItem(copy);
    d.commands.CutItem();
    d.tree.SelectItem(deepest);
    d.commands.PasteItem();
    // The cut copy now hangs below deepest, so the chain holds both: 2 * 100000 = 200000 items.
    EXPECT_EQ(count(chain), size_t(2 * kDepth));
    d.tree.SelectItem(d["side"]);
    d.commands.MoveItemUp();
    // root has just two children, side and the chain, so side stands at row 0 after the move up
    // and at row 1 after the move down.
    EXPECT_EQ(d.tree.GetRow(d["side"]), 0);
    d.commands.MoveItemDown();
    EXPECT_EQ(d.tree.GetRow(d["side"]), 1);

    d.tree.SelectItem(deepest);
    d.commands.CopyToClipboard();
    d.commands.RenameItem(deepest, "deep");
    EXPECT_EQ(d.tree.GetItemText(deepest), "deep");
    EXPECT_TRUE(d.commands.IsSameOrDescendant(deepest, chain));

    d.tree.SelectItem(chain);
    d.prompt.m_answers = {MsgAnswer::Yes};
    d.commands.DeleteSelectedItem();
    // The copy hung inside the chain and went with it; only root and side are left.
    EXPECT_EQ(d.tree.GetCount(), 2u);
}
