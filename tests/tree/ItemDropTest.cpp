// Dropping a dragged tree item: the target rule, moving and copying a subtree,
// refusing a drop onto the item itself or below it, and the drag cursors.

#include <gtest/gtest.h>

#include "model/StringTable.h"
#include "store/TreeWalk.h"
#include "tree/TreeFixture.h"
#include "widgets/DragCursors.h"

using namespace treetest;
using Result = CItemCommands::DropResult;

namespace {

const char* kCatalog = "cat(book[id=1](\"Hello\",title[t=2]),shelf[s=3],\"loose\")";

} // namespace

TEST(ItemDrop, DropsByTable)
{
    // A row names the dragged item, the item under the mouse and whether to copy, then what
    // DropItem returns, the dump after it and the messages shown.
    struct Case {
        const char* name;
        const char* source;
        const char* target; // "" no item under the mouse
        bool copy;
        Result result;
        const char* after;
        std::vector<std::string> messages;
    };
    // The expected dump for each row in which the drop does not take place.
    const char* unchanged = "cat\n"
                            "  book [id=1]\n"
                            "    \"Hello\"\n"
                            "    title [t=2]\n"
                            "  shelf [s=3]\n"
                            "  \"loose\"\n";
    // Refused and NoTarget both leave the tree alone but differ for the user: a drop onto the
    // source or below it shows a message, while one onto a text item or empty space is silent. A
    // dropped item becomes the last child of its target, so dropping book onto its own parent cat
    // moves it behind "loose".
    const Case cases[] = {
        {"move a subtree",
         "book",
         "shelf",
         false,
         Result::Moved,
         "cat\n  shelf [s=3]\n    book [id=1]\n      \"Hello\"\n      title [t=2]\n  \"loose\"\n",
         {}},
        {"copy a subtree",
         "book",
         "shelf",
         true,
         Result::Copied,
         "cat\n  book [id=1]\n    \"Hello\"\n    title [t=2]\n  shelf [s=3]\n    book [id=1]\n      \"Hello\"\n"
         "      title [t=2]\n  \"loose\"\n",
         {}},
        {"onto its own parent: last among its siblings",
         "book",
         "cat",
         false,
         Result::Moved,
         "cat\n  shelf [s=3]\n  \"loose\"\n  book [id=1]\n    \"Hello\"\n    title [t=2]\n",
         {}},
        {"a text item onto an element",
         "loose",
         "title",
         false,
         Result::Moved,
         "cat\n  book [id=1]\n    \"Hello\"\n    title [t=2]\n      \"loose\"\n  shelf [s=3]\n",
         {}},
        {"onto itself", "book", "book", false, Result::Refused, unchanged, {str::kPasteIntoSource}},
        {"onto itself, copying", "book", "book", true, Result::Refused, unchanged, {str::kPasteIntoSource}},
        {"onto a descendant", "cat", "title", false, Result::Refused, unchanged, {str::kPasteIntoSource}},
        {"onto a text item", "shelf", "Hello", false, Result::NoTarget, unchanged, {}},
        {"onto empty space", "shelf", "", false, Result::NoTarget, unchanged, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d(kCatalog);
        d.tree.SelectItem(d[c.source]);
        const TreeItem target = *c.target ? d[c.target] : TreeItem{};
        EXPECT_EQ(d.commands.DropItem(d[c.source], target, c.copy), c.result);
        EXPECT_EQ(d.Dump(), c.after);
        EXPECT_EQ(d.prompt.Texts(), c.messages);
    }
}

TEST(ItemDrop, RefusalMessageKeepsItsDoubleBlank)
{
    EXPECT_STREQ(str::kPasteIntoSource,
                 "Cannot do this because the destination is the same item  or is the subitem of the source!");
}

TEST(ItemDrop, OnlyElementsAreTargets)
{
    Doc d(kCatalog);
    EXPECT_EQ(d.commands.FindDropTarget(d["shelf"]), d["shelf"]);
    // A text item gives no target at all; the search does not move up to book, the element around
    // "Hello".
    EXPECT_EQ(d.commands.FindDropTarget(d["Hello"]), TreeItem{});
    EXPECT_EQ(d.commands.FindDropTarget(TreeItem{}), TreeItem{});
}

TEST(ItemDrop, CopyHasItsOwnRecordsAndTheEditedRows)
{
    Doc d(kCatalog);
    d.tree.SelectItem(d["book"]);
    // Rows edited in the property pane but not yet stored go with the drop.
    d.panes.m_rows = {{"id", "9"}, {"new", "x"}};
    d.panes.m_hasRows = true;
    ASSERT_EQ(d.commands.DropItem(d["book"], d["shelf"], true), Result::Copied);
    const TreeItem copy = d.tree.GetChildItem(d["shelf"]);
    EXPECT_EQ(d.tree.GetItemText(copy), "book");
    EXPECT_NE(CXMLEditorDoc::GetItemRecord(d.tree, copy), CXMLEditorDoc::GetItemRecord(d.tree, d["book"]));
    EXPECT_EQ(d.Dump(), "cat\n  book [id=9 new=x]\n    \"Hello\"\n    title [t=2]\n  shelf [s=3]\n"
                        "    book [id=9 new=x]\n      \"Hello\"\n      title [t=2]\n  \"loose\"\n");
    // The copy is collapsed and not selected; the source stays selected.
    EXPECT_FALSE(d.tree.IsExpanded(copy));
    EXPECT_EQ(d.tree.GetSelectedItem(), d["book"]);
    // Changing the copy's record leaves the source's alone.
    CXMLEditorDoc::GetItemRecord(d.tree, copy)->SetProperty("id", "copy", true);
    // The first and the last place of the text are the same, so there is no second one in the
    // dump: the source did not change along with the copy.
    EXPECT_EQ(d.Dump().find("id=copy"), d.Dump().rfind("id=copy"));
}

// The remembered title is not dragged itself but lies inside book, which is. A move takes the
// whole subtree, and an item remembered anywhere in it is forgotten, whether it was cut or copied.
TEST(ItemDrop, MovingTheRememberedItemForgetsIt)
{
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "copied");
        Doc d(kCatalog);
        d.tree.SelectItem(d["title"]);
        cut ? d.commands.CutItem() : d.commands.CopyItem();
        d.tree.SelectItem(d["book"]);
        ASSERT_EQ(d.commands.DropItem(d["book"], d["shelf"], false), Result::Moved);
        EXPECT_FALSE(d.commands.RemembersItem());
        d.tree.SelectItem(d["shelf"]);
        // The dump is taken with shelf selected, an element that could receive a paste. That it
        // stays the same shows that nothing was left to paste.
        const std::string before = d.Dump();
        d.commands.PasteItem();
        EXPECT_EQ(d.Dump(), before);
    }
}

TEST(ItemDrop, DeepTreesNeedNoRecursion)
{
    constexpr int kDepth = 100000;
    Doc d("r(a,b)");
    // The chain of kDepth items goes below a, and top is its first item. The loop then finds the
    // last one without recursion.
    const TreeItem top = BuildChain(d.doc, kDepth, d["a"]);
    TreeItem bottom = top;
    while (const TreeItem child = d.tree.GetChildItem(bottom))
        bottom = child;
    // Onto its own deepest item: refused.
    EXPECT_EQ(d.commands.DropItem(top, bottom, false), Result::Refused);
    // Copied and moved whole.
    EXPECT_EQ(d.commands.DropItem(top, d["b"], true), Result::Copied);
    // Comes after the copy on purpose of the counts below: b now holds two whole chains, the copy
    // and the moved original, and a is empty.
    EXPECT_EQ(d.commands.DropItem(top, d["b"], false), Result::Moved);
    int depthUnderB = 0;
    // Goes down by first children only, so it measures one of the two chains under b, not their
    // sum.
    for (TreeItem i = d.tree.GetChildItem(d["b"]); i; i = d.tree.GetChildItem(i))
        ++depthUnderB;
    EXPECT_EQ(depthUnderB, kDepth);
    int items = 0;
    for (CTreeWalk walk(d.tree, {}); walk.Next();)
        ++items;
    // The three items r, a and b and two chains: 3 + 2 * 100000 = 200003.
    EXPECT_EQ(items, 3 + 2 * kDepth);
}

TEST(DragCursors, ChosenByTargetCopyAndCount)
{
    struct Case {
        bool target, copy;
        int count;
        DragCursorId cursor;
    };
    // Without a target the cursor is the no-drop one, whatever the other two values are. With one,
    // only a count of exactly 1 gives the single-item cursor; a count of 0 falls to the one for
    // many.
    const Case cases[] = {
        {false, false, 1, kCursorNoDrop},  {false, true, 3, kCursorNoDrop},   {true, false, 1, kCursorMoveOne},
        {true, true, 1, kCursorCopyOne},   {true, false, 2, kCursorMoveMany}, {true, true, 2, kCursorCopyMany},
        {true, false, 0, kCursorMoveMany},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << c.copy << c.count);
        EXPECT_EQ(ChooseDragCursor(c.target, c.copy, c.count), c.cursor);
    }
}
