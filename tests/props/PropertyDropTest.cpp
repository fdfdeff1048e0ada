// Dropping the selected property rows onto an element: the target rule (never the
// element the rows belong to), moving and copying rows, one overwrite question per
// name the target has already.

#include <gtest/gtest.h>

#include "base/TextServices.h"
#include "model/StringTable.h"
#include "props/PropertyDrop.h"
#include "qt/QtUndoHistory.h"
#include "store/ListRows.h"
#include "support/TestSupport.h"
#include "tree/TreeFixture.h"

using namespace treetest;

namespace {

struct Rows {
    CListRows rows;
    // "name=value" rows; a leading '*' selects the row.
    explicit Rows(std::initializer_list<const char*> spec)
    {
        for (std::string s : spec) {
            const bool selected = s[0] == '*';
            if (selected)
                s.erase(0, 1);
            const size_t eq = s.find('=');
            const int row = rows.InsertItem(rows.GetItemCount(), s.substr(0, eq), 0);
            rows.SetItemText(row, 1, s.substr(eq + 1));
            rows.SetSelected(row, selected);
        }
    }
    std::string Dump() const
    {
        std::string out;
        for (int r = 0; r < rows.GetItemCount(); ++r)
            out += rows.GetItemText(r, 0) + "=" + rows.GetItemText(r, 1) + (rows.IsSelected(r) ? "* " : " ");
        return out;
    }
};

std::string Ask(const char* name)
{
    return text::Format(str::kDropPropertyExistsAsk, {name});
}

} // namespace

TEST(PropertyDrop, DropsByTable)
{
    struct Case {
        const char* name;
        std::initializer_list<const char*> rows;
        bool copy;
        std::vector<MsgAnswer> answers;
        const char* tree;     // after the drop
        const char* rowsLeft; // after the drop
        std::vector<std::string> questions;
    };
    const Case cases[] = {
        {"one row copied", {"a=1", "*b=2"}, true, {}, "src [a=1 b=2]\ndst [b=2 x=9]\n\"t\"\n", "a=1 b=2* ", {}},
        {"two rows moved, one name exists, Yes",
         {"*a=1", "*x=2", "c=3"},
         false,
         {MsgAnswer::Yes},
         "src [a=1 c=3 x=2]\ndst [a=1 x=2]\n\"t\"\n",
         "c=3 ",
         {Ask("x")}},
        // Declined: that row stays, so its property is not lost from both elements.
        {"two rows moved, one name exists, No",
         {"*a=1", "*x=2"},
         false,
         {MsgAnswer::No},
         "src [a=1 x=2]\ndst [a=1 x=9]\n\"t\"\n",
         "x=2* ",
         {Ask("x")}},
        {"copied, the existing name kept",
         {"*x=2"},
         true,
         {MsgAnswer::No},
         "src [x=2]\ndst [x=9]\n\"t\"\n",
         "x=2* ",
         {Ask("x")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d("src,dst[x=9],\"t\"");
        d.tree.SelectItem(d["src"]);
        Rows rows(c.rows);
        // The fixture's panes store these rows into the selected element.
        for (int r = 0; r < rows.rows.GetItemCount(); ++r)
            d.panes.m_rows.emplace_back(rows.rows.Row(r)->name, rows.rows.Row(r)->value);
        d.panes.m_hasRows = true;
        d.prompt.m_answers.assign(c.answers.begin(), c.answers.end());
        CPropertyDrop drop(d.doc, rows.rows);
        EXPECT_TRUE(drop.Drop(d["src"], d["dst"], c.copy));
        EXPECT_EQ(d.Dump(), c.tree);
        EXPECT_EQ(rows.Dump(), c.rowsLeft);
        EXPECT_EQ(d.prompt.Texts(), c.questions);
        for (const auto& shown : d.prompt.m_shown) {
            EXPECT_EQ(shown.buttons, MsgButtons::YesNo);
            EXPECT_EQ(shown.icon, MsgIcon::Question);
        }
    }
}

TEST(PropertyDrop, RefusesItsOwnElementTextItemsAndEmptySpace)
{
    Doc d("src[a=1],\"t\"");
    d.tree.SelectItem(d["src"]);
    Rows rows({"*a=1"});
    CPropertyDrop drop(d.doc, rows.rows);
    for (const TreeItem target : {d["src"], d["t"], TreeItem{}}) {
        EXPECT_EQ(drop.FindDropTarget(target, d["src"]), TreeItem{});
        EXPECT_FALSE(drop.Drop(d["src"], target, false));
    }
    // Nothing asked, nothing removed: the properties stay where they are.
    EXPECT_TRUE(d.prompt.Texts().empty());
    EXPECT_EQ(rows.Dump(), "a=1* ");
    EXPECT_EQ(d.Dump(), "src [a=1]\n\"t\"\n");
}

// A drop of several rows, with a question answered Yes on the way, is one step that
// undoes to the bytes from before and redoes to those from after.
TEST(PropertyDrop, IsOneUndoStep)
{
    Doc d("r(src[a=1 x=2],dst[x=9])");
    CQtUndoHistory history;
    d.doc.SetUndoHistory(&history);
    d.tree.SelectItem(d["src"]);
    Rows rows({"*a=1", "*x=2"});
    d.prompt.m_answers = {MsgAnswer::Yes};
    const auto saved = [&] {
        CStringSink sink;
        d.doc.SaveTree(sink);
        return sink.m_bytes;
    };
    const std::string before = saved();
    CPropertyDrop drop(d.doc, rows.rows);
    ASSERT_TRUE(drop.Drop(d["src"], d["dst"], true));
    const std::string after = saved();
    ASSERT_NE(after, before);
    EXPECT_EQ(history.Count(), 1);
    EXPECT_EQ(history.UndoName(), str::kStepDrop);
    ASSERT_TRUE(d.doc.Undo());
    EXPECT_EQ(saved(), before);
    ASSERT_TRUE(d.doc.Redo());
    EXPECT_EQ(saved(), after);
    d.doc.ClearHistory();
    d.doc.SetUndoHistory(nullptr);
}
