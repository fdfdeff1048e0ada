// The writer: the save format byte for byte, escaping, the write-back before a
// save, and atomic saving through the document.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "base/TextServices.h"
#include "files/FileSink.h"
#include "model/ByteSizeText.h"
#include "model/StringTable.h"
#include "model/XMLEditorDoc.h"
#include "model/XMLItem.h"
#include "services/Prompt.h"
#include "store/TreeStore.h"
#include "support/PipeReader.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using Props = std::initializer_list<std::pair<const char*, const char*>>;

// Items as the loader and the item commands make them.
TreeItem AddElement(CTreeStore& tree, TreeItem parent, std::string_view name, Props props = {})
{
    const TreeItem item = tree.InsertItem(name, kImageElementClosed, kImageElementOpen, parent);
    auto* record = new CXMLItem;
    for (const auto& [n, v] : props)
        record->SetProperty(n, v, true);
    tree.SetItemData(item, reinterpret_cast<uintptr_t>(record));
    return item;
}

// A text item gets no record, only a label in bold with the text image, so code that asks for an
// item's record has to be ready for none.
TreeItem AddText(CTreeStore& tree, TreeItem parent, std::string_view text)
{
    const TreeItem item = tree.InsertItem(text, kImageText, kImageText, parent);
    tree.SetBold(item, true);
    return item;
}

// Counts the bytes and keeps only the first and last few: for outputs too big to hold.
class CCountingSink : public IByteSink {
public:
    bool Write(const char* data, size_t size) override
    {
        m_count += size;
        // The head fills up once and then stays: with 60 bytes held and a piece of 10, min(10, 64
        // - 60) takes 4, and later pieces add nothing.
        if (m_head.size() < kKeep)
            m_head.append(data, std::min(size, kKeep - m_head.size()));
        // A piece of 64 bytes or more replaces the whole tail with its own end. A shorter one is
        // appended and the surplus cut from the front: 64 held plus 10 new makes 74, so the oldest
        // 10 go.
        if (size >= kKeep) {
            m_tail.assign(data + size - kKeep, kKeep);
        } else {
            m_tail.append(data, size);
            if (m_tail.size() > kKeep)
                m_tail.erase(0, m_tail.size() - kKeep);
        }
        return true;
    }
    const std::string& Tail() const { return m_tail; }
    static constexpr size_t kKeep = 64;
    size_t m_count = 0;
    std::string m_head, m_tail;
};

class WriterTest : public ::testing::Test {
protected:
    // Calls SaveTree directly, so the write-back of the selected item that Serialize does first is
    // not part of the tests that use this.
    std::string Save()
    {
        CStringSink sink;
        EXPECT_TRUE(m_doc.SaveTree(sink));
        return sink.m_bytes;
    }

    // The order of these two members matters: members are destroyed in reverse, so the document
    // goes first and can still reach the items whose records it frees.
    CTreeStore m_tree;
    CXMLEditorDoc m_doc{m_tree}; // frees the records
};

// The worked example of the save format.
void BuildCatalog(CTreeStore& tree)
{
    const TreeItem catalog = AddElement(tree, {}, "catalog", {{"version", "1"}});
    // The properties go in as lang, id and are expected back as id, lang, so the example also
    // shows that the writer follows name order and not the order of insertion.
    const TreeItem book = AddElement(tree, catalog, "book", {{"lang", "en"}, {"id", "b1"}});
    AddText(tree, book, "XML & You");
    AddElement(tree, catalog, "empty", {{"flag", "on"}});
    const TreeItem note = AddElement(tree, catalog, "note");
    AddText(tree, note, "Hello");
    AddElement(tree, note, "br");
    AddText(tree, note, "World");
}

// Shows the layout rules together. A lone text stays between its tags (book), while children of a
// mixed element each take a line, four blanks deeper (note). An element without children is
// followed by an empty line, which is why one comes after "empty" and after "br" but not after
// "book".
const char kCatalogSaved[] = "<catalog version=\"1\">\r\n"
                             "    <book id=\"b1\" lang=\"en\">XML &amp; You</book>\r\n"
                             "    <empty flag=\"on\"></empty>\r\n"
                             "\r\n"
                             "    <note>\r\n"
                             "        Hello\r\n"
                             "        <br></br>\r\n"
                             "\r\n"
                             "        World\r\n"
                             "    </note>\r\n"
                             "</catalog>\r\n";

} // namespace

TEST_F(WriterTest, WorkedExample)
{
    BuildCatalog(m_tree);
    EXPECT_EQ(Save(), kCatalogSaved);
}

TEST(EscapeEntities, Table)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Escaping is one pass over the input: the ampersands it writes are not escaped again, so
    // "&&&" gives three entities and "&lt;&" gives "&amp;lt;&amp;". Bytes of multi-byte UTF-8
    // characters pass through unchanged.
    const Case cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"XML & You", "XML &amp; You"},
        {"a<b>c", "a&lt;b&gt;c"},
        {"it's \"quoted\"", "it&apos;s &quot;quoted&quot;"},
        {"&amp;", "&amp;amp;"}, // a reference in the text is text: written so it reads back the same
        {"&lt;&", "&amp;lt;&amp;"},
        {"line\r\nnext", "line&#13;\nnext"},            // CR would come back as LF
        {"tab\there\nnew line", "tab\there\nnew line"}, // text keeps TAB and LF
        {"caf\xC3\xA9 \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80",
         "caf\xC3\xA9 \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80"},
        {"\xC3\xA9<\xF0\x9F\x98\x80>", "\xC3\xA9&lt;\xF0\x9F\x98\x80&gt;"},
        {"&&&", "&amp;&amp;&amp;"},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        CXMLEditorDoc::EscapeEntities(s);
        EXPECT_EQ(s, c.out) << "input: " << c.in;
    }
}

// Long texts are scanned many bytes at a time: a special character at any position,
// near the end of a block or in the tail, is found.
TEST(EscapeEntities, FindsSpecialsAtEveryPositionOfALongText)
{
    // 48 positions put the special character at the start, in the middle and at the very end of
    // the text, so both whole blocks and a remainder are tried.
    for (size_t pos = 0; pos < 48; ++pos) {
        for (char special : {'&', '<', '>', '\'', '"', '\r'}) {
            std::string s(48, 'x');
            s[pos] = special;
            std::string expected = s;
            CXMLEditorDoc::EscapeEntities(s);
            // The expected entity comes from escaping a string of one character, so this test
            // compares the long scan with the short one. The entities themselves are pinned down
            // by the table above.
            std::string entity(1, special);
            CXMLEditorDoc::EscapeEntities(entity);
            expected.replace(pos, 1, entity);
            ASSERT_EQ(s, expected) << "position " << pos << " char " << int(special);
        }
    }
}

TEST_F(WriterTest, EscapesLongPropertyValues)
{
    // The value is 53 bytes long, with its specials at offsets 20, 41 and 42: the last two are
    // neighbours, so the scan has to resume directly after a replacement.
    const std::string value = std::string(20, 'v') + "\t" + std::string(20, 'w') + "\n\"" + std::string(10, 'z');
    const std::string text = std::string(30, 't') + "\r" + std::string(30, 'u') + "<";
    AddText(m_tree, AddElement(m_tree, {}, "e", {{"v", value.c_str()}}), text);
    // In a property value TAB and LF become &#9; and &#10;, because an XML parser turns them into
    // blanks when it normalizes an attribute. In element text they can stay as they are.
    EXPECT_EQ(Save(), "<e v=\"" + std::string(20, 'v') + "&#9;" + std::string(20, 'w') + "&#10;&quot;" +
                          std::string(10, 'z') + "\">" + std::string(30, 't') + "&#13;" + std::string(30, 'u') +
                          "&lt;</e>\r\n");
}

// The writer writes straight into the buffer when a line fits and through checked
// appends when it does not: the bytes are the same whatever the buffer's size.
TEST_F(WriterTest, SameBytesThroughAnyBufferSize)
{
    BuildCatalog(m_tree);
    const TreeItem root = m_tree.GetRootItem();
    // Both strings outgrow the smaller buffers once escaped: 3000 quotes at 6 bytes each make
    // 18000 bytes, and 5000 ampersands at 5 bytes each make 25000.
    AddText(m_tree, AddElement(m_tree, root, "long", {{"big", std::string(3000, '"').c_str()}}),
            std::string(5000, '&'));
    const std::string expected = Save();
    // With 1 byte no line fits, and with 4096 the catalog's lines fit but the long ones do not. At
    // 20000 the property value would fit by itself while the escaped text still does not, so one
    // save mixes both ways of writing.
    for (size_t capacity : {1u, 7u, 64u, 4096u, 20000u}) {
        CStringSink target;
        CBufferedSink buffered(target, capacity);
        EXPECT_TRUE(m_doc.SaveTree(buffered));
        // The target is compared while the buffered sink is still alive, so the save itself has to
        // push out the last bytes; a flush in the destructor would come too late.
        EXPECT_EQ(target.m_bytes, expected) << "capacity " << capacity;
    }
}

TEST_F(WriterTest, EscapesPropertyValuesWithTabsAndLineBreaks)
{
    AddElement(m_tree, {}, "e",
               {{"v", "a&b<c>d'e\"f\tg\nh\ri"}, {"w", "&amp;"}, {"x", "\xC3\xA9\xE6\xBC\xA2\xF0\x9F\x98\x80"}});
    // Quotes of both kinds are escaped although the value is written between double quotes. The
    // two line ends at the close are the element's own and the empty line after an element without
    // children.
    EXPECT_EQ(Save(), "<e v=\"a&amp;b&lt;c&gt;d&apos;e&quot;f&#9;g&#10;h&#13;i\" w=\"&amp;amp;\" "
                      "x=\"\xC3\xA9\xE6\xBC\xA2\xF0\x9F\x98\x80\"></e>\r\n\r\n");
}

TEST_F(WriterTest, PropertiesInNameOrderWithEmptyValues)
{
    // Name order is byte order: A (0x41), B (0x42), _ (0x5F), a (0x61), b (0x62). An empty value
    // is still written, as a="".
    AddElement(m_tree, {}, "e", {{"b", "1"}, {"B", "2"}, {"_", "3"}, {"a", ""}, {"A", "5"}});
    EXPECT_EQ(Save(), "<e A=\"5\" B=\"2\" _=\"3\" a=\"\" b=\"1\"></e>\r\n\r\n");
}

TEST_F(WriterTest, LabelsAndTextsAreEscaped)
{
    // The writer escapes a label but does not check that it is a name, and the opening and the
    // closing tag have to carry the same escaped form.
    const TreeItem root = AddElement(m_tree, {}, "a&b");
    // The text ends in CR LF: the CR is written as &#13; and the LF as itself, so the closing tag
    // lands at the start of the next line without any indentation being added.
    AddText(m_tree, root, "x<y\r\n");
    EXPECT_EQ(Save(), "<a&amp;b>x&lt;y&#13;\n</a&amp;b>\r\n");
}

// Which children go on lines of their own, and which stay on the element's line.
TEST(WriterLayout, Table)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything; what a
        // case needs has to be built inside it.
        void (*build)(CTreeStore&);
        const char* expected;
    };
    const Case cases[] = {
        {"lone text stays on the line, however long",
         [](CTreeStore& t) { AddText(t, AddElement(t, {}, "a"), std::string(5000, 'x')); }, nullptr}, // checked below
        {"lone text keeps its blanks and line breaks",
         [](CTreeStore& t) { AddText(t, AddElement(t, {}, "a"), "  two\nlines  "); }, "<a>  two\nlines  </a>\r\n"},
        {"two texts each on a line",
         [](CTreeStore& t) {
             // A second child is enough to end the inline form, even when both children are texts.
             const TreeItem a = AddElement(t, {}, "a");
             AddText(t, a, "one");
             AddText(t, a, "two");
         },
         "<a>\r\n    one\r\n    two\r\n</a>\r\n"},
        {"text then element",
         [](CTreeStore& t) {
             const TreeItem a = AddElement(t, {}, "a");
             AddText(t, a, "one");
             AddElement(t, a, "b");
         },
         "<a>\r\n    one\r\n    <b></b>\r\n\r\n</a>\r\n"},
        {"element then text",
         [](CTreeStore& t) {
             const TreeItem a = AddElement(t, {}, "a");
             AddElement(t, a, "b");
             AddText(t, a, "one");
         },
         "<a>\r\n    <b></b>\r\n\r\n    one\r\n</a>\r\n"},
        {"lone element child", [](CTreeStore& t) { AddText(t, AddElement(t, AddElement(t, {}, "a"), "b"), "t"); },
         "<a>\r\n    <b>t</b>\r\n</a>\r\n"},
        {"closing a deep branch closes every level",
         [](CTreeStore& t) {
             // After d the writer climbs two levels before it reaches e: the empty line that
             // follows d, then </c> and </b>, each on its own line at its own depth.
             const TreeItem a = AddElement(t, {}, "a");
             AddElement(t, AddElement(t, AddElement(t, a, "b"), "c"), "d");
             AddElement(t, a, "e");
         },
         "<a>\r\n    <b>\r\n        <c>\r\n            <d></d>\r\n\r\n        </c>\r\n    </b>\r\n"
         "    <e></e>\r\n\r\n</a>\r\n"},
        {"empty tree is 0 bytes", [](CTreeStore&) {}, ""},
        {"only the first top-level item",
         [](CTreeStore& t) {
             // Two top-level items are valid in the tree, but the save ends with the first one's
             // branch, so "second" leaves no trace in the output.
             AddText(t, AddElement(t, {}, "first"), "1");
             AddText(t, AddElement(t, {}, "second"), "2");
         },
         "<first>1</first>\r\n"},
        {"a top-level text item is one line", [](CTreeStore& t) { AddText(t, {}, "Hello"); }, "Hello\r\n"},
    };
    for (const Case& c : cases) {
        CTreeStore tree;
        CXMLEditorDoc doc(tree);
        c.build(tree);
        CStringSink sink;
        EXPECT_TRUE(doc.SaveTree(sink));
        // The case without an expected string is the long text, whose 5000 bytes are built here
        // instead of being spelled out in the table.
        const std::string expected = c.expected ? c.expected : "<a>" + std::string(5000, 'x') + "</a>\r\n";
        EXPECT_EQ(sink.m_bytes, expected) << c.name;
        // The size has to agree for each layout too, among them the empty tree with 0 and the
        // top-level text "Hello" with 7 bytes.
        EXPECT_EQ(doc.SavedSize(), sink.m_bytes.size()) << c.name;
    }
}

// An empty label writes nothing, however its line goes out: through reserved room (a
// shallow line), or through the checked appends (from 1,024 levels on, where the
// indentation is a long blank run, and for a line longer than the buffer). The
// sanitizer build checks that no empty piece reaches memcpy (an empty label has no
// bytes at all: a null pointer).
TEST(WriterLayout, EmptyLabelsAtAnyDepth)
{
    for (const int depth : {1, 1023, 1024, 1100}) {
        for (const size_t buffer : {CBufferedSink::kDefaultCapacity, size_t(8)}) {
            SCOPED_TRACE("depth " + std::to_string(depth) + ", buffer " + std::to_string(buffer));
            CTreeStore tree;
            CXMLEditorDoc doc(tree);
            // A chain of "d", the innermost with an empty lone text; beside it an element
            // with an empty label and an empty text among others.
            std::string expected;
            TreeItem parent;
            for (int d = 0; d + 1 < depth; ++d) {
                parent = AddElement(tree, parent, "d");
                expected += std::string(4 * size_t(d), ' ') + "<d>\r\n";
            }
            const std::string indent(4 * size_t(depth - 1), ' ');
            AddText(tree, AddElement(tree, parent, "d"), "");
            expected += indent + "<d></d>\r\n";
            if (parent) {
                const TreeItem unnamed = AddElement(tree, parent, "");
                AddText(tree, unnamed, "");
                AddElement(tree, unnamed, "e");
                expected +=
                    indent + "<>\r\n" + indent + "    \r\n" + indent + "    <e></e>\r\n\r\n" + indent + "</>\r\n";
            }
            for (int d = depth - 2; d >= 0; --d)
                expected += std::string(4 * size_t(d), ' ') + "</d>\r\n";
            CStringSink target;
            CBufferedSink sink(target, buffer);
            ASSERT_TRUE(doc.SaveTree(sink));
            EXPECT_TRUE(target.m_bytes == expected); // megabytes of blanks: not printed
            EXPECT_EQ(doc.SavedSize(), expected.size());
        }
    }
}

// The size counted before a save is the size written, whatever a text holds and
// wherever: every escaped character at every position of texts of 0 to 40 bytes
// (short texts, word pairs and wide blocks are counted apart), as a label, a
// property value, a lone text and a text among others.
TEST(SavedSize, IsTheNumberOfBytesWritten)
{
    for (size_t length = 0; length <= 40; ++length) {
        for (size_t pos = 0; pos < std::max<size_t>(length, 1); ++pos) {
            for (const char special : {'&', '<', '>', '\'', '"', '\r', '\t', '\n', 'x'}) {
                std::string s(length, 'y');
                if (pos < length)
                    s[pos] = special;
                CTreeStore tree;
                CXMLEditorDoc doc(tree);
                const TreeItem root = AddElement(tree, {}, s.empty() ? "e" : s, {{"v", s.c_str()}, {s.c_str(), "1"}});
                AddText(tree, AddElement(tree, root, "lone", {{"w", (s + s).c_str()}}), s);
                AddText(tree, root, s);
                AddElement(tree, root, s);
                CStringSink sink;
                ASSERT_TRUE(doc.SaveTree(sink));
                ASSERT_EQ(doc.SavedSize(), sink.m_bytes.size())
                    << "length " << length << " position " << pos << " char " << int(special);
                ASSERT_GE(doc.SavedSizeBound(), doc.SavedSize());
            }
        }
    }
}

TEST_F(WriterTest, DeepTreeSavesWithoutRecursion)
{
    constexpr int kDepth = 100000;
    TreeItem parent;
    for (int d = 0; d < kDepth; ++d)
        parent = AddElement(m_tree, parent, "e");
    // The format's own size: an opening and a closing line per level, the innermost
    // element "<e></e>" and an empty line. About 40 GB of mostly blanks, so only the
    // ends are kept.
    size_t expected = 0;
    for (size_t d = 0; d + 1 < kDepth; ++d)
        expected += (4 * d + 5) + (4 * d + 6);
    expected += 4 * size_t(kDepth - 1) + 11;
    EXPECT_EQ(m_doc.SavedSize(), expected);
    // Counting with a tick gives the same sizes and ticks as the lines pass (one
    // every 32,768 of the 200,000 here), so that a window can paint meanwhile.
    int ticks = 0;
    const std::function<void()> tick = [&ticks] { ++ticks; };
    EXPECT_EQ(m_doc.SavedSize(tick), expected);
    EXPECT_EQ(ticks, 2 * kDepth / 32768);
    EXPECT_EQ(m_doc.SavedSizeBound(tick), m_doc.SavedSizeBound());
    EXPECT_EQ(ticks, 2 * (2 * kDepth / 32768));
    CCountingSink sink;
    ASSERT_TRUE(m_doc.SaveTree(sink));
    EXPECT_EQ(sink.m_count, expected);
    EXPECT_EQ(sink.m_head.substr(0, 20), "<e>\r\n    <e>\r\n      ");
    const std::string tail = "\r\n        </e>\r\n    </e>\r\n</e>\r\n";
    EXPECT_EQ(sink.Tail().substr(sink.Tail().size() - tail.size()), tail);
}

// ---- The write-back before a save ----

namespace {
class CFakePanes : public IDocumentPanes {
public:
    explicit CFakePanes(CTreeStore& tree) : m_tree(tree) {}
    void StoreItemProperties(TreeItem item) override
    {
        // The item is noted even when it has no record, so a test sees each request and not just
        // those that changed something.
        m_stored.push_back(item);
        // What the pane does: the rows replace the record's properties.
        if (CXMLItem* record = CXMLEditorDoc::GetItemRecord(m_tree, item)) {
            // Once the old properties are gone the new name cannot collide, so the overwrite flag
            // passed below makes no difference.
            record->RemoveAllProperties();
            record->SetProperty("edited", "yes", false);
        }
    }
    void ForgetRememberedItem(TreeItem) override {}
    CTreeStore& m_tree;
    std::vector<TreeItem> m_stored;
};
} // namespace

TEST_F(WriterTest, SerializeStoresTheSelectedItemsRowsFirst)
{
    // The record starts with "old" and the pane writes "edited", so the saved text tells whether
    // the write-back ran before the tree was written.
    const TreeItem root = AddElement(m_tree, {}, "a", {{"old", "1"}});
    CFakePanes panes(m_tree);
    m_doc.SetPanes(&panes);

    CStringSink unselected;
    m_doc.Serialize(unselected);
    EXPECT_TRUE(panes.m_stored.empty()); // nothing selected: records written as they are
    EXPECT_EQ(unselected.m_bytes, "<a old=\"1\"></a>\r\n\r\n");

    m_tree.SelectItem(root);
    CStringSink selected;
    m_doc.Serialize(selected);
    ASSERT_EQ(panes.m_stored.size(), 1u);
    EXPECT_EQ(panes.m_stored[0], root);
    EXPECT_EQ(selected.m_bytes, "<a edited=\"yes\"></a>\r\n\r\n");
    // The panes are a local and the document a fixture member that outlives them, so the pointer
    // has to be taken back before the test ends.
    m_doc.SetPanes(nullptr);
}

TEST_F(WriterTest, SerializeWithoutPanesWritesTheTree)
{
    BuildCatalog(m_tree);
    // An item is selected but no panes are set: Serialize has to skip the write-back and still
    // write the tree.
    m_tree.SelectItem(m_tree.GetRootItem());
    CStringSink sink;
    m_doc.Serialize(sink);
    EXPECT_EQ(sink.m_bytes, kCatalogSaved);
}

// ---- Saving to a file ----

TEST_F(WriterTest, SaveWritesTheFileAndClearsTheModifiedFlag)
{
    CTempDir dir;
    const std::string path = dir.File("catalog.xml");
    WriteFile(path, "old");
    // An explicit chmod, because the mode of a newly created file depends on the umask. 0640 is
    // unusual enough to show that the save carried the old file's mode over.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    BuildCatalog(m_tree);
    m_doc.SetModifiedFlag(true);
    CScriptedPrompt prompt;
    CPromptScope scope(prompt);

    EXPECT_TRUE(m_doc.OnSaveDocument(path));
    EXPECT_EQ(ReadFile(path), kCatalogSaved);
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_EQ(m_doc.GetPathName(), path);
    EXPECT_TRUE(prompt.m_shown.empty());
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and keeps the permissions with setuid, setgid
    // and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(WriterTest, SavingAnEmptyTreeGivesAnEmptyFile)
{
    CTempDir dir;
    const std::string path = dir.File("new.xml");
    // A tree without items is not an error: the save succeeds and creates a file of 0 bytes.
    EXPECT_TRUE(m_doc.OnSaveDocument(path));
    EXPECT_EQ(ReadFile(path), "");
}

TEST_F(WriterTest, SaveToAMissingFolderSaysSoAndKeepsTheDocumentState)
{
    CTempDir dir;
    const std::string path = dir.File("missing/catalog.xml");
    BuildCatalog(m_tree);
    // A path other than the save's target, so that the check at the end can tell whether a failed
    // save took over the new name.
    m_doc.SetPathName("/old/path.xml");
    m_doc.SetModifiedFlag(true);
    CScriptedPrompt prompt;
    CPromptScope scope(prompt);

    EXPECT_FALSE(m_doc.OnSaveDocument(path));
    ASSERT_EQ(prompt.m_shown.size(), 1u);
    EXPECT_EQ(prompt.m_shown[0].text,
              "Cannot save the file \"" + path + "\": No such file or directory. The file on disk was not changed.");
    EXPECT_EQ(prompt.m_shown[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(prompt.m_shown[0].icon, MsgIcon::Error);
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_EQ(m_doc.GetPathName(), "/old/path.xml");
}

TEST_F(WriterTest, SaveThatFailsWhileWritingLeavesTheOldFile)
{
    CTempDir dir;
    const std::string path = dir.File("catalog.xml");
    const std::string old = "<old>contents</old>\r\n";
    WriteFile(path, old);
    // A document bigger than this process may write: the write fails part-way.
    const TreeItem root = AddElement(m_tree, {}, "root");
    for (int i = 0; i < 200; ++i)
        AddText(m_tree, AddElement(m_tree, root, "item", {{"n", "some value"}}), "some text");
    m_doc.SetModifiedFlag(true);
    CScriptedPrompt prompt;
    CPromptScope scope(prompt);
    bool ok = false;
    {
        CFileSizeLimit limit(1024);
        ok = m_doc.OnSaveDocument(path);
    }

    EXPECT_FALSE(ok);
    EXPECT_EQ(prompt.Texts(), std::vector<std::string>{text::Format(str::kCannotSaveFile, {path, "File too large"})});
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_TRUE(m_doc.IsModified());
}

// Under a file size limit (ulimit -f) with SIGXFSZ at its default, as a shell leaves
// it: the save fails with the usual message and "File too large" instead of ending
// the program, with and without the window's progress (which commits on a thread).
TEST_F(WriterTest, SavePastTheFileSizeLimitSaysSo)
{
    const TreeItem root = AddElement(m_tree, {}, "root");
    for (int i = 0; i < 200; ++i)
        AddText(m_tree, AddElement(m_tree, root, "item", {{"n", "some value"}}), "some text");
    for (const bool withProgress : {false, true}) {
        SCOPED_TRACE(withProgress ? "with progress" : "without progress");
        CTempDir dir;
        const std::string path = dir.File("catalog.xml");
        const std::string old = "<old>contents</old>\r\n";
        WriteFile(path, old);
        m_doc.SetModifiedFlag(true);
        const int result = RunUnderFileSizeLimit(1024, [&] {
            CScriptedPrompt prompt;
            CPromptScope scope(prompt);
            const SaveProgress progress = [](uint64_t) {};
            if (m_doc.OnSaveDocument(path, withProgress ? progress : SaveProgress()))
                return 2;
            if (prompt.Texts() !=
                std::vector<std::string>{text::Format(str::kCannotSaveFile, {path, "File too large"})})
                return 3;
            return m_doc.IsModified() ? 0 : 4;
        });
        EXPECT_EQ(result, 0) << "153: ended by SIGXFSZ";
        EXPECT_EQ(ReadFile(path), old);
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"catalog.xml"});
    }
}

TEST_F(WriterTest, SaveIntoAReadOnlyFolderLeavesTheOldFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    CTempDir dir;
    const std::string sub = dir.File("ro");
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    const std::string path = sub + "/catalog.xml";
    WriteFile(path, "old");
    // Without write permission on the folder no file can be created, renamed or removed in it,
    // whatever the mode of the file itself.
    ASSERT_EQ(chmod(sub.c_str(), 0555), 0);
    BuildCatalog(m_tree);
    CScriptedPrompt prompt;
    CPromptScope scope(prompt);
    EXPECT_FALSE(m_doc.OnSaveDocument(path));
    // Restored before the checks, since an ASSERT leaves the test at once and the folder's content
    // could then not be removed.
    chmod(sub.c_str(), 0755);
    EXPECT_EQ(ReadFile(path), "old");
    ASSERT_EQ(prompt.m_shown.size(), 1u);
    // rfind with position 0 tests for a prefix; the system's reason after the colon is left open.
    EXPECT_EQ(prompt.m_shown[0].text.rfind("Cannot save the file \"" + path + "\": ", 0), 0u);
}

// A tree whose text cannot fit on the disk (a million levels take about 4 TB) is
// refused before a byte is written, with both sizes; the old file stays.
TEST_F(WriterTest, SaveThatCannotFitIsRefusedAtOnce)
{
    CTempDir dir;
    const std::string path = dir.File("deep.xml");
    const std::string old = "<old>contents</old>\r\n";
    WriteFile(path, old);
    TreeItem parent;
    for (int d = 0; d < 1000000; ++d)
        parent = AddElement(m_tree, parent, "e");
    const uint64_t size = m_doc.SavedSize();
    ASSERT_GT(size, uint64_t(4000000000000));
    const fs::space_info space = fs::space(dir.Path());
    if (space.available >= size)
        GTEST_SKIP() << "the disk has room for " << size << " bytes";
    m_doc.SetPathName(path);
    m_doc.SetModifiedFlag(true);
    CScriptedPrompt prompt;
    CPromptScope scope(prompt);

    EXPECT_FALSE(m_doc.OnSaveDocument(path));
    ASSERT_EQ(prompt.m_shown.size(), 1u);
    const std::string& shown = prompt.m_shown[0].text;
    // The free space moves while other programs write: only its form is checked.
    const std::string head =
        "Cannot save the file \"" + path + "\": the saved text takes " + DescribeByteSize(size) + ", but only ";
    EXPECT_EQ(shown.substr(0, head.size()), head) << shown;
    EXPECT_THAT(shown.substr(head.size()),
                ::testing::MatchesRegex("[0-9.]+ [KMGTPE]B \\([0-9,]+ bytes\\) are free on its disk\\. "
                                        "The file on disk was not changed\\."));
    EXPECT_EQ(prompt.m_shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator{}), 1); // no temporary
    EXPECT_TRUE(m_doc.IsModified());
}

// The document's save onto targets that must not be replaced: the link stays a link,
// the pipe a pipe, another user's read-only file keeps its owner and mode.
TEST_F(WriterTest, SaveKeepsWhatTheTargetIs)
{
    BuildCatalog(m_tree);
    CScriptedPrompt prompt;
    CPromptScope scope(prompt);
    {
        SCOPED_TRACE("link");
        CTempDir dir;
        WriteFile(dir.File("real.xml"), "old");
        // The link's target is relative and is resolved from the link's own folder, not from the
        // working directory.
        ASSERT_EQ(symlink("real.xml", dir.File("catalog.xml").c_str()), 0);
        EXPECT_TRUE(m_doc.OnSaveDocument(dir.File("catalog.xml")));
        // is_symlink looks at the link itself without following it, so it would fail if the save
        // had put a regular file in its place.
        EXPECT_TRUE(fs::is_symlink(dir.File("catalog.xml")));
        EXPECT_EQ(ReadFile(dir.File("real.xml")), kCatalogSaved);
        EXPECT_EQ(m_doc.GetPathName(), dir.File("catalog.xml")); // the name the user chose
    }
    {
        SCOPED_TRACE("pipe");
        CTempDir dir;
        const std::string path = dir.File("catalog.xml");
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        // Opening a pipe for writing waits until someone has it open for reading, so the reader
        // has to be started before the save.
        CPipeReader reader(path);
        EXPECT_TRUE(m_doc.OnSaveDocument(path));
        EXPECT_EQ(reader.Finish(), kCatalogSaved);
        EXPECT_TRUE(fs::is_fifo(path));
    }
    // Only root can give a file to another user and write to it in spite of mode 0444, so this
    // part is left out for other users.
    if (geteuid() == 0) {
        SCOPED_TRACE("another user's read-only file");
        CTempDir dir;
        const std::string path = dir.File("catalog.xml");
        WriteFile(path, "old");
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        EXPECT_TRUE(m_doc.OnSaveDocument(path));
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
        EXPECT_EQ(st.st_mode & 07777, 0444u);
        EXPECT_EQ(ReadFile(path), kCatalogSaved);
    }
    EXPECT_TRUE(prompt.m_shown.empty());
}

// With a progress to call (the window's save), the commit runs beside it on a thread
// of its own: the same bytes, the same kept link, pipe and mode, the same message
// when the write fails, and the progress heard up to the whole size.
TEST_F(WriterTest, SaveWithProgressCommitsTheSameWay)
{
    BuildCatalog(m_tree);
    CScriptedPrompt prompt;
    CPromptScope scope(prompt);
    uint64_t heard = 0;
    int calls = 0;
    const SaveProgress progress = [&](uint64_t written) {
        EXPECT_GE(written, heard);
        heard = written;
        ++calls;
    };
    const uint64_t size = std::string_view(kCatalogSaved).size();
    {
        SCOPED_TRACE("file with its mode");
        CTempDir dir;
        const std::string path = dir.File("catalog.xml");
        WriteFile(path, "old");
        ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        EXPECT_TRUE(m_doc.OnSaveDocument(path, progress));
        EXPECT_EQ(ReadFile(path), kCatalogSaved);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator{}), 1); // no temporary
        EXPECT_EQ(heard, size);
        EXPECT_GE(calls, 1);
    }
    {
        SCOPED_TRACE("link");
        CTempDir dir;
        WriteFile(dir.File("real.xml"), "old");
        ASSERT_EQ(symlink("real.xml", dir.File("catalog.xml").c_str()), 0);
        EXPECT_TRUE(m_doc.OnSaveDocument(dir.File("catalog.xml"), progress));
        EXPECT_TRUE(fs::is_symlink(dir.File("catalog.xml")));
        EXPECT_EQ(ReadFile(dir.File("real.xml")), kCatalogSaved);
    }
    {
        SCOPED_TRACE("pipe");
        CTempDir dir;
        const std::string path = dir.File("catalog.xml");
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        CPipeReader reader(path);
        EXPECT_TRUE(m_doc.OnSaveDocument(path, progress));
        EXPECT_EQ(reader.Finish(), kCatalogSaved);
    }
    EXPECT_TRUE(prompt.m_shown.empty());
    {
        SCOPED_TRACE("a write that fails");
        CTempDir dir;
        const std::string path = dir.File("catalog.xml");
        WriteFile(path, "old");
        m_doc.SetModifiedFlag(true);
        bool ok = false;
        {
            CFileSizeLimit limit(16);
            ok = m_doc.OnSaveDocument(path, progress);
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(prompt.Texts(),
                  std::vector<std::string>{text::Format(str::kCannotSaveFile, {path, "File too large"})});
        EXPECT_EQ(ReadFile(path), "old");
        EXPECT_TRUE(m_doc.IsModified());
    }
}

// A file with a second name gets the text in place, through the window's save (with
// its progress) and without: both names see it and it stays one file. Should the copy
// into it break off (here, past a limit set once the whole text is in the temporary),
// the message says the file is incomplete and names the temporary, which holds the
// whole text; the document stays modified.
TEST_F(WriterTest, SaveIntoAHardLinkedFile)
{
    const TreeItem root = AddElement(m_tree, {}, "root");
    for (int i = 0; i < 2000; ++i)
        AddText(m_tree, AddElement(m_tree, root, "item", {{"n", "some value"}}), "some text");
    CStringSink expected;
    m_doc.SaveTree(expected);
    CScriptedPrompt prompt;
    CPromptScope scope(prompt);
    std::optional<CFileSizeLimit> limit;
    const SaveProgress limitOnceWritten = [&](uint64_t written) {
        if (written == expected.m_bytes.size() && !limit)
            limit.emplace(4096);
    };
    for (const bool withProgress : {false, true}) {
        SCOPED_TRACE(withProgress ? "with progress" : "without");
        CTempDir dir;
        const std::string path = dir.File("catalog.xml");
        WriteFile(path, "<old></old>\r\n");
        ASSERT_EQ(link(path.c_str(), dir.File("other.xml").c_str()), 0);
        EXPECT_TRUE(m_doc.OnSaveDocument(path, withProgress ? SaveProgress([](uint64_t) {}) : SaveProgress()));
        EXPECT_EQ(ReadFile(path), expected.m_bytes);
        EXPECT_EQ(ReadFile(dir.File("other.xml")), expected.m_bytes);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 2u);
        EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"catalog.xml", "other.xml"}));
    }
    EXPECT_TRUE(prompt.m_shown.empty());

    CTempDir dir;
    const std::string path = dir.File("catalog.xml");
    WriteFile(path, "<old></old>\r\n");
    ASSERT_EQ(link(path.c_str(), dir.File("other.xml").c_str()), 0);
    m_doc.SetModifiedFlag(true);
    const bool ok = m_doc.OnSaveDocument(path, limitOnceWritten);
    limit.reset();
    EXPECT_FALSE(ok);
    std::vector<std::string> entries = FolderEntries(dir.Path());
    ASSERT_EQ(entries.size(), 3u);
    entries.erase(std::remove(entries.begin(), entries.end(), "catalog.xml"), entries.end());
    entries.erase(std::remove(entries.begin(), entries.end(), "other.xml"), entries.end());
    ASSERT_EQ(entries.size(), 1u);
    const std::string kept = dir.File(entries[0]);
    EXPECT_EQ(prompt.Texts(), std::vector<std::string>{"Cannot save the file \"" + path +
                                                       "\": File too large. The file on disk is incomplete now; "
                                                       "the whole new text is in \"" +
                                                       kept + "\"."});
    EXPECT_EQ(ReadFile(kept), expected.m_bytes);
    EXPECT_EQ(ReadFile(path), expected.m_bytes.substr(0, 4096));
    EXPECT_TRUE(m_doc.IsModified());
}
