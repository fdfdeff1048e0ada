// The item store's contract: positions, navigation, labels, stale handles,
// deletion with the caret, expansion, reports to observers and positional access.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/AllocationFault.h"
#include "base/Sanitizer.h"
#include "store/TreeStore.h"
#include "support/TreeBuild.h"
#include "support/TreeDump.h"

namespace {

// The whole tree in BuildTree's notation, walked with the store's own navigation.
std::string Dump(const CTreeStore& t)
{
    return DumpLabels(t);
}

// Writes every report as one line, naming items by label ("-" null, "~" stale).
class CRecorder : public ITreeObserver {
public:
    // Registers for the recorder's whole life. The store must therefore be declared before the
    // recorder, so that the destructor still has a store to unregister from.
    explicit CRecorder(CTreeStore& t) : m_t(t) { m_t.AddObserver(this); }
    ~CRecorder() override { m_t.RemoveObserver(this); }

    std::string Name(TreeItem item) const
    {
        if (!item)
            return "-";
        // Validity is asked first because the text of a stale handle reads as empty and could not
        // be told from an item with an empty label.
        if (!m_t.IsValid(item))
            return "~";
        return std::string(m_t.GetItemText(item));
    }
    // Returns the events since the last call, joined by "; ", and clears them. Tests also call it
    // with the result dropped, to discard the reports of their preparation.
    std::string Take()
    {
        std::string s;
        for (const auto& e : m_events)
            s += (s.empty() ? "" : "; ") + e;
        m_events.clear();
        return s;
    }

    // Before an insertion there is no item to name yet, so the opening report gives the parent and
    // the row to come; the closing one gives the item. Removal is the mirror image: the item is
    // gone at the end, so its closing report names nothing.
    void OnBeginInsert(TreeItem parent, int row) override { Add("ins " + Name(parent) + " " + std::to_string(row)); }
    void OnEndInsert(TreeItem item) override { Add("/ins " + Name(item)); }
    void OnBeginRemove(TreeItem parent, int row) override { Add("rem " + Name(parent) + " " + std::to_string(row)); }
    void OnEndRemove() override { Add("/rem"); }
    void OnBeginMove(TreeItem srcParent, int srcRow, TreeItem dstParent, int dstRow) override
    {
        Add("mov " + Name(srcParent) + " " + std::to_string(srcRow) + " " + Name(dstParent) + " " +
            std::to_string(dstRow));
    }
    void OnEndMove(TreeItem item) override { Add("/mov " + Name(item)); }
    void OnBeginReset() override { Add("reset"); }
    void OnEndReset() override { Add("/reset"); }
    void OnItemChanged(TreeItem item) override { Add("chg " + Name(item)); }
    void OnExpandChanged(TreeItem item, bool expanded) override
    {
        Add(std::string(expanded ? "exp " : "col ") + Name(item));
    }
    // The report comes after a deletion, so the old caret is often stale by then. The " DATA!"
    // mark appears when a stale old item still gives nonzero data, which makes the comparison with
    // the expected events fail.
    void OnSelChanged(TreeItem oldItem, TreeItem newItem) override
    {
        // The old item's data must read 0 once it is gone.
        Add("sel " + Name(oldItem) + " " + Name(newItem) +
            (oldItem && !m_t.IsValid(oldItem) && m_t.GetItemData(oldItem) != 0 ? " DATA!" : ""));
    }

private:
    void Add(std::string s) { m_events.push_back(std::move(s)); }
    CTreeStore& m_t;
    std::vector<std::string> m_events;
};

TEST(TreeStore, InsertPositions)
{
    struct Case {
        const char* name;
        const char* parent; // "" top level, "~" a stale item
        InsertPos::Kind kind;
        const char* after; // "" none, "~" stale
        const char* tree;  // "" when the insert must fail
        const char* events;
    };
    // The tree before each insertion is r(a(a1),b,c), five items. A sibling to insert after must
    // be a child of the given parent: a1 is refused under r, and r itself is refused there because
    // it is at the top level. A refused insertion must leave tree and count alone and report
    // nothing.
    const Case cases[] = {
        {"last", "r", InsertPos::Last, "", "r(a(a1),b,c,n)", "ins r 3; /ins n"},
        {"first", "r", InsertPos::First, "", "r(n,a(a1),b,c)", "ins r 0; /ins n"},
        {"after first", "r", InsertPos::After, "a", "r(a(a1),n,b,c)", "ins r 1; /ins n"},
        {"after last", "r", InsertPos::After, "c", "r(a(a1),b,c,n)", "ins r 3; /ins n"},
        {"into leaf", "b", InsertPos::First, "", "r(a(a1),b(n),c)", "ins b 0; /ins n"},
        {"top last", "", InsertPos::Last, "", "r(a(a1),b,c),n", "ins - 1; /ins n"},
        {"top first", "", InsertPos::First, "", "n,r(a(a1),b,c)", "ins - 0; /ins n"},
        {"top after", "", InsertPos::After, "r", "r(a(a1),b,c),n", "ins - 1; /ins n"},
        {"sibling of other parent", "r", InsertPos::After, "a1", "", ""},
        {"top-level sibling under r", "r", InsertPos::After, "r", "", ""},
        {"child as top-level sibling", "", InsertPos::After, "a", "", ""},
        {"stale sibling", "r", InsertPos::After, "~", "", ""},
        {"null sibling", "r", InsertPos::After, "", "", ""},
        {"stale parent", "~", InsertPos::Last, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTreeStore t;
        auto items = BuildTree(t, "r(a(a1),b,c,gone)");
        const TreeItem stale = items["gone"];
        // Deleted before the recorder is attached, so the removal does not show among the events,
        // and the handle left behind serves as the stale item of the last cases.
        t.DeleteItem(stale);
        // A label that is not in the tree makes at() throw, so a mistyped case cannot turn quietly
        // into a null item.
        auto pick = [&](const std::string& s) { return s.empty() ? TreeItem() : s == "~" ? stale : items.at(s); };
        CRecorder rec(t);
        const TreeItem n = t.InsertItem("n", 1, 0, pick(c.parent), {c.kind, pick(c.after)});
        if (*c.tree) {
            EXPECT_TRUE(t.IsValid(n));
            EXPECT_EQ(Dump(t), c.tree);
            EXPECT_EQ(t.GetCount(), 6u);
        } else {
            EXPECT_FALSE(n);
            EXPECT_EQ(Dump(t), "r(a(a1),b,c)");
            EXPECT_EQ(t.GetCount(), 5u);
        }
        EXPECT_EQ(rec.Take(), c.events);
    }
}

TEST(TreeStore, Navigation)
{
    CTreeStore t;
    auto it = BuildTree(t, "r(a(a1,a2),b),s");
    t.SelectItem(it["a2"]);
    struct Case {
        const char* item;
        TreeNext code;
        const char* expected;
    };
    // Root and Caret do not depend on the starting item. The other codes give null for a null
    // start: Child of null is not the first top-level item, although GetChildCount and GetChildAt
    // below do take a null parent as the top level.
    const Case cases[] = {
        {"", TreeNext::Root, "r"},      {"a1", TreeNext::Root, "r"},   {"", TreeNext::Caret, "a2"},
        {"r", TreeNext::Child, "a"},    {"a1", TreeNext::Child, ""},   {"a", TreeNext::Next, "b"},
        {"b", TreeNext::Next, ""},      {"r", TreeNext::Next, "s"},    {"a2", TreeNext::Previous, "a1"},
        {"a1", TreeNext::Previous, ""}, {"a1", TreeNext::Parent, "a"}, {"r", TreeNext::Parent, ""},
        {"", TreeNext::Child, ""},      {"", TreeNext::Next, ""},      {"", TreeNext::Parent, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " code " + std::to_string(int(c.code)));
        const TreeItem from = *c.item ? it[c.item] : TreeItem();
        const TreeItem got = t.GetNextItem(from, c.code);
        EXPECT_EQ(*c.expected ? it[c.expected] : TreeItem(), got);
    }
    EXPECT_TRUE(t.ItemHasChildren(it["a"]));
    EXPECT_FALSE(t.ItemHasChildren(it["b"]));
    EXPECT_EQ(t.GetChildCount({}), 2);
    EXPECT_EQ(t.GetChildCount(it["a"]), 2);
    EXPECT_EQ(t.GetChildAt({}, 1), it["s"]);
    EXPECT_EQ(t.GetRow(it["s"]), 1);
    EXPECT_EQ(t.GetRow({}), -1);
    EXPECT_EQ(t.GetChildAt(it["a"], 2), TreeItem());
    EXPECT_EQ(t.GetChildAt(it["a"], -1), TreeItem());
}

TEST(TreeStore, Labels)
{
    // The explicit length 10 keeps the text after the embedded nul, which would otherwise end the
    // string at "nul". The other entries cover an empty text, multi-byte characters, bytes that
    // are not valid UTF-8, and lengths from 64 to 300001. "book" stands at 0 and 5 so that two
    // items share a text.
    const std::string labels[] = {
        "book",
        "",
        "Grüße, 日本語 😀",
        std::string("nul\0inside", 10),
        std::string(200000, 'x'),
        "book",
        std::string(300001, 'y'),
        "after a block of its own",
        std::string(254, 'a'),
        std::string(255, 'b'),
        std::string(256, 'c'),
        "\xff\xfe",
        std::string(64, 'd'),
        std::string(65, 'e'),
    };
    for (TreeLabel kind : {TreeLabel::Own, TreeLabel::Shared}) {
        CTreeStore t;
        std::vector<TreeItem> items;
        for (const std::string& s : labels)
            items.push_back(t.InsertItem(s, 1, 0, {}, InsertPos::AtLast(), kind));
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(t.GetItemText(items[i]), labels[i]) << i;
        // Shared labels with equal text are one stored string, so the data pointers are equal, not
        // just the characters. The renaming below must therefore give item 0 another string
        // instead of writing over the one item 5 uses.
        if (kind == TreeLabel::Shared) {
            EXPECT_EQ(t.GetItemText(items[0]).data(), t.GetItemText(items[5]).data());
        }

        // Renaming one of two items with the same text leaves the other alone, and
        // a view of the old text stays readable.
        const std::string_view before = t.GetItemText(items[0]);
        EXPECT_TRUE(t.SetItemText(items[0], "chapter"));
        EXPECT_EQ(t.GetItemText(items[0]), "chapter");
        EXPECT_EQ(t.GetItemText(items[5]), "book");
        EXPECT_EQ(before, "book");
        EXPECT_TRUE(t.SetItemText(items[2], ""));
        EXPECT_EQ(t.GetItemText(items[2]), "");
        // A label taken from the store itself.
        EXPECT_TRUE(t.SetItemText(items[1], t.GetItemText(items[4])));
        EXPECT_EQ(t.GetItemText(items[1]), labels[4]);
    }
}

// Sanitizer builds keep the label pages that ship and poison what they have not
// handed out, and the pages of an emptied store: a stale label is reported, even
// once the store has mapped new pages. (Built there only: a skipped test would fail
// the unprivileged rerun.)
#if defined(VELTRIN_ADDRESS_SANITIZER)
TEST(TreeStoreDeathTest, StaleLabelsAreReportedInSanitizerBuilds)
{
    // In this style the child process starts the test binary afresh and runs up to the death test,
    // instead of going on from a plain fork of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Reading through a volatile pointer counts as an effect, so the access cannot be dropped
    // although its value is unused.
    auto read = [](const char* p) { (void)*static_cast<const volatile char*>(p); };
    struct Case {
        const char* name;
        std::function<void()> touch;
    };
    const Case cases[] = {
        {"past a label, in its page's unused room",
         [&] {
             CTreeStore t;
             const std::string_view label = t.GetItemText(t.InsertItem("label", 1, 0));
             // One byte past the label's five characters, which no label was given.
             read(label.data() + label.size());
         }},
        {"a label of an emptied store",
         [&] {
             CTreeStore t;
             const std::string_view label = t.GetItemText(t.InsertItem("label", 1, 0));
             t.DeleteAllItems();
             t.InsertItem("the next document", 1, 0); // maps a page of its own
             read(label.data());
         }},
        {"a label of a store that is gone",
         [&] {
             std::string_view label;
             {
                 // The inner block ends the store's life while the view of its label lives on. The
                 // second store then asks for a label of the same size, so the old address must
                 // still be reported after new memory has been mapped.
                 CTreeStore t;
                 label = t.GetItemText(t.InsertItem(std::string(300000, 'x'), 1, 0));
             }
             CTreeStore next;
             next.InsertItem(std::string(300000, 'y'), 1, 0);
             read(label.data() + 1000);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The statement runs in a child process that must die with this text in its error output.
        // The test process itself goes on, so one case does not end the loop.
        EXPECT_DEATH(c.touch(), "use-after-poison");
    }
}
#endif

TEST(TreeStore, AttributesAndStaleHandles)
{
    CTreeStore t;
    const TreeItem e = t.InsertItem("e", 1, 0);
    const TreeItem x = t.InsertItem("x", 2, 2, e);
    EXPECT_EQ(t.GetItemImage(e), 1);
    EXPECT_EQ(t.GetItemSelectedImage(e), 0);
    EXPECT_FALSE(t.IsBold(x));
    EXPECT_EQ(t.GetItemData(x), 0u);
    EXPECT_TRUE(t.SetBold(x, true));
    EXPECT_TRUE(t.SetItemData(e, 0xdeadbeef));
    EXPECT_TRUE(t.SetItemImage(x, 127, -1));
    EXPECT_TRUE(t.IsBold(x));
    EXPECT_EQ(t.GetItemData(e), 0xdeadbeefu);
    EXPECT_EQ(t.GetItemImage(x), 127);
    EXPECT_EQ(t.GetItemSelectedImage(x), -1);
    // Images are small indexes, kept in 8 bits; others are refused rather than cut.
    for (int image : {-128, 127}) {
        EXPECT_TRUE(t.SetItemImage(e, image, image)) << image;
        EXPECT_EQ(t.GetItemSelectedImage(e), image);
    }
    // Cut to a signed 8-bit value these would look like valid images: 128 would become -128, -129
    // would become 127, 255 would become -1 and 40000 would become 64. Each is tried as either
    // image of the pair, with a valid 0 beside it.
    for (int image : {128, -129, 255, 40000, -40000}) {
        EXPECT_FALSE(t.SetItemImage(x, image, 0)) << image;
        EXPECT_FALSE(t.SetItemImage(x, 0, image)) << image;
        EXPECT_FALSE(t.InsertItem("big", image, 0)) << image;
        EXPECT_FALSE(t.InsertItem("big", 0, image)) << image;
    }
    // Unchanged since before the loop: when one image of the pair is refused, the valid one is not
    // stored either.
    EXPECT_EQ(t.GetItemImage(x), 127);
    EXPECT_EQ(t.GetItemSelectedImage(x), -1);
    EXPECT_TRUE(t.SetItemImage(e, 1, 0));

    const TreeItem stale = t.InsertItem("gone", 1, 0, e);
    // Nonzero data is set before the deletion, so the 0 read through the stale handle below cannot
    // be a leftover of the old item.
    t.SetItemData(stale, 7);
    t.DeleteItem(stale);
    const TreeItem garbage = TreeItem::Unpack(0x0000000500000002ull);
    for (TreeItem bad : {TreeItem(), stale, garbage}) {
        SCOPED_TRACE(bad.Pack());
        EXPECT_FALSE(t.IsValid(bad));
        EXPECT_EQ(t.GetItemText(bad), "");
        EXPECT_EQ(t.GetItemImage(bad), -1);
        EXPECT_EQ(t.GetItemSelectedImage(bad), -1);
        EXPECT_FALSE(t.IsBold(bad));
        EXPECT_EQ(t.GetItemData(bad), 0u);
        EXPECT_EQ(t.GetRow(bad), -1);
        EXPECT_FALSE(t.ItemHasChildren(bad));
        EXPECT_FALSE(t.IsExpanded(bad));
        for (TreeNext code : {TreeNext::Child, TreeNext::Next, TreeNext::Previous, TreeNext::Parent})
            EXPECT_FALSE(t.GetNextItem(bad, code));
        EXPECT_FALSE(t.SetItemText(bad, "a"));
        EXPECT_FALSE(t.SetItemImage(bad, 1, 1));
        EXPECT_FALSE(t.SetBold(bad, true));
        EXPECT_FALSE(t.SetItemData(bad, 1));
        EXPECT_FALSE(t.Expand(bad, TreeExpand::Expand));
        EXPECT_FALSE(t.EnsureVisible(bad));
        EXPECT_FALSE(t.DeleteItem(bad));
        // The null handle is left out here because a null parent means the top level, where the
        // insertion would succeed.
        if (bad) {
            EXPECT_FALSE(t.InsertItem("n", 1, 0, bad, InsertPos::AtFirst()));
        }
    }
    // Selection and child access are checked with the stale handle alone, since null has a meaning
    // there: selecting null clears the caret, and the children of null are the top-level items.
    EXPECT_FALSE(t.SelectItem(stale));
    EXPECT_EQ(t.GetChildCount(stale), 0);
    EXPECT_FALSE(t.GetChildAt(stale, 0));
    EXPECT_EQ(Dump(t), "e(x)");
}

TEST(TreeStore, UseAfterDeletion)
{
    CTreeStore t;
    auto it = BuildTree(t, "r(a(a1(a11,a12),a2),b)");
    std::vector<TreeItem> gone;
    // The whole subtree under a, five items, is collected and given data, so that deleting a alone
    // must make the handles of its descendants stale too.
    for (const char* s : {"a", "a1", "a11", "a12", "a2"}) {
        gone.push_back(it[s]);
        t.SetItemData(it[s], 1);
    }
    ASSERT_TRUE(t.DeleteItem(it["a"]));
    EXPECT_EQ(Dump(t), "r(b)");
    EXPECT_EQ(t.GetCount(), 2u);
    for (TreeItem g : gone)
        EXPECT_FALSE(t.IsValid(g));

    // The freed slots come back for new items, which get new handles; the old ones
    // stay stale, also after the store is emptied and refilled.
    std::vector<TreeItem> fresh;
    for (int i = 0; i < 10; ++i)
        fresh.push_back(t.InsertItem("n" + std::to_string(i), 1, 0, it["b"]));
    for (TreeItem g : gone) {
        EXPECT_FALSE(t.IsValid(g));
        EXPECT_EQ(t.GetItemData(g), 0u);
        EXPECT_FALSE(t.SetItemText(g, "hijack"));
    }
    int reused = 0;
    for (TreeItem f : fresh) {
        EXPECT_TRUE(t.IsValid(f));
        for (TreeItem g : gone) {
            EXPECT_NE(f, g);
            // The low half of a packed handle is the slot, so this counts pairs of an old and a
            // new handle on the same slot; the full handles were just seen to differ.
            reused += uint32_t(f.Pack()) == uint32_t(g.Pack()); // same slot, other generation
        }
    }
    // Five slots were freed and ten items inserted: each freed slot is taken once, and the other
    // five items get new slots.
    EXPECT_EQ(reused, 5);
    t.DeleteAllItems();
    const TreeItem after = t.InsertItem("again", 1, 0);
    for (TreeItem old : fresh)
        EXPECT_FALSE(t.IsValid(old));
    EXPECT_FALSE(t.IsValid(it["r"]));
    EXPECT_TRUE(t.IsValid(after));
    EXPECT_EQ(Dump(t), "again");
}

TEST(TreeStore, DeleteAllItems)
{
    CTreeStore t;
    auto it = BuildTree(t, "r(a(a1),b),s");
    t.SelectItem(it["a1"]);
    t.Expand(it["a"], TreeExpand::Expand);
    CRecorder rec(t);
    t.DeleteAllItems();
    // The caret is reported after the reset is complete, when its old item is already stale, hence
    // "~". The expanded item a gets no collapse report of its own.
    EXPECT_EQ(rec.Take(), "reset; /reset; sel ~ -");
    EXPECT_EQ(t.GetCount(), 0u);
    EXPECT_EQ(t.GetChildCount({}), 0);
    EXPECT_FALSE(t.GetRootItem());
    EXPECT_FALSE(t.GetSelectedItem());
    t.DeleteAllItems();
    // Emptying an empty store still reports a reset, but there is no caret left to move.
    EXPECT_EQ(rec.Take(), "reset; /reset");
}

TEST(TreeStore, CaretMovesOnDeletion)
{
    struct Case {
        const char* caret;
        const char* deleted;
        const char* newCaret; // "" null
        const char* events;
    };
    // If the caret is on the deleted item or below it, it goes to that item's next sibling, else
    // to the previous one, else to the parent, else to null. Deleting a with the caret on a1
    // therefore selects b, while deleting a1 itself, an only child, selects a. A caret elsewhere
    // stays and gives no report.
    const Case cases[] = {
        {"b", "b", "c", "rem r 1; /rem; sel ~ c"},
        {"c", "c", "b", "rem r 2; /rem; sel ~ b"},
        {"a1", "a", "b", "rem r 0; /rem; sel ~ b"},
        {"a1", "a1", "a", "rem a 0; /rem; sel ~ a"},
        {"a1", "r", "", "rem - 0; /rem; sel ~ -"},
        {"b", "a", "b", "rem r 0; /rem"},
        {"", "b", "", "rem r 1; /rem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caret) + " deleting " + c.deleted);
        CTreeStore t;
        auto it = BuildTree(t, "r(a(a1),b,c)");
        // Gives the items data, so that the recorder's check of a stale old caret has something to
        // detect.
        for (auto& [label, item] : it)
            t.SetItemData(item, 42);
        t.SelectItem(*c.caret ? it[c.caret] : TreeItem());
        CRecorder rec(t);
        ASSERT_TRUE(t.DeleteItem(it[c.deleted]));
        EXPECT_EQ(rec.Take(), c.events);
        EXPECT_EQ(t.GetSelectedItem(), *c.newCaret ? it[c.newCaret] : TreeItem());
    }
}

TEST(TreeStore, ExpandAndEnsureVisible)
{
    CTreeStore t;
    auto it = BuildTree(t, "r(a(b(c)))");
    CRecorder rec(t);
    EXPECT_TRUE(t.Expand(it["a"], TreeExpand::Expand));
    EXPECT_TRUE(t.Expand(it["a"], TreeExpand::Expand));
    EXPECT_TRUE(t.IsExpanded(it["a"]));
    EXPECT_EQ(rec.Take(), "exp a");
    EXPECT_TRUE(t.Expand(it["a"], TreeExpand::Toggle));
    EXPECT_FALSE(t.IsExpanded(it["a"]));
    // Collapsing what the toggle has already collapsed succeeds without a report, so the two calls
    // give a single "col a".
    EXPECT_TRUE(t.Expand(it["a"], TreeExpand::Collapse));
    EXPECT_EQ(rec.Take(), "col a");
    t.Expand(it["b"], TreeExpand::Expand);
    rec.Take();
    EXPECT_TRUE(t.EnsureVisible(it["c"]));
    // Ancestors are opened from the top down. b is not reported because it was already open, and c
    // itself stays as it was: being visible needs its ancestors open, not the item.
    EXPECT_EQ(rec.Take(), "exp r; exp a");
    EXPECT_TRUE(t.IsExpanded(it["r"]) && t.IsExpanded(it["a"]) && t.IsExpanded(it["b"]));
    EXPECT_FALSE(t.IsExpanded(it["c"]));
    EXPECT_TRUE(t.EnsureVisible(it["c"]));
    EXPECT_TRUE(t.EnsureVisible(it["r"]));
    EXPECT_EQ(rec.Take(), "");
}

TEST(TreeStore, Reports)
{
    CTreeStore t;
    auto it = BuildTree(t, "r(a(a1),b)");
    CRecorder rec(t);
    t.SetItemText(it["b"], "bb");
    t.SetItemImage(it["b"], 2, 2);
    t.SetBold(it["b"], true);
    t.SetItemData(it["b"], 5);
    // Text, image and bold each give one report, and the item data none. The first already reads
    // "bb" because the report comes after the new text is in place.
    EXPECT_EQ(rec.Take(), "chg bb; chg bb; chg bb");
    t.SelectItem(it["a"]);
    t.SelectItem(it["a"]);
    t.SelectItem({});
    EXPECT_EQ(rec.Take(), "sel - a; sel a -");
    t.DeleteItem(it["b"]);
    t.InsertItem("z", 1, 0, it["a"], InsertPos::AtFirst());
    EXPECT_EQ(rec.Take(), "rem r 1; /rem; ins a 0; /ins z");

    // A batch is one reset; the expanded items and the moved caret follow it.
    t.Expand(it["r"], TreeExpand::Expand);
    t.SelectItem(it["a1"]);
    rec.Take();
    {
        CTreeStore::UpdateGuard outer(t);
        // A second level inside the guard. The EndUpdate below closes just this level, so at the
        // check the closing "/reset" has not come yet; it follows when the guard leaves its scope.
        t.BeginUpdate();
        t.InsertItem("p", 1, 0, it["r"]);
        t.DeleteItem(it["a"]);
        t.Expand(it["r"], TreeExpand::Collapse);
        t.Expand(it["r"], TreeExpand::Expand);
        t.SetItemText(it["r"], "root");
        t.EndUpdate();
        EXPECT_EQ(rec.Take(), "reset");
    }
    // The collapse and expansion of r come out as one state, under the name it has by then.
    // Deleting a took the caret's item a1 with it, and p, inserted behind a, was the next sibling
    // to receive it.
    EXPECT_EQ(rec.Take(), "/reset; exp root; sel ~ p");
    EXPECT_EQ(Dump(t), "root(p)");

    // Emptying inside a batch still resets once; an unbalanced EndUpdate is ignored.
    {
        CTreeStore::UpdateGuard guard(t);
        t.DeleteAllItems();
        t.InsertItem("q", 1, 0);
    }
    t.EndUpdate();
    EXPECT_EQ(rec.Take(), "reset; /reset; sel ~ -");
    EXPECT_EQ(Dump(t), "q");
}

// Two stores exchange what they hold; each keeps its observers, which see one reset,
// the expanded items and the caret. With the generations continued before the second
// store is filled, no handle of the first store's old items reads a new item.
TEST(TreeStore, SwapContents)
{
    CTreeStore shown;
    auto old = BuildTree(shown, "r(a(a1),b)");
    // The two moves undo each other: b goes to the front, then a goes in front of b, and the tree
    // reads r(a(a1),b) again. The order flag stays false all the same, which makes it possible to
    // see below that it travels with the contents.
    shown.MoveItem(old["b"], old["r"], InsertPos::AtFirst()); // slots no longer in document order
    shown.MoveItem(old["a"], old["r"], InsertPos::AtFirst());
    ASSERT_FALSE(shown.SlotsInDocumentOrder());
    shown.Expand(old["r"], TreeExpand::Expand);
    shown.SelectItem(old["a1"]);
    CTreeStore loaded;
    // This has to come before the store is filled. Both stores hand out slots in the same way, so
    // without it an item here could get the same slot and generation as one in the shown store,
    // and an old handle would read a new item after the swap.
    loaded.ContinueGenerationsOf(shown);
    auto fresh = BuildTree(loaded, "n(x,y(y1),z)");
    loaded.Expand(fresh["y"], TreeExpand::Expand);
    loaded.SelectItem(fresh["y1"]);
    (void)loaded.GetChildAt(fresh["n"], 2); // a child index goes along
    CRecorder rec(shown);

    shown.SwapContents(loaded);
    // The observer belongs to the store, not to the contents, so it hears one reset, then the
    // expanded items and the caret of what came in. The old caret a1 is already foreign to this
    // store and reads "~".
    EXPECT_EQ(rec.Take(), "reset; /reset; exp y; sel ~ y1");
    EXPECT_EQ(Dump(shown), "n(x,y(y1),z)");
    EXPECT_EQ(Dump(loaded), "r(a(a1),b)");
    EXPECT_EQ(shown.GetCount(), 5u);
    EXPECT_EQ(loaded.GetCount(), 4u);
    EXPECT_EQ(shown.GetSelectedItem(), fresh["y1"]);
    EXPECT_EQ(loaded.GetSelectedItem(), old["a1"]);
    // Position lookups must answer for the contents that came in: z is the third child of n, row
    // 2.
    EXPECT_EQ(shown.GetChildAt(fresh["n"], 2), fresh["z"]);
    EXPECT_EQ(shown.GetRow(fresh["z"]), 2);
    EXPECT_TRUE(shown.IsExpanded(fresh["y"]));
    EXPECT_TRUE(loaded.IsExpanded(old["r"]));
    EXPECT_TRUE(shown.SlotsInDocumentOrder()); // the order goes with the slots
    EXPECT_FALSE(loaded.SlotsInDocumentOrder());
    for (const auto& [label, item] : old)
        EXPECT_FALSE(shown.IsValid(item)) << label;
    for (const auto& [label, item] : fresh)
        EXPECT_FALSE(loaded.IsValid(item)) << label;

    // Both go on as stores of their own: new items get handles neither has used.
    const TreeItem added = shown.InsertItem("w", 1, 0, fresh["n"]);
    const TreeItem addedOld = loaded.InsertItem("c", 1, 0, old["r"]);
    EXPECT_EQ(rec.Take(), "ins n 3; /ins w");
    EXPECT_FALSE(loaded.IsValid(added));
    EXPECT_FALSE(shown.IsValid(addedOld));
    EXPECT_EQ(Dump(shown), "n(x,y(y1),z,w)");
    EXPECT_EQ(Dump(loaded), "r(a(a1),b,c)");
    // Emptying the store that got the old contents must not touch the other one, so after the swap
    // they share nothing that emptying releases.
    loaded.DeleteAllItems();
    EXPECT_EQ(Dump(shown), "n(x,y(y1),z,w)");
}

TEST(TreeStore, ObserverMayLeaveWhileTold)
{
    // An observer that unregisters itself from inside its first report. The recorder is added
    // after it, so it shows whether the removal makes the running notification skip the next
    // observer.
    struct CLeaver : ITreeObserver {
        CTreeStore* t = nullptr;
        int told = 0;
        void OnItemChanged(TreeItem) override
        {
            ++told;
            t->RemoveObserver(this);
        }
    };
    CTreeStore t;
    const TreeItem a = t.InsertItem("a", 1, 0);
    CLeaver first;
    first.t = &t;
    t.AddObserver(&first);
    CRecorder rec(t);
    t.SetBold(a, true);
    t.SetBold(a, false);
    // The leaver hears the first change only, the recorder both.
    EXPECT_EQ(first.told, 1);
    EXPECT_EQ(rec.Take(), "chg a; chg a");
}

// Compares GetChildAt and GetRow with a walk over the sibling lists.
void CheckPositions(const CTreeStore& t, const std::vector<TreeItem>& parents)
{
    for (TreeItem p : parents) {
        // Callers pass their full list of handles after edits that may have deleted some; a null
        // handle is kept, as it stands for the top level.
        if (p && !t.IsValid(p))
            continue;
        int row = 0;
        for (TreeItem c = p ? t.GetChildItem(p) : t.GetRootItem(); c; c = t.GetNextSiblingItem(c), ++row) {
            ASSERT_EQ(t.GetChildAt(p, row), c) << "row " << row;
            ASSERT_EQ(t.GetRow(c), row);
        }
        ASSERT_EQ(t.GetChildCount(p), row);
        // One past the last row must give null. A failing ASSERT returns from this helper, not
        // from the calling test.
        ASSERT_FALSE(t.GetChildAt(p, row));
    }
}

TEST(TreeStore, PositionsAfterRandomEdits)
{
    // A fixed seed, so that a failing sequence comes again on the next run.
    std::mt19937 rng(20240611);
    CTreeStore t;
    // The null entry makes the top level one of the lists being edited, next to the children of p0
    // to p3.
    std::vector<TreeItem> parents{TreeItem()};
    for (int i = 0; i < 4; ++i)
        parents.push_back(t.InsertItem("p" + std::to_string(i), 1, 0));
    std::vector<TreeItem> all(parents.begin() + 1, parents.end());
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    for (int step = 0; step < 6000; ++step) {
        const TreeItem p = parents[pick(parents.size())];
        const int count = t.GetChildCount(p);
        // Out of ten draws, two insert at the front, three append, two insert in the middle, one
        // deletes and two read. Insertions prevail, so the lists grow long enough to be indexed
        // while edits keep hitting them.
        switch (pick(10)) {
        case 0:
        case 1:
            t.InsertItem("f", 1, 0, p, InsertPos::AtFirst());
            break;
        case 2:
        case 3:
        case 4:
            all.push_back(t.InsertItem("l", 1, 0, p));
            break;
        case 5:
        case 6:
            if (count > 0)
                all.push_back(t.InsertItem("m", 1, 0, p, InsertPos::AfterItem(t.GetChildAt(p, int(pick(count))))));
            break;
        case 7:
            if (count > 0) {
                const TreeItem victim = t.GetChildAt(p, int(pick(count)));
                // At the top level the victim may be one of p0 to p3. Those are spared, so the
                // parents stay valid and the test keeps its long lists.
                if (std::find(parents.begin(), parents.end(), victim) == parents.end())
                    t.DeleteItem(victim);
            }
            break;
        default: {
            // Positional reads in between, so that indexes are built and then edited.
            if (count > 0) {
                const int row = int(pick(count));
                ASSERT_EQ(t.GetRow(t.GetChildAt(p, row)), row);
            }
            const TreeItem any = all[pick(all.size())];
            // Deleted items are not taken out of this list, so a drawn handle may be stale.
            if (t.IsValid(any)) {
                ASSERT_GE(t.GetRow(any), 0);
            }
            break;
        }
        }
        // The full comparison walks every list, so it runs at intervals and once more at the end.
        if (step % 500 == 0)
            CheckPositions(t, parents);
    }
    CheckPositions(t, parents);
    // Guards the test itself. Of 6000 steps about 1200 fall on each of the five parents, with
    // seven inserting draws against one deleting, so a small count would mean that long lists were
    // not exercised.
    EXPECT_GT(t.GetChildCount(parents[1]), 100);
}

// Long runs of one character as "x*300000", so that long labels read in a line.
std::string Runs(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size();) {
        size_t j = i;
        while (j < s.size() && s[j] == s[i])
            ++j;
        // Runs of up to 16 characters are written out, so short labels stay as they are, while a
        // label of 300000 x becomes "x*300000".
        if (j - i > 16)
            out += s[i] + ("*" + std::to_string(j - i));
        else
            out.append(s, i, j - i);
        i = j;
    }
    return out;
}

// Calls add, each time with the next allocation set to fail, until one fails: the
// next change of that kind then needs memory.
void UntilFull(const std::function<void()>& add)
{
    for (int i = 0; i < (1 << 20); ++i) {
        // Set again before each call, because a call that needs no memory leaves the fault
        // waiting. The call that fails changes nothing in the store, so the store is left exactly
        // full.
        CAllocationFault::FailAfter(0);
        try {
            add();
        } catch (const std::bad_alloc&) {
            CAllocationFault::Disarm();
            return;
        }
    }
    // Taken back before the failure is reported, since composing the message allocates as well.
    CAllocationFault::Disarm();
    FAIL() << "no allocation was needed";
}

// A change whose allocation fails leaves the store as it was and has told the
// observers nothing: everything that can fail comes before the first report. Each
// change is tried with the first, second, ... allocation failing until it goes
// through, and must then leave the same tree and reports as on a twin store where
// nothing failed.
TEST(TreeStore, FailedAllocationLeavesNoHalfChange)
{
    using Items = std::map<std::string, TreeItem>;
    const std::string longLabel(300000, 'x'); // a label page of its own
    const char* const kWide = "r(a,b,c,d,e,f,g,h,i,j),m";
    // Makes a preparation step that leaves r with a child index without spare room. The flag says
    // at which end the filling items go. It is captured by value because the returned function is
    // called after this one has ended.
    auto fullIndex = [](bool first) {
        return [first](CTreeStore& t, Items& it) {
            t.GetChildAt(it["r"], 5); // builds r's child index
            UntilFull([&] {
                t.InsertItem("n", 1, 0, it["r"], first ? InsertPos::AtFirst() : InsertPos::AtLast(), TreeLabel::Shared);
            });
        };
    };
    struct Case {
        const char* name;
        const char* tree;
        std::function<void(CTreeStore&, Items&)> prepare;
        std::function<void(CTreeStore&, Items&)> change;
        bool allocates;
    };
    const Case cases[] = {
        {"the first label of a store", "", nullptr, [](CTreeStore& t, Items&) { t.InsertItem("r", 1, 0); }, true},
        {"a label with a page of its own", "r(a,b)", nullptr,
         [&](CTreeStore& t, Items& it) { t.InsertItem(longLabel, 1, 0, it["r"], InsertPos::AtFirst()); }, true},
        {"a label with a page of its own, in a freed slot", "r(a,b)",
         [](CTreeStore& t, Items& it) { t.DeleteItem(it["a"]); },
         [&](CTreeStore& t, Items& it) { t.InsertItem(longLabel, 1, 0, it["r"], InsertPos::AtFirst()); }, true},
        {"a full slot array", "r",
         [](CTreeStore& t, Items& it) {
             // Items with the same shared label use one stored text, so repeating this insertion
             // uses up slots and not label room.
             UntilFull([&] { t.InsertItem("s", 1, 0, it["r"], InsertPos::AtLast(), TreeLabel::Shared); });
         },
         [](CTreeStore& t, Items& it) { t.InsertItem("z", 1, 0, it["r"], InsertPos::AtFirst()); }, true},
        {"first into a full child index", kWide, fullIndex(true),
         [](CTreeStore& t, Items& it) { t.InsertItem("z", 1, 0, it["r"], InsertPos::AtFirst()); }, true},
        {"appended to a full child index", kWide, fullIndex(false),
         [](CTreeStore& t, Items& it) { t.InsertItem("z", 1, 0, it["r"], InsertPos::AtLast()); }, true},
        {"moved into a full child index", kWide, fullIndex(true),
         [](CTreeStore& t, Items& it) { t.MoveItem(it["m"], it["r"], InsertPos::AfterItem(it["c"])); }, true},
        {"attached to a full child index", kWide,
         [&](CTreeStore& t, Items& it) {
             // Detached before the index is filled, so that filling is the last step of the
             // preparation and attaching m is the change that meets a full index.
             t.DetachItem(it["m"]);
             fullIndex(true)(t, it);
         },
         [](CTreeStore& t, Items& it) { t.AttachItem(it["m"], it["r"], InsertPos::AtFirst()); }, true},
        {"renamed to a label with a page of its own", "r(a)", nullptr,
         [&](CTreeStore& t, Items& it) { t.SetItemText(it["a"], longLabel); }, true},
        {"emptied", "r(a,b)", nullptr, [](CTreeStore& t, Items&) { t.DeleteAllItems(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both stores are built and prepared alike. The twin makes the change with no fault set
        // and so supplies the expected tree and reports; the item maps are separate because
        // handles belong to their own store.
        CTreeStore t, twin;
        Items it = BuildTree(t, c.tree), twinItems = BuildTree(twin, c.tree);
        if (c.prepare) {
            c.prepare(t, it);
            c.prepare(twin, twinItems);
        }
        CRecorder rec(t), twinRec(twin);
        c.change(twin, twinItems);
        const std::string before = Runs(Dump(t));
        const size_t count = t.GetCount();
        int failures = 0;
        // With allowed at 0 the first allocation fails, with 1 the second, and so on until the
        // change goes through and the loop is left. Should eight tries not be enough, the store is
        // still unchanged and the comparison with the twin below fails.
        for (int allowed = 0; allowed < 8; ++allowed) {
            CAllocationFault::FailAfter(allowed);
            try {
                c.change(t, it);
                CAllocationFault::Disarm();
                break;
            } catch (const std::bad_alloc&) {
                // The fault is lifted before anything is checked, because the dumps and
                // comparisons allocate too.
                CAllocationFault::Disarm();
                ++failures;
                EXPECT_EQ(Runs(rec.Take()), "") << "failing after " << allowed;
                EXPECT_EQ(Runs(Dump(t)), before) << "failing after " << allowed;
                EXPECT_EQ(t.GetCount(), count);
            }
        }
        EXPECT_EQ(failures > 0, c.allocates);
        // The failed tries were each found to have reported nothing, so what the recorder holds
        // now comes from the one try that succeeded.
        EXPECT_EQ(Runs(rec.Take()), Runs(twinRec.Take()));
        EXPECT_EQ(Runs(Dump(t)), Runs(Dump(twin)));
        EXPECT_EQ(t.GetCount(), twin.GetCount());
        std::vector<TreeItem> parents{TreeItem()};
        for (const auto& [label, item] : it)
            parents.push_back(item);
        // A child index left half updated by a failed try would not show in the dump, which
        // follows the sibling links; comparing rows with the links brings it out. Items deleted by
        // the change are skipped there.
        CheckPositions(t, parents);
    }
}

TEST(TreeStore, DeepChainWithoutRecursion)
{
    constexpr int kDepth = 100000;
    CTreeStore t;
    CRecorder rec(t);
    TreeItem top;
    TreeItem cur;
    {
        // Inside the batch the insertions are told as one reset instead of a pair of reports for
        // each of 100000 items.
        CTreeStore::UpdateGuard guard(t);
        top = cur = t.InsertItem("d", 1, 0);
        for (int i = 1; i < kDepth; ++i)
            cur = t.InsertItem("d", 1, 0, cur);
        t.EnsureVisible(cur);
        t.SelectItem(cur);
    }
    rec.Take();
    EXPECT_EQ(t.GetCount(), size_t(kDepth));
    EXPECT_EQ(t.GetRow(cur), 0);
    // Deletes a chain of 99999 items in one call, which would need as many nested calls if done by
    // recursion. The caret was at its far end and moves to top, since the deleted item was an only
    // child.
    EXPECT_TRUE(t.DeleteItem(t.GetChildItem(top)));
    EXPECT_EQ(rec.Take(), "rem d 0; /rem; sel ~ d");
    EXPECT_EQ(t.GetCount(), 1u);
    EXPECT_FALSE(t.IsValid(cur));

    cur = top;
    // The chain is built a second time because emptying the store is a separate path and must cope
    // with the depth as well.
    for (int i = 1; i < kDepth; ++i)
        cur = t.InsertItem("d", 1, 0, cur);
    t.DeleteAllItems();
    EXPECT_EQ(t.GetCount(), 0u);
}

// A deleted parent's index (the last one asked for) must not answer for the item
// that reuses its slot, nor for the same slot after DeleteAllItems.
TEST(TreeStore, ReusedSlotGetsItsOwnIndex)
{
    CTreeStore t;
    auto fill = [&t](TreeItem parent, const char* label) {
        std::vector<TreeItem> kids;
        for (int i = 0; i < 20; ++i)
            kids.push_back(t.InsertItem(label + std::to_string(i), 1, 0, parent));
        return kids;
    };
    // The second round starts from an emptied store, so its items take slots whose indexes were in
    // use in the first.
    for (int round = 0; round < 2; ++round) {
        const TreeItem keep = t.InsertItem("keep", 1, 0);
        const TreeItem a = t.InsertItem("a", 1, 0);
        const std::vector<TreeItem> aKids = fill(a, "a");
        // Asking for a row makes a's index the last one used, the one that could wrongly answer
        // for another parent later.
        EXPECT_EQ(t.GetChildAt(a, 7), aKids[7]);
        ASSERT_TRUE(t.DeleteItem(a));
        // The stale parent must give nothing, although an index for its slot was in use a moment
        // ago.
        EXPECT_FALSE(t.GetChildAt(a, 7));
        EXPECT_EQ(t.GetChildCount(a), 0);
        // The freed slots are reused: the new parent's children live where a's did.
        const TreeItem b = t.InsertItem("b", 1, 0, keep);
        const std::vector<TreeItem> bKids = fill(b, "b");
        for (int row = 0; row < 20; ++row) {
            ASSERT_EQ(t.GetChildAt(b, row), bKids[size_t(row)]) << row;
            // Checked in both directions, from row to item and from item to row, as a leftover
            // index could be wrong in one of them alone.
            ASSERT_EQ(t.GetRow(bKids[size_t(row)]), row);
        }
        EXPECT_EQ(t.GetItemText(t.GetChildAt(b, 19)), "b19");
        t.DeleteAllItems();
        EXPECT_FALSE(t.GetChildAt(b, 3));
        EXPECT_FALSE(t.GetChildAt({}, 0));
    }
}

TEST(TreeStore, MillionChildrenOfOneParent)
{
    constexpr int kCount = 1000000;
    CTreeStore t;
    const TreeItem p = t.InsertItem("p", 1, 0);
    std::vector<TreeItem> kids;
    kids.reserve(kCount);
    for (int i = 0; i < kCount; ++i)
        kids.push_back(t.InsertItem("c", 1, 0, p, InsertPos::AtLast(), TreeLabel::Shared));
    ASSERT_EQ(t.GetChildCount(p), kCount);
    // The two ends, their neighbours and the middle are read, which needs an index to be quick in
    // a list of this length.
    for (int row : {0, 1, 500000, kCount - 2, kCount - 1}) {
        EXPECT_EQ(t.GetChildAt(p, row), kids[row]);
        EXPECT_EQ(t.GetRow(kids[row]), row);
    }
    // A deletion in the middle shifts the rows after it.
    ASSERT_TRUE(t.DeleteItem(kids[500000]));
    EXPECT_EQ(t.GetRow(kids[500001]), 500000);
    EXPECT_EQ(t.GetChildAt(p, 500000), kids[500001]);
    EXPECT_EQ(t.GetRow(kids[499999]), 499999);
    EXPECT_EQ(t.GetRow(kids[kCount - 1]), kCount - 2);
    // An insertion in the middle, and appending while indexed.
    const TreeItem m = t.InsertItem("m", 1, 0, p, InsertPos::AfterItem(kids[10]));
    const TreeItem z = t.InsertItem("z", 1, 0, p);
    // One deleted, two inserted: m stands right after kids[10], in row 11, and pushes kids[11] to
    // 12. For the last original child the deletion and m cancel out, so it is back in row kCount -
    // 1, and the appended z follows in row kCount.
    EXPECT_EQ(t.GetRow(m), 11);
    EXPECT_EQ(t.GetRow(kids[11]), 12);
    EXPECT_EQ(t.GetRow(z), kCount);
    EXPECT_EQ(t.GetChildAt(p, kCount), z);
    EXPECT_EQ(t.GetRow(kids[kCount - 1]), kCount - 1);
}

} // namespace

// Every row lookup agrees with a walk of the siblings, and every child lookup with it.
void ExpectRowsMatchSiblings(const CTreeStore& t, TreeItem parent)
{
    int row = 0;
    for (TreeItem c = parent ? t.GetChildItem(parent) : t.GetRootItem(); c; c = t.GetNextSiblingItem(c), ++row) {
        // These checks go on after a failure, so one wrong row does not hide the others.
        EXPECT_EQ(t.GetRow(c), row) << t.GetItemText(c);
        EXPECT_EQ(t.GetChildAt(parent, row), c) << row;
    }
    EXPECT_EQ(t.GetChildCount(parent), row);
}

TEST(TreeStore, DeleteWithAnObserverKeepsTheChildIndexRight)
{
    // Ten children and no index yet: the removal's row lookup builds the index, which
    // must then lose the deleted slot.
    CTreeStore t;
    auto items = BuildTree(t, "r(c0,c1,c2,c3,c4,c5,c6,c7,c8,c9)");
    // The recorder matters here: "rem r 5" has to give the row of the item before it goes, and
    // that is what asks for the row in the middle of the deletion.
    CRecorder rec(t);
    ASSERT_TRUE(t.DeleteItem(items["c5"]));
    EXPECT_EQ(rec.Take(), "rem r 5; /rem");
    EXPECT_EQ(Dump(t), "r(c0,c1,c2,c3,c4,c6,c7,c8,c9)");
    ExpectRowsMatchSiblings(t, items["r"]);
    // And after further edits in the same list.
    t.InsertItem("n", 1, 0, items["r"], InsertPos::AfterItem(items["c1"]));
    // Now the index exists before the edits, so both the insertion after c1 and this deletion have
    // to update it.
    ASSERT_TRUE(t.DeleteItem(items["c8"]));
    ExpectRowsMatchSiblings(t, items["r"]);
}

TEST(TreeStore, MoveItem)
{
    struct Case {
        const char* name;
        const char* item;
        const char* parent; // "" top level
        InsertPos::Kind kind;
        const char* after;
        bool ok;
        const char* tree;
        const char* events;
    };
    const char* start = "r(a(a1),b,c(c1,c2)),s";
    // The destination row in the report is counted before the item is taken out. Moving a behind b
    // is told as row 2, although a ends in row 1; moving it to the end of three children is told
    // as row 3. A move to the place where the item already stands succeeds without a report, while
    // one into the item's own subtree is refused.
    const Case cases[] = {
        {"up one", "b", "r", InsertPos::First, "", true, "r(b,a(a1),c(c1,c2)),s", "mov r 1 r 0; /mov b"},
        {"down one", "a", "r", InsertPos::After, "b", true, "r(b,a(a1),c(c1,c2)),s", "mov r 0 r 2; /mov a"},
        {"to the end", "a", "r", InsertPos::Last, "", true, "r(b,c(c1,c2),a(a1)),s", "mov r 0 r 3; /mov a"},
        {"into another parent", "a", "c", InsertPos::Last, "", true, "r(b,c(c1,c2,a(a1))),s", "mov r 0 c 2; /mov a"},
        {"out to the top level", "c1", "", InsertPos::After, "r", true, "r(a(a1),b,c(c2)),c1,s",
         "mov c 0 - 1; /mov c1"},
        {"where it stands", "b", "r", InsertPos::After, "a", true, "r(a(a1),b,c(c1,c2)),s", ""},
        {"after itself", "b", "r", InsertPos::After, "b", true, "r(a(a1),b,c(c1,c2)),s", ""},
        {"into its own subtree", "r", "c", InsertPos::Last, "", false, "r(a(a1),b,c(c1,c2)),s", ""},
        {"under itself", "a", "a", InsertPos::Last, "", false, "r(a(a1),b,c(c1,c2)),s", ""},
        {"after a sibling of another parent", "a", "r", InsertPos::After, "c1", false, "r(a(a1),b,c(c1,c2)),s", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTreeStore t;
        auto items = BuildTree(t, start);
        // Selected and expanded before the recorder is attached, so that any "sel" or "exp" among
        // the events would come from the move itself.
        t.SelectItem(items[c.item]);
        t.Expand(items["a"], TreeExpand::Expand);
        CRecorder rec(t);
        const TreeItem parent = *c.parent ? items[c.parent] : TreeItem();
        const InsertPos pos{c.kind, *c.after ? items[c.after] : TreeItem()};
        EXPECT_EQ(t.MoveItem(items[c.item], parent, pos), c.ok);
        EXPECT_EQ(Dump(t), c.tree);
        EXPECT_EQ(rec.Take(), c.events);
        // The item keeps its handle, the caret and its expansion.
        EXPECT_EQ(t.GetSelectedItem(), items[c.item]);
        EXPECT_TRUE(t.IsExpanded(items["a"]));
        // Both the list the item left and the one it joined must number their rows correctly, so
        // r, a, c and the top level are all checked whatever the case.
        for (const char* p : {"r", "a", "c"})
            ExpectRowsMatchSiblings(t, items[p]);
        ExpectRowsMatchSiblings(t, {});
    }
}

TEST(TreeStore, MoveInALongIndexedListKeepsRowsRight)
{
    CTreeStore t;
    const TreeItem r = t.InsertItem("r", 1, 0);
    std::vector<TreeItem> kids;
    for (int i = 0; i < 40; ++i)
        kids.push_back(t.InsertItem("k" + std::to_string(i), 1, 0, r));
    ASSERT_EQ(t.GetChildAt(r, 20), kids[20]); // builds the index
    std::mt19937 rng(7);
    for (int step = 0; step < 200; ++step) {
        const TreeItem item = kids[rng() % kids.size()];
        const TreeItem after = kids[rng() % kids.size()];
        // One move in five goes to the front. The two draws may give the same item, which is a
        // move after itself and changes nothing.
        t.MoveItem(item, r, rng() % 5 == 0 ? InsertPos::AtFirst() : InsertPos::AfterItem(after));
        ExpectRowsMatchSiblings(t, r);
    }
}

TEST(TreeStore, DetachedSubtreesAreKeptAndComeBack)
{
    CTreeStore t;
    auto items = BuildTree(t, "r(a(a1,a2),b)");
    t.SetItemData(items["a1"], 42);
    t.SelectItem(items["a2"]);
    CRecorder rec(t);
    ASSERT_TRUE(t.DetachItem(items["a"]));
    // Gone from the tree, the caret moved out like a deletion's; nothing freed.
    EXPECT_EQ(Dump(t), "r(b)");
    // The removal is told like a deletion, but the old caret is named a2 and not "~": the item is
    // still valid, just no longer in the tree.
    EXPECT_EQ(rec.Take(), "rem r 0; /rem; sel a2 b");
    EXPECT_TRUE(t.IsValid(items["a1"]));
    EXPECT_TRUE(t.IsDetached(items["a1"]));
    EXPECT_EQ(t.GetItemData(items["a1"]), 42u);
    EXPECT_EQ(t.GetRow(items["a"]), -1);
    EXPECT_EQ(t.GetParentItem(items["a"]), TreeItem());
    // Detached items still count: r, b and the three under a make five.
    EXPECT_EQ(t.GetCount(), 5u);
    // What happens inside is not reported.
    t.InsertItem("a3", 1, 0, items["a"]);
    t.SetItemText(items["a1"], "A1");
    t.Expand(items["a"], TreeExpand::Expand);
    EXPECT_EQ(rec.Take(), "");
    // Back in one report, as it was (plus the edits).
    ASSERT_TRUE(t.AttachItem(items["a"], items["r"], InsertPos::AtFirst()));
    // The whole subtree comes back as one insertion, whose report covers a3, the new text and the
    // expansion that were not told while it was detached.
    EXPECT_EQ(rec.Take(), "ins r 0; /ins a");
    EXPECT_EQ(Dump(t), "r(a(A1,a2,a3),b)");
    EXPECT_FALSE(t.IsDetached(items["a1"]));
    EXPECT_TRUE(t.IsExpanded(items["a"]));
    ExpectRowsMatchSiblings(t, items["a"]);
    // Freed for good.
    ASSERT_TRUE(t.DetachItem(items["b"]));
    // An item cannot become its own parent. The refusal leaves b detached, so it can still be
    // freed in the next step.
    EXPECT_FALSE(t.AttachItem(items["b"], items["b"], InsertPos::AtLast()));
    ASSERT_TRUE(t.FreeDetachedItem(items["b"]));
    EXPECT_FALSE(t.IsValid(items["b"]));
    EXPECT_FALSE(t.FreeDetachedItem(items["a"])); // not detached
    EXPECT_EQ(Dump(t), "r(a(A1,a2,a3))");
    // Five items again: a3 was added and b was freed.
    EXPECT_EQ(t.GetCount(), 5u);
}

TEST(TreeStore, ItemKindIsDecidedByTheItemData)
{
    CTreeStore t;
    const TreeItem e = t.InsertItem("e", 1, 0);
    const TreeItem x = t.InsertItem("x", 2, 2, e);
    // Nonzero item data makes an item an element; x keeps its 0 and is text, whatever images the
    // two were given.
    t.SetItemData(e, 1);
    EXPECT_TRUE(t.IsElement(e));
    EXPECT_FALSE(t.IsTextItem(e));
    EXPECT_TRUE(t.IsTextItem(x));
    EXPECT_FALSE(t.IsElement(x));
    t.DeleteItem(e);
    EXPECT_FALSE(t.IsElement(e));
    EXPECT_FALSE(t.IsTextItem(x)); // stale: neither
}

// The kinds of items without a record live in bits of the slot: they go with the item
// through moves, detaching and attaching and its other changes, are told as changes,
// and cost no memory (a slot stays 48 bytes).
TEST(TreeStore, KindsOfItemsWithoutARecord)
{
    CTreeStore t;
    // Held in an optional so that the recorder can be unregistered before the 2000 insertions of
    // the memory check.
    std::optional<CRecorder> seen(t);
    const TreeItem e = t.InsertItem("e", 1, 0);
    t.SetItemData(e, 1);
    const struct {
        TreeKind kind;
        bool text, markup;
    } kinds[] = {
        {TreeKind::Text, true, false},    {TreeKind::Cdata, true, false},
        {TreeKind::Comment, false, true}, {TreeKind::ProcessingInstruction, false, true},
        {TreeKind::Doctype, false, true},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(static_cast<int>(k.kind));
        const TreeItem x = t.InsertItem("x", 2, 2, e);
        EXPECT_EQ(t.GetItemKind(x), TreeKind::Text); // a new item is text
        // Drops the insertion reports, so the next check sees the change of kind alone.
        seen->Take();
        EXPECT_TRUE(t.SetItemKind(x, k.kind));
        EXPECT_EQ(seen->Take(), "chg x");
        EXPECT_EQ(t.GetItemKind(x), k.kind);
        EXPECT_EQ(t.IsTextItem(x), k.text);
        EXPECT_EQ(t.IsMarkupItem(x), k.markup);
        EXPECT_FALSE(t.IsElement(x));
        // Nothing else of the item touches it.
        t.SetBold(x, true);
        t.Expand(x, TreeExpand::Expand);
        t.SetItemText(x, "y");
        t.MoveItem(x, {}, InsertPos::AtFirst());
        t.DetachItem(x);
        // Read while the item is detached, then again once it is attached, so neither step may
        // reset the kind.
        EXPECT_EQ(t.GetItemKind(x), k.kind);
        t.AttachItem(x, e, InsertPos::AtLast());
        EXPECT_EQ(t.GetItemKind(x), k.kind);
        EXPECT_TRUE(t.IsBold(x));
        EXPECT_TRUE(t.IsExpanded(x));
        t.DeleteItem(x);
        // A stale handle gives Element as its kind, yet the three tests IsElement, IsTextItem and
        // IsMarkupItem say false for it. The kind alone therefore does not prove that an item
        // exists.
        EXPECT_EQ(t.GetItemKind(x), TreeKind::Element); // stale
        EXPECT_FALSE(t.IsTextItem(x));
        EXPECT_FALSE(t.IsMarkupItem(x));
        EXPECT_FALSE(t.SetItemKind(x, k.kind));
        // The freed slot comes back as text.
        const TreeItem again = t.InsertItem("z", 2, 2, e);
        EXPECT_EQ(t.GetItemKind(again), TreeKind::Text);
        t.DeleteItem(again);
    }
    // A record makes an element, whatever the bits; Element is not a kind to set.
    const TreeItem c = t.InsertItem("c", 4, 4, e);
    EXPECT_TRUE(t.SetItemKind(c, TreeKind::Comment));
    EXPECT_FALSE(t.SetItemKind(c, TreeKind::Element));
    t.SetItemData(c, 2);
    EXPECT_EQ(t.GetItemKind(c), TreeKind::Element);
    // Once the item has a record its kind is fixed, so a kind that was accepted before the data
    // was set is refused now.
    EXPECT_FALSE(t.SetItemKind(c, TreeKind::Text));
    EXPECT_EQ(t.GetItemKind(e), TreeKind::Element);
    seen.reset();
    const size_t before = t.MemoryUsage();
    for (int i = 0; i < 1000; ++i)
        t.SetItemKind(t.InsertItem("", 4, 4, e), TreeKind::Comment);
    const size_t comments = t.MemoryUsage() - before;
    const size_t texts0 = t.MemoryUsage();
    for (int i = 0; i < 1000; ++i)
        t.InsertItem("", 2, 2, e);
    // A thousand comments and a thousand plain texts, both with empty labels, must add the same
    // number of bytes: the kind takes no room beyond the slot.
    EXPECT_EQ(comments, t.MemoryUsage() - texts0);
}

// The memory report counts the slots in use; the slot array's spare capacity after
// a doubling is reported apart, as reserved.
TEST(TreeStore, MemoryReportSeparatesUsedFromReserved)
{
    CTreeStore t;
    const size_t emptyUsed = t.MemoryUsage();
    std::vector<size_t> used;
    std::vector<size_t> reserved;
    // The counts come in pairs: 1025 and 1026 share one capacity, 2049 and 2050 the next, so
    // within a pair one item is added without a growth of the slot array.
    for (int n : {1025, 1026, 2049, 2050}) {
        while (t.GetCount() < size_t(n))
            t.InsertItem("x", 0, 0);
        used.push_back(t.MemoryUsage());
        reserved.push_back(t.MemoryReserved());
    }
    // One more slot: used grows by about a slot, reserved shrinks by as much.
    EXPECT_GT(used[1], used[0]);
    EXPECT_LT(used[1] - used[0], 128u);
    EXPECT_LT(reserved[1], reserved[0]);
    // 1025 items in 2048 slots: about a thousand slots reserved, not counted as used.
    EXPECT_GT(reserved[0], 900u * 48);
    // An upper bound for 1025 slots with their labels: 1100 times 64 plus 70000 is 140400 bytes.
    // If the roughly thousand spare slots were counted here too, they would add about 49000.
    EXPECT_LT(used[0] - emptyUsed, 1100u * 64 + 70000);
    // Past the next doubling (4096 slots), the reserved room jumps, the used figure does not.
    EXPECT_GT(reserved[3], reserved[1]);
    EXPECT_LT(used[3] - used[2], 128u);
    t.DeleteAllItems();
    // Emptying must bring the used figure back close to that of a new store, whatever was reserved
    // in between.
    EXPECT_LE(t.MemoryUsage(), emptyUsed + 4096);
}

namespace {

// Every parent's children read both ways: forward by next sibling, backwards by
// previous sibling from the last row, which must give the same list reversed and
// end at the first child; rows and positions agree with the list.
void ExpectLinksBothWays(const CTreeStore& t)
{
    std::vector<TreeItem> parents{TreeItem()};
    // The list grows while it is walked: each child found is appended as a parent to visit, so the
    // whole tree is covered level by level, leaves with their empty lists included. An index is
    // used because push_back may move the elements and would invalidate iterators.
    for (size_t n = 0; n < parents.size(); ++n) {
        const TreeItem p = parents[n];
        std::vector<TreeItem> forward;
        for (TreeItem c = p ? t.GetChildItem(p) : t.GetRootItem(); c; c = t.GetNextSiblingItem(c)) {
            EXPECT_EQ(t.GetParentItem(c), p) << t.GetItemText(c);
            EXPECT_EQ(t.GetRow(c), int(forward.size())) << t.GetItemText(c);
            forward.push_back(c);
            parents.push_back(c);
        }
        ASSERT_EQ(t.GetChildCount(p), int(forward.size())) << t.GetItemText(p);
        std::vector<TreeItem> backward;
        if (!forward.empty()) {
            // The size limit ends the walk if the previous links run in a circle, which would
            // happen if the first child's link to the last one showed through. One entry too many
            // is then enough to make the comparison fail.
            for (TreeItem c = t.GetChildAt(p, int(forward.size()) - 1); c && backward.size() <= forward.size();
                 c = t.GetPrevSiblingItem(c))
                backward.push_back(c);
        }
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, forward) << "under " << t.GetItemText(p);
    }
}

} // namespace

// The first child's previous link leads to the last child, so that appending needs
// no link of its own: no query may see it as a previous sibling, and every edit at
// either end, or of an only child, must hand it on. After each edit the lists are
// read both ways, and an item appended under every parent must land last.
TEST(TreeStore, EditsAtTheEndsOfSiblingLists)
{
    using Items = std::map<std::string, TreeItem>;
    struct Case {
        const char* name;
        const char* caret; // selected before the edit
        // A plain function pointer suffices because the lambdas capture nothing. An edit returns
        // whether all its steps succeeded, and the test asserts that before it looks at the tree.
        bool (*edit)(CTreeStore&, Items&);
        const char* tree;
        const char* caretAfter; // "" none
    };
    static const Case cases[] = {
        {"insert first", "",
         [](CTreeStore& t, Items& i) { return bool(t.InsertItem("n", 1, 0, i["r"], InsertPos::AtFirst())); },
         "r(n,a(a1),b,c(c1)),s", ""},
        {"insert last", "", [](CTreeStore& t, Items& i) { return bool(t.InsertItem("n", 1, 0, i["r"])); },
         "r(a(a1),b,c(c1),n),s", ""},
        {"insert after the last", "",
         [](CTreeStore& t, Items& i) { return bool(t.InsertItem("n", 1, 0, i["r"], InsertPos::AfterItem(i["c"]))); },
         "r(a(a1),b,c(c1),n),s", ""},
        {"insert after an only child", "",
         [](CTreeStore& t, Items& i) { return bool(t.InsertItem("n", 1, 0, i["a"], InsertPos::AfterItem(i["a1"]))); },
         "r(a(a1,n),b,c(c1)),s", ""},
        {"insert first before an only child", "",
         [](CTreeStore& t, Items& i) { return bool(t.InsertItem("n", 1, 0, i["a"], InsertPos::AtFirst())); },
         "r(a(n,a1),b,c(c1)),s", ""},
        {"insert first into a leaf", "",
         [](CTreeStore& t, Items& i) { return bool(t.InsertItem("n", 1, 0, i["b"], InsertPos::AtFirst())); },
         "r(a(a1),b(n),c(c1)),s", ""},
        {"insert first at the top level", "",
         [](CTreeStore& t, Items&) { return bool(t.InsertItem("n", 1, 0, {}, InsertPos::AtFirst())); },
         "n,r(a(a1),b,c(c1)),s", ""},
        {"delete the first", "a", [](CTreeStore& t, Items& i) { return t.DeleteItem(i["a"]); }, "r(b,c(c1)),s", "b"},
        {"delete the last", "c", [](CTreeStore& t, Items& i) { return t.DeleteItem(i["c"]); }, "r(a(a1),b),s", "b"},
        {"delete an only child", "a1", [](CTreeStore& t, Items& i) { return t.DeleteItem(i["a1"]); }, "r(a,b,c(c1)),s",
         "a"},
        {"delete the first at the top level", "r", [](CTreeStore& t, Items& i) { return t.DeleteItem(i["r"]); }, "s",
         "s"},
        {"delete the last at the top level", "s", [](CTreeStore& t, Items& i) { return t.DeleteItem(i["s"]); },
         "r(a(a1),b,c(c1))", "r"},
        {"delete all children one by one from the front", "",
         [](CTreeStore& t, Items& i) { return t.DeleteItem(i["a"]) && t.DeleteItem(i["b"]) && t.DeleteItem(i["c"]); },
         "r,s", ""},
        {"delete all children one by one from the back", "",
         [](CTreeStore& t, Items& i) { return t.DeleteItem(i["c"]) && t.DeleteItem(i["b"]) && t.DeleteItem(i["a"]); },
         "r,s", ""},
        {"move the first to the end", "a",
         [](CTreeStore& t, Items& i) { return t.MoveItem(i["a"], i["r"], InsertPos::AtLast()); }, "r(b,c(c1),a(a1)),s",
         "a"},
        {"move the first after the last", "",
         [](CTreeStore& t, Items& i) { return t.MoveItem(i["a"], i["r"], InsertPos::AfterItem(i["c"])); },
         "r(b,c(c1),a(a1)),s", ""},
        {"move the last to the front", "",
         [](CTreeStore& t, Items& i) { return t.MoveItem(i["c"], i["r"], InsertPos::AtFirst()); }, "r(c(c1),a(a1),b),s",
         ""},
        {"move the last after the first", "",
         [](CTreeStore& t, Items& i) { return t.MoveItem(i["c"], i["r"], InsertPos::AfterItem(i["a"])); },
         "r(a(a1),c(c1),b),s", ""},
        {"move the first where it stands", "",
         [](CTreeStore& t, Items& i) { return t.MoveItem(i["a"], i["r"], InsertPos::AtFirst()); }, "r(a(a1),b,c(c1)),s",
         ""},
        {"move the last where it stands", "",
         [](CTreeStore& t, Items& i) { return t.MoveItem(i["c"], i["r"], InsertPos::AtLast()); }, "r(a(a1),b,c(c1)),s",
         ""},
        {"move an only child to another only child's end", "",
         [](CTreeStore& t, Items& i) { return t.MoveItem(i["a1"], i["c"], InsertPos::AtLast()); }, "r(a,b,c(c1,a1)),s",
         ""},
        {"move an only child into a leaf", "",
         [](CTreeStore& t, Items& i) { return t.MoveItem(i["a1"], i["b"], InsertPos::AtFirst()); },
         "r(a,b(a1),c(c1)),s", ""},
        {"move the last top-level item to the front", "",
         [](CTreeStore& t, Items& i) { return t.MoveItem(i["s"], {}, InsertPos::AtFirst()); }, "s,r(a(a1),b,c(c1))",
         ""},
        {"detach the first, attach it last", "a1",
         [](CTreeStore& t, Items& i) {
             return t.DetachItem(i["a"]) && t.AttachItem(i["a"], i["r"], InsertPos::AtLast());
         },
         "r(b,c(c1),a(a1)),s", "b"},
        {"detach the last, attach it first", "",
         [](CTreeStore& t, Items& i) {
             return t.DetachItem(i["c"]) && t.AttachItem(i["c"], i["r"], InsertPos::AtFirst());
         },
         "r(c(c1),a(a1),b),s", ""},
        {"detach the last, attach it after the new last", "",
         [](CTreeStore& t, Items& i) {
             return t.DetachItem(i["c"]) && t.AttachItem(i["c"], i["r"], InsertPos::AfterItem(i["b"]));
         },
         "r(a(a1),b,c(c1)),s", ""},
        {"detach an only child, attach it into a leaf", "a1",
         [](CTreeStore& t, Items& i) {
             return t.DetachItem(i["a1"]) && t.AttachItem(i["a1"], i["b"], InsertPos::AtLast());
         },
         "r(a,b(a1),c(c1)),s", "a"},
        {"detach the first, append, attach it after the new last", "",
         [](CTreeStore& t, Items& i) {
             // && runs the steps in order, and the row depends on it: with a detached and n
             // appended, r holds b, c and n, so row 2 is the new last child n.
             return t.DetachItem(i["a"]) && t.InsertItem("n", 1, 0, i["r"]) &&
                    t.AttachItem(i["a"], i["r"], InsertPos::AfterItem(t.GetChildAt(i["r"], 2)));
         },
         "r(b,c(c1),n,a(a1)),s", ""},
        {"a detached item has no siblings", "",
         [](CTreeStore& t, Items& i) {
             // d was made detached and a becomes so; neither may show siblings, though inside d
             // the links must work: d2 follows d1, and d1 as the first has no previous one. At the
             // end d is attached and a freed, so no detached item remains to upset the final
             // count.
             const TreeItem d = t.InsertDetachedItem("d", 1, 0);
             t.InsertItem("d1", 1, 0, d);
             const TreeItem d2 = t.InsertItem("d2", 1, 0, d);
             bool ok = !t.GetPrevSiblingItem(d) && !t.GetNextSiblingItem(d) && t.DetachItem(i["a"]) &&
                       !t.GetPrevSiblingItem(i["a"]) && !t.GetNextSiblingItem(i["a"]) &&
                       t.GetPrevSiblingItem(d2) == t.GetChildItem(d) && !t.GetPrevSiblingItem(t.GetChildItem(d));
             return ok && t.AttachItem(d, {}, InsertPos::AtLast()) && t.FreeDetachedItem(i["a"]);
         },
         "r(b,c(c1)),s,d(d1,d2)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTreeStore t;
        Items items = BuildTree(t, "r(a(a1),b,c(c1)),s");
        if (*c.caret)
            t.SelectItem(items[c.caret]);
        ASSERT_TRUE(c.edit(t, items));
        EXPECT_EQ(Dump(t), c.tree);
        const TreeItem caret = t.GetSelectedItem();
        EXPECT_EQ(caret ? std::string(t.GetItemText(caret)) : "", c.caretAfter);
        ExpectLinksBothWays(t);
        // Appending under every parent (and each leaf) puts the item last, after the
        // last child, with that child as its previous sibling.
        std::vector<TreeItem> all{TreeItem()};
        // The handles are collected before anything is appended; otherwise the new z items would
        // themselves be visited and get children without end.
        for (size_t n = 0; n < all.size(); ++n) {
            for (TreeItem k = all[n] ? t.GetChildItem(all[n]) : t.GetRootItem(); k; k = t.GetNextSiblingItem(k))
                all.push_back(k);
        }
        for (TreeItem p : all) {
            const int count = t.GetChildCount(p);
            // For a parent without children this asks for row -1 and gets null, which is also what
            // the previous sibling of its first z must be.
            const TreeItem last = t.GetChildAt(p, count - 1);
            const TreeItem z = t.InsertItem("z", 1, 0, p);
            ASSERT_TRUE(z);
            EXPECT_EQ(t.GetChildAt(p, count), z);
            EXPECT_EQ(t.GetRow(z), count);
            EXPECT_EQ(t.GetPrevSiblingItem(z), last);
            EXPECT_FALSE(t.GetNextSiblingItem(z));
        }
        ExpectLinksBothWays(t);
        // With N items in the tree, the null entry makes N + 1 parents, and each received one z:
        // 2N + 1 in all. After the first child a is deleted with a1, five items are left, and the
        // count must be 11.
        EXPECT_EQ(t.GetCount(), size_t(2 * (all.size() - 1) + 1));
    }
}

// Slot numbers follow document order while items are only appended at the end of
// the document (as a load does) or deleted; any other edit ends that until the store
// is emptied. The XPath engine sorts by slot number only while it holds.
TEST(TreeStore, SlotsInDocumentOrder)
{
    // r { a { x }, b { y } }, then the edit.
    const struct {
        const char* name;
        void (*edit)(CTreeStore& t, TreeItem r, TreeItem a, TreeItem b);
        bool inOrder;
    } rows[] = {
        {"appended below the last item and back up",
         [](CTreeStore& t, TreeItem r, TreeItem, TreeItem b) {
             // Each new item is the last of the document when it is inserted: c goes below y, the
             // deepest last item, and d after the whole of b.
             t.InsertItem("c", 1, 0, t.GetChildItem(b));
             t.InsertItem("d", 1, 0, r);
         },
         true},
        {"a second top-level item", [](CTreeStore& t, TreeItem, TreeItem, TreeItem) { t.InsertItem("top", 1, 0); },
         true},
        {"deleted", [](CTreeStore& t, TreeItem, TreeItem a, TreeItem) { t.DeleteItem(a); }, true},
        {"a first child",
         [](CTreeStore& t, TreeItem r, TreeItem, TreeItem) { t.InsertItem("c", 1, 0, r, InsertPos::AtFirst()); },
         false},
        {"appended to an earlier item",
         [](CTreeStore& t, TreeItem, TreeItem a, TreeItem) { t.InsertItem("c", 1, 0, a); }, false},
        {"a freed slot taken again",
         [](CTreeStore& t, TreeItem, TreeItem a, TreeItem b) {
             // Deleting keeps the order, but it frees the slots of a and x. The new item comes
             // last in the document and takes one of them, a number below b's.
             t.DeleteItem(a);
             t.InsertItem("c", 1, 0, b);
         },
         false},
        {"moved", [](CTreeStore& t, TreeItem, TreeItem a, TreeItem b) { t.MoveItem(b, a, InsertPos::AtFirst()); },
         false},
        {"detached", [](CTreeStore& t, TreeItem, TreeItem a, TreeItem) { t.DetachItem(a); }, false},
    };
    for (const auto& row : rows) {
        CTreeStore t;
        const TreeItem r = t.InsertItem("r", 1, 0);
        const TreeItem a = t.InsertItem("a", 1, 0, r);
        t.InsertItem("x", 1, 0, a);
        const TreeItem b = t.InsertItem("b", 1, 0, r);
        t.InsertItem("y", 1, 0, b);
        // The five items were appended in document order, so the flag must be true here; otherwise
        // a false result after the edit would say nothing about the edit.
        ASSERT_TRUE(t.SlotsInDocumentOrder()) << row.name;
        row.edit(t, r, a, b);
        EXPECT_EQ(t.SlotsInDocumentOrder(), row.inOrder) << row.name;
        t.DeleteAllItems();
        EXPECT_TRUE(t.SlotsInDocumentOrder()) << row.name;
    }
}
