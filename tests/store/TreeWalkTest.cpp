// The one subtree walk: order, depth, skipping, leaving reports, any depth.

#include <gtest/gtest.h>

#include <string>

#include "store/TreeStore.h"
#include "store/TreeWalk.h"

namespace {

// r(a(a1,a2(x)),b),s
struct Fixture {
    CTreeStore t;
    TreeItem r, a, a1, a2, x, b, s;
    Fixture()
    {
        r = t.InsertItem("r", 1, 0);
        a = t.InsertItem("a", 1, 0, r);
        a1 = t.InsertItem("a1", 1, 0, a);
        a2 = t.InsertItem("a2", 1, 0, a);
        x = t.InsertItem("x", 1, 0, a2);
        b = t.InsertItem("b", 1, 0, r);
        s = t.InsertItem("s", 1, 0);
    }
};

// "label/depth" per step, "^label/depth" for a leaving report.
std::string Trace(const CTreeStore& t, CTreeWalk walk, const char* skip = "")
{
    std::string out;
    // An item that tests false ends the loop, so a walk with nothing to visit gives an empty
    // string.
    while (const TreeItem item = walk.Next()) {
        if (!out.empty())
            out += ' ';
        out += (walk.Leaving() ? "^" : "") + std::string(t.GetItemText(item)) + "/" + std::to_string(walk.Depth());
        // Skipping is asked for between two steps, on entering an item only; the item itself stays
        // in the trace and only what is below it drops out.
        if (!walk.Leaving() && t.GetItemText(item) == skip)
            walk.SkipChildren();
    }
    return out;
}

} // namespace

TEST(TreeWalk, OrderDepthSkipAndLeaving)
{
    Fixture f;
    EXPECT_EQ(Trace(f.t, CTreeWalk(f.t, f.a)), "a/0 a1/1 a2/1 x/2");
    // An empty root walks the whole store: r and s are both at depth 0, where the walk from a
    // counts its depth from a.
    EXPECT_EQ(Trace(f.t, CTreeWalk(f.t, {})), "r/0 a/1 a1/2 a2/2 x/3 b/1 s/0");
    EXPECT_EQ(Trace(f.t, CTreeWalk(f.t, f.r), "a"), "r/0 a/1 b/1");
    CTreeWalk leaving(f.t, f.r);
    // Set before the call, since Trace takes the walk by value and steps its own copy. Only a2, a
    // and r get a leaving report; the leaves a1, x and b do not.
    leaving.ReportLeaving(true);
    EXPECT_EQ(Trace(f.t, leaving), "r/0 a/1 a1/2 a2/2 x/3 ^a2/2 ^a/1 b/1 ^r/0");
    // A leaf alone; a stale root walks nothing.
    EXPECT_EQ(Trace(f.t, CTreeWalk(f.t, f.x)), "x/0");
    const TreeItem gone = f.s;
    // A root that is gone differs from an empty one, which would walk everything.
    f.t.DeleteItem(gone);
    EXPECT_EQ(Trace(f.t, CTreeWalk(f.t, gone)), "");
}

TEST(TreeWalk, StartingAtGoesOnInDocumentOrder)
{
    Fixture f;
    // Depth counts from the top level here, so a2 is at 2, and the walk leaves its subtree for b
    // and s.
    EXPECT_EQ(Trace(f.t, CTreeWalk::StartingAt(f.t, f.a2)), "a2/2 x/3 b/1 s/0");
    EXPECT_EQ(Trace(f.t, CTreeWalk::StartingAt(f.t, f.s)), "s/0");
    EXPECT_EQ(Trace(f.t, CTreeWalk::StartingAt(f.t, {})), "");
}

TEST(TreeWalk, HundredThousandLevels)
{
    CTreeStore t;
    TreeItem item;
    // Each item becomes the parent of the next, the first going in at the top level, so the depths
    // run from 0 to 99999.
    for (int i = 0; i < 100000; ++i)
        item = t.InsertItem("d", 1, 0, item);
    CTreeWalk walk(t, t.GetRootItem());
    walk.ReportLeaving(true);
    int entered = 0, left = 0, deepest = 0;
    while (walk.Next()) {
        (walk.Leaving() ? left : entered)++;
        deepest = std::max(deepest, walk.Depth());
    }
    EXPECT_EQ(entered, 100000);
    EXPECT_EQ(left, 99999); // every item with children
    EXPECT_EQ(deepest, 99999);
}
