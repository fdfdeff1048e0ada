// The search: matching (case, whole words, multi-byte text), the order of the walk
// up and down, where it starts and what it examines.

#include <gtest/gtest.h>

#include "tree/TreeFixture.h"
#include "tree/TreeSearch.h"

using namespace treetest;

// Each row runs on its own search object over an empty tree, so Find can hit nothing and only sets
// the string that MatchText then compares with the text.
TEST(TreeSearch, MatchText)
{
    struct Case {
        const char* find;
        const char* text;
        bool matchCase, wholeWords, expected;
    };
    // The whole-word rows fix what ends a word: a space, tab, line break, comma or full stop does,
    // a hyphen or double quote does not. In the rows on lowering the string sought can have more
    // bytes than the text and still match: the Kelvin sign takes 3 bytes in UTF-8 and k takes 1,
    // so lengths compared before lowering prove nothing.
    const Case cases[] = {
        {"book", "Book", false, false, true},
        {"BOOK", "book", false, false, true},
        {"Book", "my BOOK here", false, false, true},
        {"Book", "book", true, false, false},
        {"Book", "a Book", true, false, true},
        {"cat", "the cat sat", false, true, true},
        {"cat", "cat.", false, true, true},
        {"cat", "a,cat", false, true, true},
        {"cat", "x\tcat\r\n", false, true, true},
        {"cat", "cats", false, true, false},
        {"cat", "concat", false, true, false},
        {"cat", "cat-like", false, true, false},
        {"cat", "\"cat\"", false, true, false},
        {"cat", "cats and a cat", false, true, true}, // a later occurrence counts
        {"cat", "cats", false, false, true},
        {"longer", "long", false, false, false},
        {"", "anything", false, false, true},
        {"", "", false, false, true},
        {"ÄPFEL", "grüne äpfel", false, false, true},
        {"äpfel", "ÄPFEL", true, false, false},
        {"straße", "STRASSE straße", false, true, true},
        {"CAFÉ", "un café.", false, true, true},
        {"é", "café", false, true, false},
        {"e", "é", false, false, false}, // never inside a character
        // Lowering changes byte lengths: signs of 3 bytes lower to letters of 1 or 2.
        {"\u212A", "k", false, false, true}, // KELVIN SIGN
        {"k", "\u212A", false, false, true},
        {"K", "5 \u212A.", false, true, true},
        {"\u212A", "k", true, false, false},      // with case: another character
        {"\u2126", "\u03C9", false, false, true}, // OHM SIGN, omega
        {"\u03A9", "\u2126", false, false, true}, // capital omega, OHM SIGN
        {"\u212B", "\u00E5", false, false, true}, // ANGSTROM SIGN, a with ring
        {"\u00C5", "\u212B", false, false, true},
        {"\u1E9E", "\u00DF", false, false, true}, // capital sharp s, sharp s
        {"\u00DF", "stra\u1E9Ee", false, false, true},
        {"i\u0307", "\u0130", false, false, true}, // i and a combining dot in dotted capital I
        {"\u0130", "i\u0307", false, false, true},
        {"i", "\u0130stanbul", false, false, false}, // part of one character's lowering
        {"\u212A\u212A", "k", false, false, false},  // still longer once lowered
    };
    CTreeStore tree;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.find) + " in " + c.text);
        CTreeSearch search(tree);
        search.SetOptions(1, true, true, true, c.matchCase, c.wholeWords);
        search.Find(c.find); // stores the string (the tree is empty)
        EXPECT_EQ(search.MatchText(c.text), c.expected);
    }
}

namespace {

// root(a[x=cat],"cat food",b(c[cat=1]),d),top2(cat)
const char* kDoc = "root(a[x=cat],\"cat food\",b(c[cat=1]),d),top2(cat)";

// One search dialog setting with its expected hits. The fields from direction to wholeWords stand
// in the order of the arguments of SetOptions.
struct Search {
    const char* name;
    const char* select; // "" nothing
    int direction;
    bool names, values, props, matchCase, wholeWords;
    const char* find;
    std::vector<std::string> hits; // labels of successive presses until nothing is found
};

} // namespace

// Plays a user who presses the search button repeatedly: each hit is selected, and the next press
// goes on from the selection.
TEST(TreeSearch, SuccessivePresses)
{
    // In the first row a is hit by a property's value, the text item by its text, c by a
    // property's name and the last item by its label. The second row starts on that last item and
    // gives the others in reverse, without the start itself.
    const Search cases[] = {
        {"down through everything", "", 1, true, true, true, false, false, "cat", {"a", "cat food", "c", "cat"}},
        {"up from the end", "cat", 0, true, true, true, false, false, "cat", {"c", "cat food", "a"}},
        {"nothing selected searching up starts at the top", "", 0, true, true, true, false, false, "root", {"root"}},
        {"names only", "", 1, true, false, false, false, false, "cat", {"cat"}},
        {"values only: text items", "", 1, false, true, false, false, false, "cat", {"cat food"}},
        {"properties only", "", 1, false, false, true, false, false, "cat", {"a", "c"}},
        {"selected item not examined", "a", 1, false, false, true, false, false, "cat", {"c"}},
        {"from the last item down", "cat", 1, true, true, true, false, false, "cat", {}},
        {"from the first item up", "root", 0, true, true, true, false, false, "cat", {}},
        {"case", "", 1, true, true, true, true, false, "Cat", {}},
        {"whole words", "", 1, false, true, false, false, true, "food", {"cat food"}},
        {"empty string: first item with a field", "", 1, false, true, false, false, false, "", {"cat food"}},
    };
    for (const Search& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d(kDoc);
        // An empty select leaves the new document's selection alone; looking up the empty label
        // would throw, since the fixture uses at().
        if (*c.select)
            d.tree.SelectItem(d[c.select]);
        std::vector<std::string> hits;
        // The longest expected list has 4 hits. The limit of 10 ends the loop even if a search
        // keeps returning the same item, and the surplus hits then fail the comparison.
        for (int press = 0; press < 10; ++press) {
            // A new object for each press, so progress can come only from the tree's selection and
            // not from anything the search remembers.
            CTreeSearch search(d.tree);
            search.SetOptions(c.direction, c.names, c.values, c.props, c.matchCase, c.wholeWords);
            const TreeItem hit = search.Find(c.find);
            if (!hit)
                break;
            hits.emplace_back(d.tree.GetItemText(hit));
            // Makes the hit the start of the next press; as the start is not examined, the same
            // item is not found twice.
            d.tree.SelectItem(hit);
        }
        EXPECT_EQ(hits, c.hits);
    }
}

TEST(TreeSearch, NextItemInDocumentOrder)
{
    Doc d("r(a(a1,a2(x)),b),s");
    CTreeSearch search(d.tree);
    // Sets the direction anew for each walk because all three share one search object. The text
    // begins with the start item itself, and NextItem supplies the rest until it returns a null
    // item.
    auto walk = [&](int direction, const char* from) {
        search.SetOptions(direction, true, true, true, false, false);
        std::string out;
        for (TreeItem item = d[from]; item; item = search.NextItem(item))
            out += std::string(d.tree.GetItemText(item)) + " ";
        return out;
    };
    EXPECT_EQ(walk(1, "r"), "r a a1 a2 x b s ");
    EXPECT_EQ(walk(0, "s"), "s b x a2 a1 a r ");
    EXPECT_EQ(walk(7, "x"), "x b s "); // any non-zero direction is down
}

// The tree is 100000 levels deep, so a walk that recursed once per level could exhaust the stack.
// The first search goes down and matches neither root nor d; the second climbs from the deepest
// item and has to pass the whole chain before it reaches the root.
TEST(TreeSearch, DeepChainWithoutAHit)
{
    Doc d("root");
    BuildChain(d.doc, 100000, d["root"]);
    CTreeSearch search(d.tree);
    search.SetOptions(1, true, true, true, false, true);
    EXPECT_FALSE(search.Find("nothing"));
    TreeItem deepest = d["root"];
    // Following first children is enough to reach the end, as each chain element is an only child.
    while (const TreeItem child = d.tree.GetChildItem(deepest))
        deepest = child;
    d.tree.SelectItem(deepest);
    search.SetOptions(0, true, true, true, false, false);
    EXPECT_EQ(search.Find("root"), d["root"]);
}
