// Stores built apart and appended in turn, as a file loaded in parts is: the
// stand-ins' children join the open elements, the rest joins the top level, the books
// hold (links, counts, generations, document order), names interned through one
// CSharedNames stay one pointer, and the store goes on working (growing in pieces,
// indexes, deleting, emptying).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/TreeStore.h"
#include "support/TreeBuild.h"
#include "support/TreeDump.h"

namespace {

struct PartSpec {
    std::string notation;          // stand-ins first, labelled _1, _2, ...
    uint32_t standIns;             // how many
    std::vector<std::string> open; // the labels of the elements they stand for
    int wide = 0;                  // else: one stand-in, then this many children e0 to e6, shared labels
};

std::unique_ptr<CTreeStore> BuildPart(const PartSpec& spec, CSharedNames& names)
{
    auto part = std::make_unique<CTreeStore>();
    part->ShareNames(&names);
    if (spec.wide == 0) {
        BuildTree(*part, spec.notation);
        return part;
    }
    TreeItem parent;
    if (spec.standIns > 0)
        parent = part->InsertItem({}, 0, 0);
    else
        parent = part->InsertItem("r", 0, 0, {}, InsertPos::AtLast(), TreeLabel::Shared);
    for (int i = 0; i < spec.wide; ++i)
        part->InsertItem("e" + std::to_string(i % 7), 0, 0, parent, InsertPos::AtLast(), TreeLabel::Shared);
    return part;
}

// Appends the parts to tree as a load does: placed, numbered, appended.
void AppendParts(CTreeStore& tree, CSharedNames& names, const std::vector<PartSpec>& specs)
{
    std::vector<std::unique_ptr<CTreeStore>> parts;
    std::vector<const CTreeStore*> stores;
    std::vector<uint32_t> standIns;
    for (const PartSpec& spec : specs) {
        parts.push_back(BuildPart(spec, names));
        stores.push_back(parts.back().get());
        standIns.push_back(spec.standIns);
    }
    const std::vector<CTreeStore::PartPlace> places = tree.PlaceParts(stores, standIns);
    for (size_t k = 0; k < specs.size(); ++k) {
        // The open elements are found by label in the tree as it stands after the parts before.
        std::vector<uint32_t> open;
        for (const std::string& label : specs[k].open) {
            uint32_t found = 0;
            for (uint32_t slot = 1; slot < tree.SlotCount() && !found; ++slot)
                if (tree.SlotGen(slot) && tree.GetItemText(tree.ItemAtSlot(slot)) == label)
                    found = slot;
            ASSERT_NE(found, 0u) << label;
            open.push_back(found);
        }
        ASSERT_TRUE(parts[k]->PreparePart(places[k], open));
        tree.AppendPart(*parts[k], places[k], open);
        EXPECT_EQ(parts[k]->GetCount(), 0u);
    }
    tree.AdoptNames(names);
}

} // namespace

TEST(TreeStoreParts, AppendedPartsJoinTheOpenElements)
{
    const struct {
        const char* name;
        std::string first; // built in the tree itself ("" for none)
        std::vector<PartSpec> parts;
        std::string expected;
    } cases[] = {
        {"into an empty store", "", {{"r(a,b(c))", 0, {}}, {"_1(_2(d),e)", 2, {"r", "b"}}}, "r(a,b(c,d),e)"},
        {"after a tree of its own",
         "r(a(a1),b(b1))",
         {{"_1(_2(x,y),z)", 2, {"r", "b"}}, {"_1(_2(q),w)", 2, {"r", "z"}}},
         "r(a(a1),b(b1,x,y),z(q),w)"},
        {"the innermost open element had no children", "r(a)", {{"_1(_2(k(l)))", 2, {"r", "a"}}}, "r(a(k(l)))"},
        {"items after the document element", "r(a)", {{"_1(b),c,d", 1, {"r"}}}, "r(a,b),c,d"},
        {"many parts, one deep",
         "r",
         {{"_1(a)", 1, {"r"}}, {"_1(b(c))", 1, {"r"}}, {"_1(_2(d))", 2, {"r", "b"}}},
         "r(a,b(c,d))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTreeStore tree;
        CSharedNames names;
        tree.ShareNames(&names);
        std::map<std::string, TreeItem> before;
        if (!c.first.empty())
            before = BuildTree(tree, c.first);
        tree.ShareNames(nullptr);
        AppendParts(tree, names, c.parts);
        EXPECT_EQ(DumpLabels(tree), c.expected);
        EXPECT_EQ(tree.CheckConsistency(), "");
        EXPECT_TRUE(tree.SlotsInDocumentOrder());
        for (const auto& [label, item] : before)
            EXPECT_EQ(tree.GetItemText(item), label); // handles made before still hold
    }
}

// The kinds of items without records (kept in their slots' flags) and the bold flag
// beside them move with the slots: the prolog's markup, markup among the open elements' children
// and after the document element are what the tree built in one piece holds.
TEST(TreeStoreParts, KindsTravelWithTheSlots)
{
    CTreeStore tree;
    CSharedNames names;
    tree.ShareNames(&names);
    BuildTree(tree, "<!DOCTYPE r [<!ENTITY e 'x'>]>,<?s x?>,<!--c-->,r(<!--c-->,a)");
    tree.ShareNames(nullptr);
    AppendParts(tree, names,
                {{"_1(<![CDATA[x]]>,b(\"t\"))", 1, {"r"}},
                 {"_1(_2(<!--in b-->,<![CDATA[y]]>),<?q?>),<!--end-->", 2, {"r", "b"}}});
    CTreeStore whole;
    BuildTree(whole, "<!DOCTYPE r [<!ENTITY e 'x'>]>,<?s x?>,<!--c-->,r(<!--c-->,a,<![CDATA[x]]>,b(\"t\",<!--in "
                     "b-->,<![CDATA[y]]>),<?q?>),<!--end-->");
    EXPECT_EQ(DumpTree(tree), DumpTree(whole));
    EXPECT_EQ(tree.CheckConsistency(), "");
    EXPECT_TRUE(tree.SlotsInDocumentOrder());
    for (uint32_t slot = 1; slot < tree.SlotCount(); ++slot) {
        if (!tree.SlotGen(slot))
            continue;
        const TreeItem item = tree.ItemAtSlot(slot);
        const TreeKind kind = tree.GetItemKind(item);
        if (kind != TreeKind::Text) { // (elements without records are text to the store)
            EXPECT_EQ(tree.IsBold(item), kind == TreeKind::Cdata) << tree.GetItemText(item);
        }
    }
}

// Large parts (their slots span many pages, so that they move as pages), then the
// store is edited: it grows in its pieces, builds indexes, deletes, empties.
TEST(TreeStoreParts, TheStoreGoesOnWorkingAfterwards)
{
    CTreeStore tree;
    CSharedNames names;
    std::vector<PartSpec> specs{{"", 0, {}, 5000}};
    for (int k = 0; k < 4; ++k)
        specs.push_back({"", 1, {"r"}, 3000 + k * 517});
    AppendParts(tree, names, specs);
    ASSERT_EQ(tree.CheckConsistency(), "");
    const TreeItem r = tree.GetRootItem();
    const int children = 5000 + 3000 * 4 + 517 * 6;
    ASSERT_EQ(tree.GetChildCount(r), children);
    // The same name from every part is one pointer.
    const char* e3 = tree.SharedLabel("e3");
    ASSERT_NE(e3, nullptr);
    for (int row = 3; row < children; row += 701) {
        if (tree.GetItemText(tree.GetChildAt(r, row)) == "e3") {
            EXPECT_EQ(tree.SlotLabel(tree.SlotOf(tree.GetChildAt(r, row))), e3);
        }
    }
    // Rows through the index, then appending (the slots grow past the parts' pieces).
    EXPECT_EQ(tree.GetRow(tree.GetChildAt(r, 7777)), 7777);
    for (int i = 0; i < 40000; ++i)
        ASSERT_TRUE(tree.InsertItem("n", 0, 0, r));
    EXPECT_EQ(tree.GetChildCount(r), children + 40000);
    EXPECT_EQ(tree.CheckConsistency(), "");
    EXPECT_TRUE(tree.SlotsInDocumentOrder());
    EXPECT_TRUE(tree.DeleteItem(tree.GetChildAt(r, 6000)));
    EXPECT_TRUE(tree.InsertItem("m", 0, 0, r, InsertPos::AtFirst()));
    EXPECT_EQ(tree.GetItemText(tree.GetChildAt(r, 0)), "m");
    EXPECT_EQ(tree.CheckConsistency(), "");
    tree.DeleteAllItems();
    EXPECT_EQ(tree.GetCount(), 0u);
    EXPECT_TRUE(tree.InsertItem("again", 0, 0));
    EXPECT_EQ(DumpLabels(tree), "again");
}

// A part that was not built by appending alone cannot be numbered as a part.
TEST(TreeStoreParts, OnlyAppendedPartsJoin)
{
    CTreeStore tree;
    BuildTree(tree, "r(a)");
    const std::vector<uint32_t> open{tree.SlotOf(tree.GetRootItem())};
    CTreeStore moved;
    auto items = BuildTree(moved, "_1(x,y)");
    moved.MoveItem(items["y"], items["_1"], InsertPos::AtFirst());
    CTreeStore deleted;
    items = BuildTree(deleted, "_1(x,y)");
    deleted.DeleteItem(items["x"]);
    for (CTreeStore* part : {&moved, &deleted}) {
        const CTreeStore* stores[] = {part};
        const uint32_t standIns[] = {1};
        const auto places = tree.PlaceParts(stores, standIns);
        EXPECT_FALSE(part->PreparePart(places[0], open));
        EXPECT_FALSE(part->PreparePart(places[0], {})); // one slot per stand-in
    }
}
