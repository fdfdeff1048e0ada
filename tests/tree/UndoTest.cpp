// Undo and redo of the item and property commands on a document with a history:
// every command undone gives the bytes from before it and redone those from after
// it; a long random sequence comes back entirely; the modified flag follows the
// history through saves; deleted subtrees are kept, not copied, and freed with
// their step.

#include <gtest/gtest.h>

#include <random>

#include "model/EditStep.h"
#include "model/StringTable.h"
#include "services/Clipboard.h"
#include "store/ListRows.h"
#include "store/TreeWalk.h"
#include "support/TestSupport.h"
#include "tree/TreeFixture.h"

using namespace treetest;

namespace {

// book comes first, shelf has no children and box comes last, so each of the two moves has a
// sibling to pass, and the inserts, pastes and drops have an empty element to go to.
const char* kCatalog = "cat[v=1](book[id=1](\"Hello\"),shelf,box[k=2](\"t\"))";

} // namespace

// Each row runs on a new document. The state is taken before and after the command, then undo,
// redo and a second undo must give exactly these two texts again.
TEST(Undo, EveryCommandUndoesAndRedoesToTheSameBytes)
{
    struct Case {
        const char* name;
        const char* step; // the name the history gives the step
        // A plain function pointer: the lambdas capture nothing, so all they work on must come
        // through d.
        void (*run)(UndoDoc& d);
    };
    // Every row must change the state and leave exactly one step with the given name. That
    // includes the rename to a<b, which is expected to be recorded like any other rename.
    const Case cases[] = {
        {"insert element with value", str::kStepInsertItem,
         [](UndoDoc& d) {
             d.tree.SelectItem(d["shelf"]);
             d.commands.InsertNewItem("novel", "Once");
         }},
        {"insert value only", str::kStepInsertItem,
         [](UndoDoc& d) {
             d.tree.SelectItem(d["shelf"]);
             d.commands.InsertNewItem("", "loose text");
         }},
        {"delete an element with its subtree", str::kStepDeleteItem,
         [](UndoDoc& d) {
             d.tree.SelectItem(d["book"]);
             // The answer has to be in place before the command runs, because the delete asks
             // first.
             d.prompt.m_answers = {MsgAnswer::Yes};
             d.commands.DeleteSelectedItem();
         }},
        {"delete a text item", str::kStepDeleteItem,
         [](UndoDoc& d) {
             d.tree.SelectItem(d.tree.GetChildItem(d["book"]));
             d.prompt.m_answers = {MsgAnswer::Yes};
             d.commands.DeleteSelectedItem();
         }},
        {"edit a text item", str::kStepEditItem,
         [](UndoDoc& d) {
             d.tree.SelectItem(d.tree.GetChildItem(d["book"]));
             d.commands.EditSelectedItem("Goodbye");
         }},
        {"rename an element", str::kStepRenameItem, [](UndoDoc& d) { d.commands.RenameItem(d["book"], "tome"); }},
        {"rename with a bad name", str::kStepRenameItem, [](UndoDoc& d) { d.commands.RenameItem(d["book"], "a<b"); }},
        {"move up", str::kStepMoveItemUp,
         [](UndoDoc& d) {
             d.tree.SelectItem(d["box"]);
             d.commands.MoveItemUp();
         }},
        {"move down the first child", str::kStepMoveItemDown,
         [](UndoDoc& d) {
             d.tree.SelectItem(d["book"]);
             d.commands.MoveItemDown();
         }},
        {"paste a copy", str::kStepPaste,
         [](UndoDoc& d) {
             d.tree.SelectItem(d["book"]);
             d.commands.CopyItem();
             d.tree.SelectItem(d["shelf"]);
             d.commands.PasteItem();
         }},
        {"paste after cut", str::kStepPaste,
         [](UndoDoc& d) {
             d.tree.SelectItem(d["box"]);
             // The cut must not record a step of its own: the count of 1 checked below leaves room
             // for the paste alone.
             d.commands.CutItem();
             d.tree.SelectItem(d["shelf"]);
             d.commands.PasteItem();
         }},
        {"paste text into a label", str::kStepPasteLabel,
         [](UndoDoc& d) {
             static CMemoryClipboard clipboard;
             CClipboardScope scope(clipboard);
             clipboard.SetText("fromClipboard");
             d.tree.SelectItem(d["shelf"]);
             d.commands.PasteFromClipboard();
         }},
        {"drop a subtree onto an element", str::kStepDrop,
         [](UndoDoc& d) {
             d.tree.SelectItem(d["book"]);
             // The last argument is false for a move; the next row passes true for a copy.
             d.commands.DropItem(d["book"], d["shelf"], false);
         }},
        {"drop a copy of a subtree (Ctrl)", str::kStepDrop,
         [](UndoDoc& d) {
             d.tree.SelectItem(d["book"]);
             d.commands.DropItem(d["book"], d["shelf"], true);
         }},
        {"properties written back from the rows", str::kStepAddProperty,
         [](UndoDoc& d) {
             d.tree.SelectItem(d["book"]);
             // Nothing is edited inside the step below. The new row lang reaches the record
             // through StoreItemProperties of the fake panes, which acts only while m_hasRows is
             // set and only for the selected item, hence the selection first.
             d.panes.m_hasRows = true;
             d.panes.m_rows = {{"id", "1"}, {"lang", "en"}};
             CEditStep step(d.doc, str::kStepAddProperty);
         }},
        {"all properties deleted", str::kStepDeleteAllProperties,
         [](UndoDoc& d) {
             d.tree.SelectItem(d["cat"]);
             d.panes.m_hasRows = true;
             // Empty rows with m_hasRows set mean an element without properties; with the flag
             // off, the panes would write nothing at all.
             d.panes.m_rows = {};
             CEditStep step(d.doc, str::kStepDeleteAllProperties);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UndoDoc d(kCatalog);
        const std::string before = d.State();
        c.run(d);
        const std::string after = d.State();
        ASSERT_NE(after, before);
        ASSERT_TRUE(d.history.CanUndo());
        EXPECT_EQ(d.history.Count(), 1); // one command, one step
        EXPECT_EQ(d.history.UndoName(), c.step);
        d.panes.m_hasRows = false; // the rows are shown afresh after a replay
        ASSERT_TRUE(d.doc.Undo());
        EXPECT_EQ(d.State(), before);
        EXPECT_EQ(d.history.RedoName(), c.step);
        ASSERT_TRUE(d.doc.Redo());
        EXPECT_EQ(d.State(), after);
        // A second undo shows that the redo left the step able to run backwards again.
        ASSERT_TRUE(d.doc.Undo());
        EXPECT_EQ(d.State(), before);
    }
}

// Each command here is a real call that ends without a change: a move with nowhere to go, a rename
// to the same name, a delete answered with No, and rows equal to the record. None may leave an
// empty step that the user would have to undo.
TEST(Undo, CommandsThatChangeNothingMakeNoStep)
{
    UndoDoc d(kCatalog);
    d.tree.SelectItem(d["cat"]);
    d.commands.MoveItemUp(); // no sibling before it
    d.commands.RenameItem(d["cat"], "cat");
    d.prompt.m_answers = {MsgAnswer::No};
    d.commands.DeleteSelectedItem();
    d.panes.m_hasRows = true;
    d.panes.m_rows = {{"v", "1"}}; // the rows as the record has them
    {
        // The inner block ends the step before the count is read.
        CEditStep step(d.doc, str::kStepAddProperty);
    }
    EXPECT_EQ(d.history.Count(), 0);
}

TEST(Undo, SelectionFollowsTheStep)
{
    UndoDoc d(kCatalog);
    d.tree.SelectItem(d["book"]);
    d.prompt.m_answers = {MsgAnswer::Yes};
    d.commands.DeleteSelectedItem();
    const TreeItem afterDelete = d.tree.GetSelectedItem();
    EXPECT_NE(afterDelete, d["book"]);
    // Moves the selection off the items of the step: an undo that left the selection alone would
    // now leave cat selected instead of book.
    d.tree.SelectItem(d["cat"]);
    d.doc.Undo();
    // The deleted item is back under its own handle, and selected.
    EXPECT_EQ(d.tree.GetSelectedItem(), d["book"]);
    // book was the first child of cat, so row 0 is its old place.
    EXPECT_EQ(d.tree.GetRow(d["book"]), 0);
    d.doc.Redo();
    EXPECT_EQ(d.tree.GetSelectedItem(), afterDelete);
}

TEST(Undo, StepShowsTheRowsAsTheyWereBeforeAndAfterIt)
{
    // Panes that show rows in an order of their own, with a selection.
    struct CShowingPanes : CFakePanes {
        // now is what the panes claim to show when asked; replayed is what the latest undo or redo
        // handed back to them.
        CRowsShown now, replayed;
        CRowsShown RowsShown() const override { return now; }
        void EndReplay(const CRowsShown& rows) override { replayed = rows; }
    };
    UndoDoc d(kCatalog);
    // m_hasRows stays false in these panes, so they write no rows into the record and the only
    // edit in the step is the direct SetItemProperty.
    CShowingPanes panes;
    panes.m_doc = &d.doc;
    panes.m_commands = &d.commands;
    d.doc.SetPanes(&panes);
    const TreeItem book = d["book"];
    d.tree.SelectItem(book);
    // The two only have to differ from each other. They need not fit the record: book has no
    // property x.
    const CRowsShown before{book, {"x", "id"}, {1}}, after{book, {"x", "id", "new"}, {0, 2}};
    // The order matters: now holds the first rows before the step begins and gets the second ones
    // before the step's block ends, so the step can meet both.
    panes.now = before;
    {
        CEditStep step(d.doc, str::kStepAddProperty);
        d.doc.SetItemProperty(book, "new", "n", false);
        panes.now = after;
    }
    const auto same = [](const CRowsShown& a, const CRowsShown& b) {
        return a.item == b.item && a.order == b.order && a.selected == b.selected;
    };
    ASSERT_TRUE(d.doc.Undo());
    EXPECT_TRUE(same(panes.replayed, before));
    ASSERT_TRUE(d.doc.Redo());
    EXPECT_TRUE(same(panes.replayed, after));
    // The local panes are destroyed before d, so the document must go back to the fixture's own
    // panes while both still exist.
    d.doc.SetPanes(&d.panes);
}

TEST(Undo, DeletedSubtreeIsKeptByItsStepAndFreedWithIt)
{
    UndoDoc d("cat(shelf)");
    d.tree.SelectItem(d["shelf"]);
    const TreeItem chain = BuildChain(d.doc, 1000, d["shelf"]);
    d.history.Clear(); // the build is not a user's step
    const size_t count = d.tree.GetCount();
    d.tree.SelectItem(chain);
    d.prompt.m_answers = {MsgAnswer::Yes};
    d.commands.DeleteSelectedItem();
    // Detached, not copied: the same items, the same handle.
    EXPECT_EQ(d.tree.GetCount(), count);
    EXPECT_TRUE(d.tree.IsDetached(chain));
    d.doc.Undo();
    EXPECT_FALSE(d.tree.IsDetached(chain));
    // Takes the chain out of the document once more, so that the history is cleared with the
    // delete done and not undone.
    d.doc.Redo();
    // A new step after an undo drops the undone one; a done delete goes with the history.
    d.history.Clear();
    // Just the 1000 chain elements go; cat and shelf stay.
    EXPECT_EQ(d.tree.GetCount(), count - 1000);
    EXPECT_FALSE(d.tree.IsValid(chain));
}

TEST(Undo, UndoneInsertIsFreedWhenANewStepReplacesIt)
{
    UndoDoc d(kCatalog);
    const size_t count = d.tree.GetCount();
    d.tree.SelectItem(d["shelf"]);
    d.commands.InsertNewItem("novel", "Once");
    // Two items more: the element novel and its text item.
    EXPECT_EQ(d.tree.GetCount(), count + 2);
    d.doc.Undo();
    EXPECT_EQ(d.tree.GetCount(), count + 2); // kept, out of the tree, for a redo
    // A rename adds no items, so the count falls back by 2 only if the new step drops the undone
    // insert and frees what it kept.
    d.commands.RenameItem(d["box"], "crate");
    EXPECT_EQ(d.tree.GetCount(), count);
    EXPECT_FALSE(d.history.CanRedo());
}

TEST(Undo, RememberedItemIsForgottenWhenAStepTakesItAway)
{
    UndoDoc d(kCatalog);
    d.tree.SelectItem(d["shelf"]);
    d.commands.InsertNewItem("novel", "");
    const TreeItem novel = d.tree.GetChildItem(d["shelf"]);
    d.tree.SelectItem(novel);
    // The cut makes no step, so the undo below takes back the insert. That removes the very item
    // the commands remember for a paste, and the document tells them to forget it through the
    // panes.
    d.commands.CutItem();
    ASSERT_TRUE(d.commands.RemembersItem());
    d.doc.Undo();
    EXPECT_FALSE(d.commands.RemembersItem());
}

TEST(Undo, EditOutsideAStepClearsTheHistory)
{
    UndoDoc d(kCatalog);
    d.commands.RenameItem(d["book"], "tome");
    ASSERT_EQ(d.history.Count(), 1);
    d.doc.SetItemLabel(d["box"], "crate"); // not recorded: the steps before no longer fit
    EXPECT_EQ(d.history.Count(), 0);
}

// An edit that no step records leaves no state the history can reach that is the saved
// one: the document stays modified through later steps and their undo, until a save.
TEST(Undo, EditOutsideAStepMarksTheDocumentUntilSaved)
{
    CTempDir dir;
    UndoDoc d(kCatalog);
    // Declares the freshly built tree to be the saved state, so the undo of the first rename leads
    // back to an unmodified document.
    d.doc.SetModifiedFlag(false);
    d.commands.RenameItem(d["book"], "tome");
    d.doc.Undo();
    EXPECT_FALSE(d.doc.IsModified());
    d.doc.SetItemLabel(d["box"], "crate");
    EXPECT_TRUE(d.doc.IsModified());
    // Both directions must be empty: the undone rename was still waiting for a redo when the label
    // was set directly.
    EXPECT_FALSE(d.history.CanUndo() || d.history.CanRedo());
    d.commands.RenameItem(d["shelf"], "rack");
    d.doc.Undo(); // back to the state after the unrecorded edit: not the file's
    EXPECT_TRUE(d.doc.IsModified());
    ASSERT_TRUE(d.doc.OnSaveDocument(dir.File("a.xml")));
    EXPECT_FALSE(d.doc.IsModified());
}

// Builds a tree, runs 1000 random commands on it, then undoes and redoes the whole history,
// comparing the full state at both ends.
TEST(Undo, ThousandRandomCommandsUndoneAndRedoneEntirely)
{
    UndoDoc d("root");
    // The seed is fixed, so a failure can be repeated. The standard fixes the numbers of mt19937,
    // and plain remainders are taken of them because the standard distributions may differ between
    // libraries.
    std::mt19937 random(20261222);
    // A generated tree: 200 elements with properties and text items, a few levels deep.
    std::vector<TreeItem> parents{d["root"]};
    for (int i = 0; i < 200; ++i) {
        const TreeItem parent = parents[random() % parents.size()];
        // Every third element gets a text: 0, 3, 6 and so on up to 198, which makes 67 of the 200.
        const TreeItem item = d.doc.InsertElement(parent, InsertPos::AtLast(), "e" + std::to_string(i),
                                                  i % 3 ? std::string() : "text " + std::to_string(i));
        const std::string value = "v" + std::to_string(i);
        // The entry views value, which therefore has to live until the properties are set.
        std::vector<CPropertyMap::Entry> props{{"n", value}};
        d.doc.SetItemProperties(item, props);
        parents.push_back(item);
    }
    d.history.Clear();
    // Lists the items anew on every call, because the commands in between add and remove some; a
    // handle kept from an earlier round might by then belong to a detached or freed item.
    auto anyItem = [&] {
        std::vector<TreeItem> all;
        CTreeWalk walk(d.tree, d.tree.GetRootItem());
        while (const TreeItem item = walk.Next())
            all.push_back(item);
        return all[random() % all.size()];
    };
    const std::string initial = d.State();
    std::vector<std::string> values; // the rows' texts: they view them
    // A round adds at most one text, so 1000 rounds never outgrow the reserve. Without it the
    // vector could move its strings, and views of short ones, whose characters lie inside the
    // string object, would dangle.
    values.reserve(1000);
    for (int i = 0; i < 1000; ++i) {
        const TreeItem target = anyItem();
        d.tree.SelectItem(target);
        switch (random() % 8) {
        case 0:
            d.commands.InsertNewItem("n" + std::to_string(i), i % 2 ? "v" : "");
            break;
        case 1:
            // The root is spared, because the whole tree would go with it and leave later rounds
            // little to work on.
            if (target != d.tree.GetRootItem()) {
                d.prompt.m_answers = {MsgAnswer::Yes};
                d.commands.DeleteSelectedItem();
            }
            break;
        case 2:
            d.commands.MoveItemUp();
            break;
        case 3:
            d.commands.MoveItemDown();
            break;
        case 4:
            d.commands.RenameItem(target, "r" + std::to_string(i));
            break;
        case 5:
        case 6: {
            if (random() % 2)
                d.commands.CopyItem();
            else
                d.commands.CutItem();
            // The new target may be the remembered item itself or lie inside it; whatever the
            // command makes of that has to replay like the rest.
            d.tree.SelectItem(anyItem());
            // Drops an answer that a delete round may have left over, so that it cannot answer a
            // question of the paste.
            d.prompt.m_answers = {};
            d.commands.PasteItem();
            break;
        }
        case 7: {
            d.panes.m_hasRows = true;
            values.push_back("p" + std::to_string(i));
            d.panes.m_rows = {{"n", values.back()}, {"k", "x"}};
            {
                CEditStep step(d.doc, str::kStepAddProperty);
            }
            // Switched off only after the step has ended, as the step needs the rows. Left on, the
            // flag would let a later command write these rows to whatever item is selected then.
            d.panes.m_hasRows = false;
            break;
        }
        }
    }
    const std::string final = d.State();
    ASSERT_NE(final, initial);
    const int steps = d.history.Count();
    // Rounds that change nothing make no step, such as a move up of a first child, so fewer than
    // 1000 are expected. The bound also catches a command that edits outside a step, since that
    // would clear the history and make the replay below pass too easily.
    EXPECT_GT(steps, 500);
    // The assertion also ends the loop: an undo that failed without using up its step would
    // otherwise be tried forever.
    while (d.history.CanUndo())
        ASSERT_TRUE(d.doc.Undo());
    EXPECT_EQ(d.State(), initial);
    while (d.history.CanRedo())
        ASSERT_TRUE(d.doc.Redo());
    EXPECT_EQ(d.State(), final);
}

// The file is saved after one step, so the document is unmodified only at that position. With the
// second rename done the position is 2; the undos lead to 1, unmodified, and 0, modified, and the
// redos back through 1 to 2.
TEST(Undo, ModifiedFlagFollowsTheHistoryThroughSaves)
{
    CTempDir dir;
    UndoDoc d(kCatalog);
    d.doc.SetModifiedFlag(false);
    d.commands.RenameItem(d["book"], "tome");
    EXPECT_TRUE(d.doc.IsModified());
    ASSERT_TRUE(d.doc.OnSaveDocument(dir.File("a.xml")));
    EXPECT_FALSE(d.doc.IsModified());
    d.commands.RenameItem(d["box"], "crate");
    EXPECT_TRUE(d.doc.IsModified());
    d.doc.Undo(); // back to the saved state
    EXPECT_FALSE(d.doc.IsModified());
    d.doc.Undo(); // past it
    EXPECT_TRUE(d.doc.IsModified());
    d.doc.Redo(); // back to it
    EXPECT_FALSE(d.doc.IsModified());
    d.doc.Redo();
    EXPECT_TRUE(d.doc.IsModified());
    // A new step where the saved state was undone: that state cannot come back.
    d.doc.Undo();
    d.doc.Undo();
    // Made at position 0, this step replaces both undone renames. The undo after it returns to the
    // catalog as first built, while the file holds the name tome, so the document has to stay
    // modified.
    d.commands.RenameItem(d["shelf"], "rack");
    d.doc.Undo();
    EXPECT_TRUE(d.doc.IsModified());
}
