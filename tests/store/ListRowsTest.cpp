// The property pane's row store: insertion, texts, case-blind search, selection
// and the reports a view adapter relies on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/ListRows.h"

namespace {

// Drives a list of rows with two text columns and compares both what it holds and what it tells
// its observers. CRowRecorder adds itself to the list when constructed, removes itself when
// destroyed and logs the reports in between as one string; Take hands that string over and empties
// the log, so a check covers what came since the last one. Names reads the rows back as name=value
// pairs. A recorder has to be declared after its list, so that it is destroyed while the list
// still exists.
class CRowRecorder : public IListObserver {
public:
    explicit CRowRecorder(CListRows& rows) : m_rows(rows) { m_rows.AddObserver(this); }
    ~CRowRecorder() override { m_rows.RemoveObserver(this); }
    std::string Take()
    {
        std::string s;
        s.swap(m_log);
        return s;
    }
    void OnBeginInsert(int row) override { Add("ins " + std::to_string(row)); }
    void OnEndInsert() override { Add("/ins"); }
    void OnBeginRemove(int first, int last) override
    {
        Add("rem " + std::to_string(first) + "-" + std::to_string(last));
    }
    void OnEndRemove() override { Add("/rem"); }
    void OnRowChanged(int row) override { Add("chg " + std::to_string(row)); }
    void OnSelectionChanged(int row) override { Add("sel " + std::to_string(row)); }

private:
    // The separator goes in front of an entry unless the log is empty, so a deletion of row 1
    // reads "rem 1-1; /rem".
    void Add(const std::string& s) { m_log += (m_log.empty() ? "" : "; ") + s; }
    CListRows& m_rows;
    std::string m_log;
};

std::string Names(const CListRows& rows)
{
    std::string s;
    for (int i = 0; i < rows.GetItemCount(); ++i)
        s += (i ? "," : "") + rows.GetItemText(i, 0) + "=" + rows.GetItemText(i, 1);
    return s;
}

TEST(ListRows, InsertClampsTheIndex)
{
    struct Case {
        int index;
        int row;
        const char* names;
    };
    // With two rows present, 99 is brought down to 2 and -5 up to 0; the row returned, the image
    // and the report must all use the clamped value.
    const Case cases[] = {
        {0, 0, "n=,a=,b="}, {1, 1, "a=,n=,b="}, {2, 2, "a=,b=,n="}, {99, 2, "a=,b=,n="}, {-5, 0, "n=,a=,b="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        CListRows rows;
        rows.InsertItem(0, "a", 0);
        rows.InsertItem(1, "b", 1);
        CRowRecorder rec(rows);
        EXPECT_EQ(rows.InsertItem(c.index, "n", 3), c.row);
        EXPECT_EQ(Names(rows), c.names);
        EXPECT_EQ(rows.GetItemImage(c.row), 3);
        EXPECT_EQ(rec.Take(), "ins " + std::to_string(c.row) + "; /ins");
    }
}

TEST(ListRows, TextsImagesAndRanges)
{
    CListRows rows;
    CRowRecorder rec(rows);
    rows.InsertItem(0, "href", 1);
    EXPECT_TRUE(rows.SetItemText(0, 1, "http://x/ä"));
    EXPECT_TRUE(rows.SetItemText(0, 0, "HREF"));
    EXPECT_EQ(rec.Take(), "ins 0; /ins; chg 0; chg 0");
    EXPECT_EQ(Names(rows), "HREF=http://x/ä");
    ASSERT_NE(rows.Row(0), nullptr);
    EXPECT_EQ(rows.Row(0)->image, 1);
    EXPECT_EQ(rows.Row(0)->value, "http://x/ä");
    // One pair for each side of each range: with one row and two columns, row 0 and columns 0 and
    // 1 are the valid values.
    for (auto [row, column] : {std::pair{1, 0}, {-1, 0}, {0, 2}, {0, -1}}) {
        EXPECT_FALSE(rows.SetItemText(row, column, "x"));
        EXPECT_EQ(rows.GetItemText(row, column), "");
    }
    EXPECT_EQ(rows.GetItemImage(1), -1);
    EXPECT_EQ(rows.Row(1), nullptr);
    EXPECT_FALSE(rows.DeleteItem(1));
    EXPECT_FALSE(rows.SetSelected(1, true));
    EXPECT_FALSE(rows.IsSelected(-1));
    EXPECT_EQ(rec.Take(), "");
}

TEST(ListRows, FindItemIgnoresCase)
{
    CListRows rows;
    for (const char* n : {"Name", "ÄRGER", "name", "other", "NAME"})
        rows.InsertItem(rows.GetItemCount(), n, 0);
    struct Case {
        const char* name;
        int start;
        int found;
    };
    // The search begins after start: from 0, "name" skips row 0 and finds row 2. A negative start
    // searches from the top, and a start beyond the end finds nothing. The whole name must match,
    // so "nam" fails.
    const Case cases[] = {
        {"name", -1, 0}, {"name", 0, 2}, {"name", 2, 4},   {"name", 4, -1},  {"ärger", -1, 1},
        {"nam", -1, -1}, {"", -1, -1},   {"OTHER", -7, 3}, {"name", 99, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rows.FindItem(c.name, c.start), c.found) << c.name << " after " << c.start;
}

TEST(ListRows, SelectionAndRemoval)
{
    CListRows rows;
    for (const char* n : {"a", "b", "c", "d"})
        rows.InsertItem(rows.GetItemCount(), n, 0);
    CRowRecorder rec(rows);
    EXPECT_TRUE(rows.SetSelected(1, true));
    EXPECT_TRUE(rows.SetSelected(1, true));
    EXPECT_TRUE(rows.SetSelected(3, true));
    // Selecting row 1 a second time succeeds but is not reported.
    EXPECT_EQ(rec.Take(), "sel 1; sel 3");
    EXPECT_EQ(rows.GetNextSelected(), 1);
    EXPECT_EQ(rows.GetNextSelected(1), 3);
    EXPECT_EQ(rows.GetNextSelected(3), -1);

    // Deleting a row takes its selected flag with it.
    EXPECT_TRUE(rows.DeleteItem(1));
    EXPECT_EQ(rec.Take(), "rem 1-1; /rem");
    // Row 3 was selected and has moved up to row 2, keeping its flag.
    EXPECT_EQ(rows.GetNextSelected(), 2);
    EXPECT_EQ(Names(rows), "a=,c=,d=");

    rows.ClearSelection();
    EXPECT_EQ(rec.Take(), "sel 2");
    rows.SetSelected(0, true);
    rows.SetSelected(1, true);
    rec.Take();
    rows.ClearSelection();
    // Clearing several rows gives one report with -1, while clearing a single one above named its
    // row.
    EXPECT_EQ(rec.Take(), "sel -1");
    rows.ClearSelection();
    EXPECT_EQ(rec.Take(), "");
    EXPECT_EQ(rows.GetNextSelected(), -1);

    rows.DeleteAllItems();
    EXPECT_EQ(rec.Take(), "rem 0-2; /rem");
    EXPECT_EQ(rows.GetItemCount(), 0);
    rows.DeleteAllItems();
    EXPECT_EQ(rec.Take(), "");
}

} // namespace
