// The engine's contract beyond the table: kinds the store does not tell yet (through
// a stand-in), documents whose slots are out of order, a 100,000-level chain,
// stopping and progress, id(), the prefix table and the paths.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "model/XPathRecords.h"
#include "xpath/XPathFixture.h"
#include "xpath/XPathPaths.h"

namespace {

const auto Render = CXPathFixture::Render;

// The tree is built by hand so that each kind of node stands at a known place. The declaration is
// inserted too, but no row lists or counts it.
TEST(XPathEngine, CommentsAndProcessingInstructions)
{
    // <!DOCTYPE r> <!--head--> <r>one<?pi data here?><a><![CDATA[!]]></a><!--in-->two</r> <?tail?>
    // (the document type declaration is no node)
    CTreeStore tree;
    CXMLEditorDoc doc(tree);
    doc.InsertMarkup({}, InsertPos::AtLast(), TreeKind::Doctype, "DOCTYPE r");
    doc.InsertMarkup({}, InsertPos::AtLast(), TreeKind::Comment, "head");
    const TreeItem r = doc.InsertElement({}, InsertPos::AtLast(), "r");
    doc.InsertText(r, InsertPos::AtLast(), "one");
    doc.InsertMarkup(r, InsertPos::AtLast(), TreeKind::ProcessingInstruction, "pi data here");
    // The inner call returns the new element a, which receives the CDATA section. The rows below
    // read it back as an ordinary text node of a.
    doc.InsertMarkup(doc.InsertElement(r, InsertPos::AtLast(), "a"), InsertPos::AtLast(), TreeKind::Cdata, "!");
    doc.InsertMarkup(r, InsertPos::AtLast(), TreeKind::Comment, "in");
    doc.InsertText(r, InsertPos::AtLast(), "two");
    doc.InsertMarkup({}, InsertPos::AtLast(), TreeKind::ProcessingInstruction, "tail");
    CXPathRecords records(tree);
    records.Doc().LearnDeclarations();
    const CXPathPrefixTable prefixes;

    // count(//node()) is 9: the comment head, r, one, pi, a, the CDATA text, the comment in, two
    // and tail. Comments and instructions add nothing to string(/r). On preceding-sibling the
    // nearest node has position 1, so a finds pi there and not the text one.
    const struct {
        const char* expr;
        const char* expected;
    } rows[] = {
        {"/node()", "{/comment()[1], /r[1], /processing-instruction('tail')[1]}"},
        {"/comment()", "{/comment()[1]}"},
        {"//comment()", "{/comment()[1], /r[1]/comment()[1]}"},
        {"//processing-instruction()", "{/r[1]/processing-instruction('pi')[1], /processing-instruction('tail')[1]}"},
        {"//processing-instruction('pi')", "{/r[1]/processing-instruction('pi')[1]}"},
        {"//processing-instruction('none')", "{}"},
        {"//text()", "{/r[1]/text()[1], /r[1]/a[1]/text()[1], /r[1]/text()[2]}"},
        {"string(/r)", "one!two"},
        {"string(//processing-instruction())", "data here"},
        {"name(//processing-instruction())", "pi"},
        {"local-name(//processing-instruction())", "pi"},
        {"string(/comment())", "head"},
        {"name(/comment())", ""},
        {"count(/r/node())", "5"},
        {"count(//node())", "9"},
        {"/r/a/preceding-sibling::node()[1]", "{/r[1]/processing-instruction('pi')[1]}"},
        {"/r/a/following::node()", "{/r[1]/comment()[1], /r[1]/text()[2], /processing-instruction('tail')[1]}"},
        {"count(//*)", "2"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Render(records.Doc(), prefixes, row.expr), row.expected) << row.expr;
}

// The same answers when the slots no longer follow document order (after edits):
// the scans then follow the links, and sorting walks the tree.
TEST(XPathEngine, SlotsOutOfOrderGiveTheSameAnswers)
{
    constexpr char kXml[] = "<r><a id='1'><b>x</b><c><b>y</b></c></a><b n='2'>z<b/></b><d><c/><b>w</b></d></r>";
    // The list mixes forward and reverse axes, positions and unions, where wrong ordering would
    // show. For example, (//c | //b)[last()] needs the union sorted into document order to pick
    // the b holding w, while //b[1] takes the first b of each parent and so keeps all five.
    const char* const exprs[] = {
        "//b",
        "//b/ancestor::*",
        "//c/following::*",
        "//b/preceding::*",
        "//*[@id or @n]/@*",
        "(//c | //b)[last()]",
        "count(//*)",
        "//b[1]",
        "/r//b/..",
        "//text()/ancestor-or-self::*[2]",
        "//c/descendant-or-self::*",
        "count(//b/ancestor::*)",
        "string(//b[.='w']/preceding::b[1])",
    };
    CXPathFixture& f = CXPathFixture::Of(kXml);
    std::vector<std::string> inOrder;
    // The expected answers must come from a tree whose slots are in order, or the comparison below
    // would say nothing about the two ways of walking.
    ASSERT_TRUE(f.tree.SlotsInDocumentOrder());
    for (const char* e : exprs)
        inOrder.push_back(f.Run(e));

    // The same document built back to front: every slot out of order.
    CTreeStore tree;
    CXMLEditorDoc doc(tree);
    const TreeItem r = doc.InsertElement({}, InsertPos::AtLast(), "r");
    // Siblings go in last to first, each at the front: d, then b, then a under r. The links end up
    // as in kXml while later siblings hold the earlier insertions. Changing kXml means changing
    // these insertions to match.
    const TreeItem d = doc.InsertElement(r, InsertPos::AtFirst(), "d");
    const TreeItem db = doc.InsertElement(d, InsertPos::AtFirst(), "b");
    doc.InsertText(db, InsertPos::AtFirst(), "w");
    doc.InsertElement(d, InsertPos::AtFirst(), "c");
    const TreeItem b = doc.InsertElement(r, InsertPos::AtFirst(), "b");
    doc.InsertElement(b, InsertPos::AtFirst(), "b");
    doc.InsertText(b, InsertPos::AtFirst(), "z");
    doc.SetItemProperty(b, "n", "2", true);
    const TreeItem a = doc.InsertElement(r, InsertPos::AtFirst(), "a");
    doc.SetItemProperty(a, "id", "1", true);
    const TreeItem c = doc.InsertElement(a, InsertPos::AtFirst(), "c");
    const TreeItem cb = doc.InsertElement(c, InsertPos::AtFirst(), "b");
    doc.InsertText(cb, InsertPos::AtFirst(), "y");
    const TreeItem ab = doc.InsertElement(a, InsertPos::AtFirst(), "b");
    doc.InsertText(ab, InsertPos::AtFirst(), "x");
    // Without this check the test could pass while both documents took the same route.
    ASSERT_FALSE(tree.SlotsInDocumentOrder());
    CXPathRecords records(tree);
    records.Doc().LearnDeclarations();
    // Node-sets are compared as canonical paths, which depend on the structure and not on slots,
    // so the strings from the two trees can be equal.
    for (size_t i = 0; i < std::size(exprs); ++i)
        EXPECT_EQ(Render(records.Doc(), f.prefixes, exprs[i]), inOrder[i]) << exprs[i];
}

// 100,000 levels: every walk is iterative, in order and out of order.
TEST(XPathEngine, HundredThousandLevels)
{
    constexpr int kLevels = 100000;
    std::string xml;
    for (int i = 0; i < kLevels; ++i)
        xml += "<a>";
    xml += "deep";
    for (int i = 0; i < kLevels; ++i)
        xml += "</a>";
    CXPathFixture& f = CXPathFixture::Of(xml);
    // One item for each element and one for the text at the bottom.
    ASSERT_EQ(f.tree.GetCount(), size_t(kLevels + 1));
    std::string deepest;
    // Each element is the only child of its parent, so the canonical path of the deepest one is
    // /a[1] repeated 100,000 times.
    for (int i = 0; i < kLevels; ++i)
        deepest += "/a[1]";
    // The first pass runs on the tree as loaded, the second after the text was moved at the end of
    // the first. The fixture is shared by equal texts, so this tree stays altered for any later
    // user of the same text.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(f.Run("count(//*)"), "100000");
        EXPECT_EQ(f.Run("count(//*[last()])"), "100000");
        EXPECT_EQ(f.Run("(//*)[last()]"), "{" + deepest + "}");
        EXPECT_EQ(f.Run("count((//*)[last()]/ancestor::*)"), "99999");
        // Ancestors are counted from the nearest outwards, so the last one is the outermost
        // element.
        EXPECT_EQ(f.Run("(//*)[last()]/ancestor::*[last()]"), "{/a[1]}");
        // The nearest ancestor of the text is level 100,000, so the 50,000th is level 50,001.
        // Below it lie 49,999 elements and the text, 50,000 nodes in all.
        EXPECT_EQ(f.Run("count(//text()/ancestor::a[50000]/descendant::node())"), "50000");
        // Everything before the text is one of its ancestors, and the preceding axis leaves
        // ancestors out.
        EXPECT_EQ(f.Run("count(//text()/preceding::node())"), "0");
        EXPECT_EQ(f.Run("string(/)"), "deep");
        // The parents are the document root and the first 99,999 elements. The deepest element has
        // only the text below it and is nobody's parent here.
        EXPECT_EQ(f.Run("count(//a/..)"), "100000");
        // Out of order: the deepest text taken out and put back where it was.
        const TreeItem text = f.tree.ItemAtSlot(f.tree.SlotCount() - 1);
        const TreeItem parent = f.tree.GetParentItem(text);
        f.tree.DetachItem(text);
        f.tree.AttachItem(text, parent, InsertPos::AtLast());
        ASSERT_FALSE(f.tree.SlotsInDocumentOrder());
    }
}

// Declarations on every level: a prefix from the root resolves without climbing
// to the root from each element.
TEST(XPathEngine, HundredThousandLevelsDeclaringNamespaces)
{
    constexpr int kLevels = 100000;
    std::string xml = "<p:a xmlns:p='urn:p'>";
    // Odd levels declare q and even levels the default namespace, so every level adds a
    // declaration but none rebinds p. The loop starts at 1 because the root tag is already
    // written.
    for (int i = 1; i < kLevels; ++i)
        xml += i % 2 ? "<p:a xmlns:q='urn:q'>" : "<p:a xmlns='urn:d'>";
    for (int i = 0; i < kLevels; ++i)
        xml += "</p:a>";
    CXPathFixture& f = CXPathFixture::Of(xml);
    EXPECT_EQ(f.Run("count(//p:a)"), "100000");
    EXPECT_EQ(f.Run("count(//*[namespace-uri() = 'urn:p'])"), "100000");
    // The prefix q is declared on half of the levels, yet no element name uses it, so the test
    // matches by namespace and finds none.
    EXPECT_EQ(f.Run("count(//q:*)"), "0");
    // The four are p, q, the default namespace and the built-in xml. Repeated declarations of one
    // prefix on outer levels count once.
    EXPECT_EQ(f.Run("count((//p:a)[last()]/namespace::*)"), "4");
}

// Cancelling is tested from inside the progress callback, so the stop comes at a known point of
// the evaluation and needs no second thread or timing.
TEST(XPathEngine, StopsWhenCancelledAndReportsProgress)
{
    std::string xml = "<r>";
    for (int i = 0; i < 100000; ++i)
        xml += "<e/>";
    xml += "</r>";
    CXPathFixture& f = CXPathFixture::Of(xml);
    XPathError error;
    const CXPathExpression e = CXPathExpression::Compile("count(//e/following::e)", f.prefixes, error);
    std::atomic<bool> cancel{false};
    uint64_t calls = 0;
    uint64_t last = 0;
    XPathControl control;
    control.cancel = &cancel;
    // The visited count must grow strictly from call to call. The third call sets the flag, and
    // the check for exactly three calls afterwards shows that no report follows a cancellation.
    // The expression must therefore be long enough to report three times.
    control.progress = [&](uint64_t visited) {
        EXPECT_GT(visited, last);
        last = visited;
        if (++calls == 3)
            cancel = true;
    };
    const XPathResult r = e.Evaluate(f.records.Doc(), control);
    EXPECT_EQ(r.error.code, XPathErrorCode::Cancelled);
    EXPECT_EQ(calls, 3u);
    // A quick one runs to its end.
    cancel = false;
    // Counting begins anew with each evaluation, so the last value of the cancelled run must not
    // be compared with the new one. The variable calls stays at 3, so the callback cannot set the
    // flag again.
    last = 0;
    const XPathResult quick =
        CXPathExpression::Compile("count(/r/e)", f.prefixes, error).Evaluate(f.records.Doc(), control);
    EXPECT_TRUE(quick);
    EXPECT_EQ(quick.text, "100000");
}

TEST(XPathEngine, IdAnswersFromTheDeclaredIdAttributes)
{
    CXPathFixture& f = CXPathFixture::Of("<r><book id='b1'/><book id='b2' ref='b1'/><note id='b3'/><x>b2 b1</x></r>");
    EXPECT_EQ(f.Run("count(id('b1'))"), "0"); // nothing declared
    // A second set of records over the same tree takes the ID attributes, so the shared fixture's
    // own records are not given them.
    CXPathRecords records(f.tree);
    records.Doc().LearnDeclarations();
    // Each pair is an element name and an attribute name. Only the id of book counts, so the note
    // with id b3 is not found below.
    records.Doc().SetIdAttributes({{"book", "id"}});
    EXPECT_EQ(Render(records.Doc(), f.prefixes, "id('b2')"), "{/r[1]/book[2]}");
    // The argument is split at white space, b3 matches nothing, and the result comes in document
    // order although b2 is named first.
    EXPECT_EQ(Render(records.Doc(), f.prefixes, "id(' b2  b1 b3 ')"), "{/r[1]/book[1], /r[1]/book[2]}");
    // For a node-set the string-value of each node is split in the same way: x holds b2 b1 and
    // gives both books.
    EXPECT_EQ(Render(records.Doc(), f.prefixes, "id(//x)"), "{/r[1]/book[1], /r[1]/book[2]}");
    EXPECT_EQ(Render(records.Doc(), f.prefixes, "id(//@ref)/@id"), "{/r[1]/book[1]/@id}");
}

// The kept document type declaration names the ID attributes: entities, comments and
// literals holding markup do not confuse the reading, and another type is no ID.
TEST(XPathEngine, IdAttributesComeFromTheDoctype)
{
    CXPathFixture& f = CXPathFixture::Of("<!DOCTYPE r SYSTEM 'x[y].dtd' [\n"
                                         "<!ENTITY e '<!ATTLIST r n ID #IMPLIED>'>\n"
                                         "<!-- <!ATTLIST note key ID #IMPLIED> -->\n"
                                         "<!ATTLIST book lang CDATA 'en' id ID #REQUIRED\n"
                                         "    kind (a|b) #FIXED 'a' ref IDREF #IMPLIED>\n"
                                         "<!ATTLIST note key NOTATION (p) #IMPLIED code ID #IMPLIED>\n"
                                         "]><r n='b1'><book id='b1'/><book id='b2'/><note key='b1' code='c1'/></r>");
    // Only two attributes have the type ID. The ATTLIST inside the entity's value and the one
    // inside the comment are skipped, as are the CDATA, enumerated, IDREF and NOTATION attributes.
    const std::vector<std::pair<std::string, std::string>> expected = {{"book", "id"}, {"note", "code"}};
    EXPECT_EQ(f.records.Doc().IdAttributes(), expected);
    // The value b1 also stands in the n of r and in the key of note, but neither is an ID, so only
    // the first book answers to it.
    EXPECT_EQ(f.Run("id('b2 c1 b1')"), "{/r[1]/book[1], /r[1]/book[2], /r[1]/note[1]}");
    EXPECT_EQ(f.Run("count(id('n'))"), "0");
}

// The document's declarations fill the table; the default namespace and a prefix
// bound twice get prefixes of their own; bindings made first keep theirs.
TEST(XPathEngine, PrefixTableFromTheDocument)
{
    CXPathFixture& f = CXPathFixture::Of("<a xmlns='urn:1' xmlns:p='urn:p'><b xmlns='urn:2'><p:c xmlns:p='urn:q'/></b>"
                                         "<d xmlns='urn:1' xmlns:d='urn:d'/><e xmlns=''/></a>");
    // Entries follow the document. The default urn:1 gets d and urn:p keeps p. For urn:2 d is
    // taken, giving d1; the second p becomes p1; the document's own d finds d and d1 taken and
    // becomes d2. Repeating urn:1 adds nothing, nor does the empty xmlns.
    const std::vector<CXPathPrefixTable::Entry> expected = {
        {"d", "urn:1"}, {"p", "urn:p"}, {"d1", "urn:2"}, {"p1", "urn:q"}, {"d2", "urn:d"}};
    EXPECT_EQ(f.prefixes.Entries(), expected);
    // Expressions use the table's prefixes and not the document's: the element written p:c is
    // found as p1:c.
    EXPECT_EQ(f.Run("count(/d:a/d1:b/p1:c)"), "1");
    EXPECT_EQ(f.Run("count(//d:d)"), "1");
    // The empty xmlns takes e out of the default namespace, so it is matched without a prefix.
    EXPECT_EQ(f.Run("count(/d:a/e)"), "1");

    CXPathPrefixTable bound;
    bound.Bind("p", "urn:mine");
    bound.AddDeclarations(f.records.Doc().Declarations());
    EXPECT_EQ(bound.Find("p1"), std::optional<std::string_view>("urn:p"));
    EXPECT_EQ(bound.PrefixFor("urn:p"), std::optional<std::string_view>("p1"));
    // The prefix xml is known without being bound or declared.
    EXPECT_EQ(bound.Find("xml"), std::optional<std::string_view>(CXPathDocument::kXmlNamespace));
}

TEST(XPathEngine, ShortAndCanonicalPaths)
{
    CXPathFixture& f = CXPathFixture::Of("<catalog xmlns='urn:c' xmlns:x='urn:x'><book id='1'><title>A</title></book>"
                                         "<book id='2' x:k='v'><title>B</title>t1<note/>t2</book><x:only/></catalog>");
    CXPathDocument& doc = f.records.Doc();
    CXPathPaths paths(doc, f.prefixes);
    const TreeItem catalog = f.tree.GetRootItem();
    // Child indexes count from 0 and include texts: book2 holds title, t1, note and t2, so t2 is
    // child 3.
    const TreeItem book2 = f.tree.GetChildAt(catalog, 1);
    const TreeItem title2 = f.tree.GetChildItem(book2);
    const TreeItem t2 = f.tree.GetChildAt(book2, 3);
    const TreeItem only = f.tree.GetChildAt(catalog, 2);
    // A short path gives a position only where siblings share the step: two books need [2], the
    // single title needs none. The canonical form below numbers every step.
    EXPECT_EQ(paths.Short(title2), "/d:catalog/d:book[2]/d:title");
    EXPECT_EQ(paths.Short(book2, "id"), "/d:catalog/d:book[2]/@id");
    EXPECT_EQ(paths.Short(book2, "x:k"), "/d:catalog/d:book[2]/@x:k");
    EXPECT_EQ(paths.Short(catalog, "xmlns:x"), "/d:catalog/namespace::x");
    // The default namespace node has an empty name, so the step has to select it by a predicate.
    EXPECT_EQ(paths.Short(catalog, "xmlns"), "/d:catalog/namespace::*[name()='']");
    EXPECT_EQ(paths.Short(t2), "/d:catalog/d:book[2]/text()[2]");
    EXPECT_EQ(paths.Short(only), "/d:catalog/x:only");
    EXPECT_EQ(paths.Canonical(doc.NodeAt(f.tree.SlotOf(t2))), "/d:catalog[1]/d:book[2]/text()[2]");
    EXPECT_EQ(paths.Canonical(doc.NodeAt(0)), "/");
    EXPECT_EQ(paths.Short(TreeItem()), "");
    // A result's nodes lead back to their items, an attribute to its element, as long as they live.
    {
        XPathError error;
        const XPathResult r = CXPathExpression::Compile("//d:book[2]/@id", f.prefixes, error).Evaluate(doc);
        ASSERT_EQ(r.value.nodes.size(), 1u);
        EXPECT_EQ(doc.ItemOf(r.value.nodes.nodes[0]), book2);
        EXPECT_EQ(doc.QualifiedName(r.value.nodes.nodes[0]), "id");
        // Slot 0 is the document root, which has no item of its own.
        EXPECT_EQ(doc.ItemOf(doc.NodeAt(0)), TreeItem());
    }
    // Each path finds its item again.
    for (const TreeItem item : {title2, t2, only, book2}) {
        XPathError error;
        // The path is compiled with the same prefix table that wrote it; with another table d
        // could mean a different namespace.
        const XPathResult r = CXPathExpression::Compile(paths.Short(item), f.prefixes, error).Evaluate(doc);
        ASSERT_EQ(r.value.nodes.size(), 1u) << paths.Short(item);
        EXPECT_EQ(r.value.nodes.nodes[0].slot, f.tree.SlotOf(item));
    }
}

// The preview of a string-value (the result list's text) stops at its byte or item
// bound, never inside a character, and says whether it is whole.
TEST(XPathEngine, StringValuePreview)
{
    CXPathFixture& f =
        CXPathFixture::Of("<r a='\xc3\xa9t\xc3\xa9'><b>one</b><c><d/><d/><d>two</d></c>\xe6\x9c\xa8x</r>");
    const CXPathDocument& doc = f.records.Doc();
    const TreeItem r = f.tree.GetRootItem();
    const XPathNode root = doc.NodeAt(0);
    const XPathNode element = doc.NodeAt(f.tree.SlotOf(r));
    // An attribute node carries the slot and generation of its element, and the third field marks
    // it as an attribute.
    const XPathNode attribute{element.slot, element.gen, XPathNode::kAttribute};
    const XPathNode text = doc.NodeAt(f.tree.SlotOf(f.tree.GetChildAt(r, 2)));
    struct Case {
        const char* name;
        XPathNode node;
        size_t maxBytes, maxItems;
        const char* shown;
        bool whole;
    };
    // The whole value is 10 bytes: onetwo, a three-byte character and x. A bound of 7 would split
    // that character, so 6 bytes remain. Below r lie 8 items, r itself not counted; the first 4
    // are b, its text, c and the first d, which leaves one.
    const Case cases[] = {
        {"element, whole", element, 100, 100, "onetwo\xe6\x9c\xa8x", true},
        {"root, whole", root, 100, 100, "onetwo\xe6\x9c\xa8x", true},
        {"element, cut by bytes", element, 5, 100, "onetw", false},
        {"element, cut before a character", element, 7, 100, "onetwo", false},
        {"element, cut by items", element, 100, 4, "one", false},
        {"element, the bound items exactly", element, 100, 8, "onetwo\xe6\x9c\xa8x", true},
        {"attribute, whole", attribute, 5, 1, "\xc3\xa9t\xc3\xa9", true},
        {"attribute, cut", attribute, 4, 1, "\xc3\xa9t", false},
        {"text, cut inside a character", text, 2, 1, "", false},
    };
    for (const Case& c : cases) {
        // The buffer starts with a bracket to show that the call appends, and that bytes already
        // there do not count towards the bound: a limit of 5 still yields onetw after it.
        std::string out = "[";
        const bool whole = doc.AppendStringValuePrefix(c.node, c.maxBytes, c.maxItems, out);
        EXPECT_EQ(out, std::string("[") + c.shown) << c.name;
        EXPECT_EQ(whole, c.whole) << c.name;
    }
}

// Among many siblings the positions are counted once and read by row: paths asked
// in any order, by one builder, match the paths made afresh.
TEST(XPathEngine, PathsAmongManySiblings)
{
    std::string xml = "<r>";
    // Every third child is a b with a text, which makes 100 b and 200 a. Child 299 is therefore
    // the last a, number 200.
    for (int i = 0; i < 300; ++i)
        xml += i % 3 ? "<a/>" : "<b>t</b>";
    xml += "</r>";
    CXPathFixture& f = CXPathFixture::Of(xml);
    const TreeItem r = f.tree.GetRootItem();
    CXPathPaths kept(f.records.Doc(), f.prefixes);
    uint64_t z = 7;
    for (int i = 0; i < 500; ++i) {
        // A fixed seed and unsigned wraparound give the same scattered order on every run, so a
        // failure can be repeated.
        z = z * 6364136223846793005ull + 1442695040888963407ull;
        const TreeItem item = f.tree.GetChildAt(r, static_cast<int>((z >> 33) % 300));
        CXPathPaths fresh(f.records.Doc(), f.prefixes);
        const XPathNode text = f.records.Doc().NodeAt(f.tree.SlotOf(f.tree.GetChildItem(item)));
        EXPECT_EQ(kept.Short(item), fresh.Short(item));
        // Only the b elements have a text child. For an empty a there is no text path to compare.
        if (f.tree.GetChildItem(item)) {
            EXPECT_EQ(kept.Canonical(text), fresh.Canonical(text));
        }
    }
    const TreeItem first = f.tree.GetChildAt(r, 0);
    EXPECT_EQ(kept.Short(first), "/r/b[1]");
    EXPECT_EQ(kept.Short(f.tree.GetChildAt(r, 299)), "/r/a[200]");
}

} // namespace
