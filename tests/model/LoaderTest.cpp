// Loading a file into the store: the items made for elements and texts, their
// properties, and what a failed load shows and leaves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TextServices.h"
#include "model/StringTable.h"
#include "model/XMLEditorDoc.h"
#include "model/XMLItem.h"
#include "services/Prompt.h"
#include "store/TreeStore.h"
#include "support/TestSupport.h"
#include "support/TreeDump.h"

namespace {

// Counts the resets the loader asks for, and any per-item report.
class CCountingObserver : public ITreeObserver {
public:
    void OnBeginInsert(TreeItem, int) override { ++m_inserts; }
    void OnBeginReset() override { ++m_resets; }
    void OnSelChanged(TreeItem, TreeItem) override { ++m_selections; }
    int m_inserts = 0;
    int m_resets = 0;
    int m_selections = 0;
};

class LoaderTest : public testing::Test {
protected:
    // Members are constructed in declaration order, so m_prompt has to stand before m_scope and
    // m_tree before m_doc. Destruction runs the other way round, which ends the scope and the
    // document while the objects they were given still exist.
    LoaderTest() : m_scope(m_prompt), m_doc(m_tree) {}

    // Loads xml from a file and returns the whole tree.
    std::string Load(const std::string& xml)
    {
        // Each call overwrites the same file, so one test can load several documents in turn.
        const std::string path = m_dir.File("doc.xml");
        WriteFile(path, xml);
        // The return value is taken by the dump, so success or failure is kept here for the test
        // to check afterwards. A failed load is expected to dump as an empty string.
        m_result = m_doc.LoadXMLFile(path);
        return DumpTree(m_tree);
    }

    CTempDir m_dir;
    CScriptedPrompt m_prompt;
    CPromptScope m_scope;
    CTreeStore m_tree;
    CXMLEditorDoc m_doc;
    bool m_result = false;
};

// ---------------------------------------------------------------------------
// Text nodes: whitespace-only ones make no item; an element's only text is kept
// exactly; texts among other children are trimmed. Comments, processing instructions,
// CDATA sections and the document type declaration are items; inside
// xml:space="preserve" every text is kept exactly.

struct TextCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    const char* xml;
    // The expected DumpTree text: one item after another, indented two blanks per level, texts in
    // double quotes, properties in brackets in name order. Line breaks inside a text are printed
    // as they are, so such an item runs over several lines.
    const char* dump;
};

// Takes the fixture and a table row together, so each row runs with its own directory, prompt,
// tree and document.
class LoaderText : public LoaderTest, public testing::WithParamInterface<TextCase> {};

TEST_P(LoaderText, Tree)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(Load(c.xml), c.dump);
    EXPECT_TRUE(m_result);
    // A load that succeeds must also be silent.
    EXPECT_TRUE(m_prompt.m_shown.empty());
}

// Neighbouring text and CDATA are joined before trimming: "x ", " <y> " and " z" give "x  <y>  z",
// with the inner blanks kept. A CDATA section stays an item of its own only when nothing but
// whitespace or other items surround it; two sections with a blank between them become the text "x
// y". Entity content is parsed like content written in place: '<b>i</b> t' yields the element b
// and then the text "t". Comments count as children, so a text beside one is trimmed.
const TextCase kTextCases[] = {
    {"OnlyText", "<a>hi</a>", "a\n  \"hi\"\n"},
    {"OnlyTextKeptExactly", "<a>  hi there \n</a>", "a\n  \"  hi there \n\"\n"},
    {"WhitespaceOnlyMakesNoItem", "<a>\n  <b/>\n  <c/>\n</a>", "a\n  b\n  c\n"},
    {"WhitespaceOnlyElement", "<a> \t\r\n </a>", "a\n"},
    {"EmptyElement", "<a></a>", "a\n"},
    {"TextBeforeChildTrimmed", "<a>  x  <b/></a>", "a\n  \"x\"\n  b\n"},
    {"TextAfterChildTrimmed", "<a><b/>  y  </a>", "a\n  b\n  \"y\"\n"},
    {"MixedContentInOrder", "<p> one <b>two</b> three <i>four</i>five</p>",
     "p\n  \"one\"\n  b\n    \"two\"\n  \"three\"\n  i\n    \"four\"\n  \"five\"\n"},
    {"TextBesideACommentTrimmed", "<a>\n  <!-- c -->\n  text \n</a>", "a\n  <!-- c -->\n  \"text\"\n"},
    {"CommentSeparatesText", "<a>x<!-- c -->y</a>", "a\n  \"x\"\n  <!-- c -->\n  \"y\"\n"},
    {"PiSeparatesText", "<a>x<?pi d?>y</a>", "a\n  \"x\"\n  <?pi d?>\n  \"y\"\n"},
    {"PiWithoutData", "<a><?pi?><?pi   ?></a>", "a\n  <?pi?>\n  <?pi?>\n"},
    {"CommentsKeptExactly", "<a><!----><!-- two\r\n lines --></a>", "a\n  <!---->\n  <!-- two\n lines -->\n"},
    {"CdataMixedWithTextIsText", "<a>x <![CDATA[ <y> ]]> z</a>", "a\n  \"x  <y>  z\"\n"},
    {"AdjacentCdataSectionsAreOne", "<a><![CDATA[x]]><![CDATA[y]]></a>", "a\n  <![CDATA[xy]]>\n"},
    {"CdataSectionsApartAreText", "<a><![CDATA[x]]> <![CDATA[y]]></a>", "a\n  \"x y\"\n"},
    {"CdataAloneKeptExactly", "<a><![CDATA[  ]]></a>", "a\n  <![CDATA[  ]]>\n"},
    {"CdataWithLayoutAround", "<s>\n  <![CDATA[ if (a < b) ]]>\n</s>", "s\n  <![CDATA[ if (a < b) ]]>\n"},
    {"EmptyCdataMakesNoItem", "<a><![CDATA[]]></a>", "a\n"},
    {"CdataAmongChildrenKept", "<a><![CDATA[ c ]]><b/></a>", "a\n  <![CDATA[ c ]]>\n  b\n"},
    {"CdataBesideTextFirst", "<a>  x  <![CDATA[c]]><!--d--></a>", "a\n  \"x  c\"\n  <!--d-->\n"},
    {"MarkupAroundTheRoot", "<?xml version='1.0'?>\n<!-- c -->\n<?p d?><a/>\n<!-- d -->\n",
     "<!-- c -->\n<?p d?>\na\n<!-- d -->\n"},
    {"DoctypeWithIds", "<!DOCTYPE a PUBLIC '-//p' \"s.dtd\"><a/>", "<!DOCTYPE a PUBLIC '-//p' \"s.dtd\">\na\n"},
    {"PreserveKeepsEveryText", "<a xml:space='preserve'>  <b> x </b>\n  </a>",
     "a [xml:space=preserve]\n  \"  \"\n  b\n    \" x \"\n  \"\n  \"\n"},
    {"PreserveIsInherited", "<a xml:space='preserve'><b> <c> y </c> </b></a>",
     "a [xml:space=preserve]\n  b\n    \" \"\n    c\n      \" y \"\n    \" \"\n"},
    {"DefaultSwitchesBack", "<a xml:space='preserve'><b xml:space='default'> <c/> z </b> </a>",
     "a [xml:space=preserve]\n  b [xml:space=default]\n    c\n    \"z\"\n  \" \"\n"},
    {"OtherValuesInherit", "<a xml:space='preserve'><b xml:space='keep'> <c/> </b></a>",
     "a [xml:space=preserve]\n  b [xml:space=keep]\n    \" \"\n    c\n    \" \"\n"},
    {"CommentInPreserveSeparates", "<a xml:space='preserve'> x <!--c--> y </a>",
     "a [xml:space=preserve]\n  \" x \"\n  <!--c-->\n  \" y \"\n"},
    {"CdataInPreserve", "<a xml:space='preserve'><b><![CDATA[ x ]]></b><c> <![CDATA[y]]></c></a>",
     "a [xml:space=preserve]\n  b\n    <![CDATA[ x ]]>\n  c\n    \" y\"\n"},
    {"EntityText", "<a>a &amp; b</a>", "a\n  \"a & b\"\n"},
    {"CharacterReferenceTab", "<a>&#9;x&#9;</a>", "a\n  \"\tx\t\"\n"},
    {"CarriageReturnReferenceTrimmedAmongChildren", "<a>&#13;x&#13;<b/></a>", "a\n  \"x\"\n  b\n"},
    {"NonAsciiTextSurvives", "<a>\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80</a>",
     "a\n  \"\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80\"\n"},
    {"NonAsciiNames", "<\xC3\xA9l \xC3\xA0='\xC3\xBC'/>", "\xC3\xA9l [\xC3\xA0=\xC3\xBC]\n"},
    {"EntityWithMarkup", "<!DOCTYPE a [<!ENTITY e '<b>i</b> t'>]><a>&e;</a>",
     "<!DOCTYPE a [<!ENTITY e '<b>i</b> t'>]>\na\n  b\n    \"i\"\n  \"t\"\n"},
    {"MarkupInAnEntity", "<!DOCTYPE a [<!ENTITY e '<!--c--><?p?>'>]><a>&e;</a>",
     "<!DOCTYPE a [<!ENTITY e '<!--c--><?p?>'>]>\na\n  <!--c-->\n  <?p?>\n"},
    {"Nested", "<r><a><b>deep</b></a><c/></r>", "r\n  a\n    b\n      \"deep\"\n  c\n"},
};

// Names each test after its row instead of its index, so a failure points to the case.
INSTANTIATE_TEST_SUITE_P(All, LoaderText, testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Items and records.

TEST_F(LoaderTest, ItemKindsImagesAndData)
{
    // One small document gives the three kinds needed below: an element with a property, a text,
    // and an element with neither properties nor children.
    Load("<a x='1'>text<b/></a>");
    const TreeItem a = m_tree.GetRootItem();
    const TreeItem text = m_tree.GetChildItem(a);
    const TreeItem b = m_tree.GetNextSiblingItem(text);
    // An element has two images, closed normally and open while selected. A text shows the same
    // image in both states.
    EXPECT_EQ(m_tree.GetItemImage(a), kImageElementClosed);
    EXPECT_EQ(m_tree.GetItemSelectedImage(a), kImageElementOpen);
    EXPECT_FALSE(m_tree.IsBold(a));
    const CXMLItem* record = CXMLEditorDoc::GetItemRecord(m_tree, a);
    // Asserted rather than expected, because the record is dereferenced below.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(m_tree.GetItemText(a), "a");
    EXPECT_EQ(record->GetPropertyCount(), 1);

    EXPECT_EQ(m_tree.GetItemText(text), "text");
    EXPECT_EQ(m_tree.GetItemImage(text), kImageText);
    EXPECT_EQ(m_tree.GetItemSelectedImage(text), kImageText);
    EXPECT_TRUE(m_tree.IsBold(text));
    // Zero item data means that there is no record, and this is how a text is told from an
    // element.
    EXPECT_EQ(m_tree.GetItemData(text), 0u);

    // Even an element without attributes gets a record; with none it would pass for a text.
    EXPECT_NE(CXMLEditorDoc::GetItemRecord(m_tree, b), nullptr);
    EXPECT_FALSE(m_tree.GetNextSiblingItem(a)) << "one top-level item";
}

TEST_F(LoaderTest, PropertiesInNameOrder)
{
    // The order is by character code, not alphabetical without regard to case: M (0x4D) comes
    // before a (0x61), so z, a, M in the file come out as M, a, z.
    EXPECT_EQ(Load("<a z='3' a='1' M='2'/>"), "a [M=2 a=1 z=3]\n");
    std::string name, value;
    const CXMLItem* record = CXMLEditorDoc::GetItemRecord(m_tree, m_tree.GetRootItem());
    ASSERT_EQ(record->GetPropertyCount(), 3);
    // Indexes follow the sorted order as well: 0 is M, which the file gives last, and 2 is z,
    // which it gives first.
    record->GetProperty(0, name, value);
    EXPECT_EQ(name, "M");
    record->GetProperty(2, name, value);
    EXPECT_EQ(name, "z");
}

TEST_F(LoaderTest, AttributeValues)
{
    // Namespace declarations are kept as ordinary properties, and prefixed names are stored and
    // sorted as written. References are resolved in the values, so &#65; is stored as A and &amp;
    // as a plain ampersand.
    EXPECT_EQ(Load("<a empty='' amp='a &amp; b' ref='&#65;' ns:x='1' xmlns:ns='urn:n' xmlns='urn:d'/>"),
              "a [amp=a & b empty= ns:x=1 ref=A xmlns=urn:d xmlns:ns=urn:n]\n");
    const CXMLItem* record = CXMLEditorDoc::GetItemRecord(m_tree, m_tree.GetRootItem());
    // An attribute with an empty value is present with "", which differs from being absent. Find's
    // result is dereferenced next, so presence is asserted first.
    ASSERT_TRUE(record->m_mapProperties.Contains("empty"));
    EXPECT_EQ(*record->m_mapProperties.Find("empty"), "");
}

TEST_F(LoaderTest, UndeclaredPrefixesLoad)
{
    // Neither xsl nor p is bound by an xmlns attribute. The load must still succeed and keep both
    // names with their prefixes.
    EXPECT_EQ(Load("<xsl:template p:match='/'><xsl:value-of/></xsl:template>"),
              "xsl:template [p:match=/]\n  xsl:value-of\n");
}

TEST_F(LoaderTest, ManyAttributesOnOneElement)
{
    std::string xml = "<a";
    // Counting down puts p0 last in the file, yet it must come out at index 0. The record
    // therefore cannot simply keep the order of arrival, and it has to cope with 10,000 names on
    // one element.
    for (int i = 9999; i >= 0; --i)
        xml += " p" + std::to_string(i) + "='" + std::to_string(i) + "'";
    xml += "/>";
    Load(xml);
    const CXMLItem* record = CXMLEditorDoc::GetItemRecord(m_tree, m_tree.GetRootItem());
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->GetPropertyCount(), 10000);
    std::string name, value;
    record->GetProperty(0, name, value);
    EXPECT_EQ(name, "p0");
    EXPECT_EQ(value, "0");
}

TEST_F(LoaderTest, DeepDocument)
{
    // Deep enough that a load or a clear that called itself once per level could exhaust the call
    // stack.
    constexpr int kDepth = 100000;
    std::string xml;
    for (int i = 0; i < kDepth; ++i)
        xml += "<e>";
    xml += "leaf";
    for (int i = 0; i < kDepth; ++i)
        xml += "</e>";
    // (No DumpTree here: its indentation alone would be gigabytes.)
    const std::string path = m_dir.File("deep.xml");
    WriteFile(path, xml);
    ASSERT_TRUE(m_doc.LoadXMLFile(path));
    // One item per element and one for the leaf text: 100,001.
    EXPECT_EQ(m_tree.GetCount(), size_t(kDepth) + 1);
    TreeItem item = m_tree.GetRootItem();
    int depth = 0;
    // Each element has a single child, so following first children reaches the leaf. The root is
    // at depth 0 and the innermost element at 99,999, which puts the leaf at 100,000. The walk is
    // a loop for the same reason that the depth is so large.
    while (TreeItem child = m_tree.GetChildItem(item)) {
        item = child;
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(m_tree.GetItemText(item), "leaf");
    // Cleared here rather than left to the destructors, so that releasing the deep chain is part
    // of what the test checks.
    m_doc.ClearTree();
    EXPECT_EQ(m_tree.GetCount(), 0u);
}

TEST_F(LoaderTest, OneResetNoSelectionNoExpansion)
{
    CCountingObserver observer;
    // Registered just around the load, so the counts below belong to it alone. The observer is a
    // local that dies before the tree, hence the removal straight afterwards.
    m_tree.AddObserver(&observer);
    Load("<a><b>t</b><c/></a>");
    m_tree.RemoveObserver(&observer);
    EXPECT_EQ(observer.m_resets, 1);
    // The load makes four items (a, b, the text and c), yet none is reported singly: the one reset
    // stands for them all. An observer that relied on insert notifications would miss a loaded
    // document.
    EXPECT_EQ(observer.m_inserts, 0);
    EXPECT_EQ(observer.m_selections, 0);
    EXPECT_FALSE(m_tree.GetSelectedItem());
    EXPECT_FALSE(m_tree.IsExpanded(m_tree.GetRootItem()));
}

// ---------------------------------------------------------------------------
// Failures: one message, nothing left in the tree.

TEST_F(LoaderTest, SyntaxErrorShowsOneMessageAndLeavesTheTreeEmpty)
{
    EXPECT_EQ(Load("<a x='1'>\n  <c>text</c>\n</b>"), "");
    EXPECT_FALSE(m_result);
    // Asserted, since the checks below index the first message.
    ASSERT_EQ(m_prompt.m_shown.size(), 1u);
    EXPECT_EQ(m_prompt.m_shown[0].text, "Error on line 3. Found </b> while expecting </a>\r\n");
    EXPECT_EQ(m_prompt.m_shown[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(m_prompt.m_shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(m_tree.GetCount(), 0u);
}

struct FailureCase {
    const char* name;
    std::string xml;
    const char* message;
};

class LoaderFailure : public LoaderTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(LoaderFailure, Message)
{
    const FailureCase& c = GetParam();
    EXPECT_EQ(Load(c.xml), "");
    EXPECT_FALSE(m_result);
    // Comparing the whole list checks the wording and also that no second message was shown.
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(m_tree.GetCount(), 0u);
}

const FailureCase kFailureCases[] = {
    {"PrematureEnd", "<a>\n<b>\n", "Error on line 3. Found end of file while expecting </b>\r\n"},
    {"EmptyFile", "", "Error on line 1. Found end of file while expecting a document element\r\n"},
    {"UndefinedEntity", "<a><b>x</b>\n<c>&foo;</c></a>",
     "Error on line 2. Found &foo; while expecting an entity declared in the document\r\n"},
    {"ExternalEntity", "<!DOCTYPE a [<!ENTITY e SYSTEM '/etc/passwd'>]>\n<a>&e;</a>",
     "Error on line 2. Found &e; while expecting an internal entity (external entities are not read)\r\n"},
    {"DuplicateAttribute", "<a>\n<b x='1' x='2'/></a>",
     "Error on line 2. Found attribute x again while expecting each attribute once\r\n"},
    {"InvalidUtf8", "<a>\n\xFF</a>",
     "Error on line 2. Found bytes that are not UTF-8 (0xFF 0x3C 0x2F 0x61) while expecting UTF-8 text (or an "
     "encoding declaration)\r\n"},
};

INSTANTIATE_TEST_SUITE_P(All, LoaderFailure, testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoaderTest, ErrorLateInABigFileFreesEverything)
{
    std::string xml = "<r>";
    // Builds 20,000 elements with a text each before the error, so 40,001 items counting the root
    // have been read when </r> meets the open <bad>. None of them may remain.
    for (int i = 0; i < 20000; ++i)
        xml += "<e a='" + std::to_string(i) + "'>t</e>";
    xml += "<bad></r>";
    EXPECT_EQ(Load(xml), "");
    EXPECT_EQ(m_prompt.m_shown.size(), 1u);
    EXPECT_EQ(m_tree.GetCount(), 0u);
}

TEST_F(LoaderTest, AmplificationIsReported)
{
    // An entity of 100,000 characters referenced 10,000 times would expand to 1,000,000,000
    // characters from a file of about 130 KB. The load has to give up with a message rather than
    // build that text.
    std::string xml = "<!DOCTYPE a [<!ENTITY e '" + std::string(100000, 'x') + "'>]><a>";
    for (int i = 0; i < 10000; ++i)
        xml += "&e;";
    xml += "</a>";
    EXPECT_EQ(Load(xml), "");
    ASSERT_EQ(m_prompt.m_shown.size(), 1u);
    // rfind with position 0 equals 0 just when the text starts with the prefix, so the rest of the
    // message is left open and printed on failure.
    EXPECT_EQ(m_prompt.m_shown[0].text.rfind("Error on line 1. Found entity references expanding ", 0), 0u)
        << m_prompt.m_shown[0].text;
}

TEST_F(LoaderTest, MissingFileAndDirectory)
{
    const std::string missing = m_dir.File("none.xml");
    EXPECT_FALSE(m_doc.LoadXMLFile(missing));
    // The directory exists but cannot be read as a file, so the system gives another reason than
    // for the missing path.
    EXPECT_FALSE(m_doc.LoadXMLFile(m_dir.Path()));
    EXPECT_EQ(m_prompt.Texts(), (std::vector<std::string>{
                                    text::Format(str::kCannotOpenFile, {missing, "No such file or directory"}),
                                    text::Format(str::kCannotOpenFile, {m_dir.Path(), "Is a directory"}),
                                }));
    // Spelled out once in full: the comparison above builds its expectation from the same format
    // string and would not notice a change in its wording.
    EXPECT_EQ(m_prompt.m_shown[0].text, "Cannot open the file \"" + missing + "\": No such file or directory.");
    EXPECT_EQ(m_prompt.m_shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(m_tree.GetCount(), 0u);
}

TEST_F(LoaderTest, LoadFromPath)
{
    // An empty path loads nothing and says nothing.
    m_doc.LoadFromPath();
    EXPECT_EQ(m_tree.GetCount(), 0u);
    EXPECT_TRUE(m_prompt.m_shown.empty());

    // Otherwise the tree is emptied first, then the file loaded.
    Load("<old/>");
    // A different file name from the one Load writes, so the result shows that the path set on the
    // document was used.
    const std::string path = m_dir.File("new.xml");
    WriteFile(path, "<new>t</new>");
    m_doc.SetPathName(path);
    m_doc.LoadFromPath();
    // The old element must be gone: the new content replaces the tree and is not added to it.
    EXPECT_EQ(DumpTree(m_tree), "new\n  \"t\"\n");
    EXPECT_TRUE(m_prompt.m_shown.empty());
}

TEST_F(LoaderTest, FailedLoadKeepsNothingOfTheFile)
{
    // Loading twice into the same document: the second, broken file leaves no items.
    Load("<good/>");
    // With the good item cleared away first, anything in the dump after the second load would come
    // from the broken file.
    m_doc.ClearTree();
    EXPECT_EQ(Load("<a><b>"), "");
    EXPECT_EQ(m_prompt.m_shown.size(), 1u);
}

// What the save format still has no place for (the markers of CDATA sections in mixed
// text) is counted on the document, also when the file is parsed on the worker
// thread; a failed load counts nothing and leaves nothing, the markup before the
// error included.
TEST_F(LoaderTest, CountsWhatTheSaveFormatDrops)
{
    // Every piece of markup here becomes an item, the CDATA section too since no text stands
    // beside it, so nothing counts as dropped.
    Load("<!DOCTYPE a><!-- c --><?p?><a><![CDATA[x]]><!-- d --></a>");
    ASSERT_TRUE(m_result);
    EXPECT_FALSE(m_doc.GetDroppedMarkup().Any());

    // Both sections count: the first is merged with "t" into one text, and the second is empty and
    // makes no item at all.
    Load("<a>t<![CDATA[x]]><b><![CDATA[]]></b></a>");
    ASSERT_TRUE(m_result);
    EXPECT_EQ(m_doc.GetDroppedMarkup().cdataSections, 2u);

    // A file of about 3 MB. Each b holds one section merged into its text and one comment; the
    // comment is kept as an item, so the count is 100,000 and not twice that.
    std::string big = "<a>";
    for (int i = 0; i < 100000; ++i)
        big += "<b>t<![CDATA[c]]><!-- c --></b>";
    Load(big + "</a>");
    ASSERT_TRUE(m_result);
    EXPECT_EQ(m_doc.GetDroppedMarkup().cdataSections, 100000u);

    // The load before left a count of 100,000 on the same document, so an empty result shows that
    // a failed load also clears what was counted earlier.
    EXPECT_EQ(Load("<!DOCTYPE a><!-- c --><a><![CDATA[x]]>t</b>"), "");
    EXPECT_FALSE(m_result);
    EXPECT_FALSE(m_doc.GetDroppedMarkup().Any());
}

} // namespace
