// Canonical paths with no prefix table, as the command line prints a validation's
// problems: names as written, each step's position among the siblings of its kind and
// name, for elements, texts and properties; asked for in any order through one
// CXPathPaths (which counts from the siblings it counted last), the same as made afresh.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/XMLEditorDoc.h"
#include "model/XPathRecords.h"
#include "store/TreeStore.h"
#include "store/TreeWalk.h"
#include "xpath/XPathPaths.h"

namespace {

class XPathPathsTest : public testing::Test {
protected:
    XPathPathsTest() : m_doc(m_tree) {}
    std::string Fresh(TreeItem item, int property = -1)
    {
        CXPathPaths paths(m_records.Doc(), m_asWritten);
        return paths.Canonical(item, property);
    }
    CTreeStore m_tree;
    CXMLEditorDoc m_doc;
    CXPathRecords m_records{m_tree};
    const CXPathPrefixTable m_asWritten;
};

TEST_F(XPathPathsTest, StepsCountSiblingsOfTheirKindAndName)
{
    // catalog(book, x:book, book(title, text, title), note(text, br, text), text)
    const TreeItem catalog = m_doc.InsertElement({}, InsertPos::AtLast(), "catalog");
    const TreeItem book1 = m_doc.InsertElement(catalog, InsertPos::AtLast(), "book");
    const TreeItem xbook = m_doc.InsertElement(catalog, InsertPos::AtLast(), "x:book");
    const TreeItem book2 = m_doc.InsertElement(catalog, InsertPos::AtLast(), "book");
    const TreeItem title1 = m_doc.InsertElement(book2, InsertPos::AtLast(), "title");
    const TreeItem text1 = m_doc.InsertText(book2, InsertPos::AtLast(), "between");
    const TreeItem title2 = m_doc.InsertElement(book2, InsertPos::AtLast(), "title");
    const TreeItem note = m_doc.InsertElement(catalog, InsertPos::AtLast(), "note");
    const TreeItem hello = m_doc.InsertText(note, InsertPos::AtLast(), "Hello");
    const TreeItem br = m_doc.InsertElement(note, InsertPos::AtLast(), "br");
    const TreeItem world = m_doc.InsertText(note, InsertPos::AtLast(), "World");
    std::vector<CPropertyMap::Entry> properties = {{"lang", "en"}, {"id", "b2"}, {"xml:lang", "en"}};
    m_doc.SetItemProperties(book2, properties);

    const std::pair<TreeItem, std::string> cases[] = {
        {catalog, "/catalog[1]"},
        {book1, "/catalog[1]/book[1]"},
        {xbook, "/catalog[1]/x:book[1]"},
        {book2, "/catalog[1]/book[2]"},
        {title1, "/catalog[1]/book[2]/title[1]"},
        {text1, "/catalog[1]/book[2]/text()[1]"},
        {title2, "/catalog[1]/book[2]/title[2]"},
        {note, "/catalog[1]/note[1]"},
        {hello, "/catalog[1]/note[1]/text()[1]"},
        {br, "/catalog[1]/note[1]/br[1]"},
        {world, "/catalog[1]/note[1]/text()[2]"},
    };
    // One at a time, and through one CXPathPaths forwards and backwards: the same paths.
    CXPathPaths forwards(m_records.Doc(), m_asWritten);
    for (const auto& [item, path] : cases) {
        EXPECT_EQ(Fresh(item), path);
        EXPECT_EQ(forwards.Canonical(item), path);
    }
    CXPathPaths backwards(m_records.Doc(), m_asWritten);
    for (size_t i = std::size(cases); i-- > 0;)
        EXPECT_EQ(backwards.Canonical(cases[i].first), cases[i].second);

    // Properties by their position in name order: id, lang, xml:lang.
    EXPECT_EQ(Fresh(book2, 0), "/catalog[1]/book[2]/@id");
    EXPECT_EQ(Fresh(book2, 1), "/catalog[1]/book[2]/@lang");
    EXPECT_EQ(Fresh(book2, 2), "/catalog[1]/book[2]/@xml:lang");
    EXPECT_EQ(Fresh(book2, 3), "/catalog[1]/book[2]");
    EXPECT_EQ(Fresh(text1, 0), "/catalog[1]/book[2]/text()[1]");

    m_doc.DeleteItem(book1);
    forwards.Forget();
    EXPECT_EQ(Fresh(book1), "");
    EXPECT_EQ(forwards.Canonical(book1), "");
    EXPECT_EQ(Fresh(TreeItem()), "");
    EXPECT_EQ(forwards.Canonical(book2), "/catalog[1]/book[1]");
    EXPECT_EQ(forwards.Canonical(title2), "/catalog[1]/book[1]/title[2]");
}

// Lists of each size, their steps mixed, in document order, backwards and in a
// scattered order: every path as a fresh one says. Below 256 children the positions
// are counted from the cursors, above it all at once.
TEST_F(XPathPathsTest, AnyOrderAmongFewAndManySiblings)
{
    const TreeItem root = m_doc.InsertElement({}, InsertPos::AtLast(), "r");
    const char* const steps[] = {"a", "b", "a", "c", "a", "d", "e", "f", "b"}; // more steps than a level keeps
    std::vector<TreeItem> items;
    for (const int size : {1, 7, 255, 256, 257, 2000}) {
        const TreeItem list = m_doc.InsertElement(root, InsertPos::AtLast(), "list");
        for (int i = 0; i < size; ++i) {
            const TreeItem item = i % 5 == 4 ? m_doc.InsertText(list, InsertPos::AtLast(), "t")
                                             : m_doc.InsertElement(list, InsertPos::AtLast(), steps[i % 9]);
            items.push_back(item);
        }
    }
    std::vector<std::string> expected;
    for (const TreeItem item : items)
        expected.push_back(Fresh(item));
    EXPECT_EQ(expected.back(), "/r[1]/list[6]/text()[400]");

    CXPathPaths inOrder(m_records.Doc(), m_asWritten);
    for (size_t i = 0; i < items.size(); ++i)
        ASSERT_EQ(inOrder.Canonical(items[i]), expected[i]) << i;
    CXPathPaths backwards(m_records.Doc(), m_asWritten);
    for (size_t i = items.size(); i-- > 0;)
        ASSERT_EQ(backwards.Canonical(items[i]), expected[i]) << i;
    CXPathPaths scattered(m_records.Doc(), m_asWritten);
    uint64_t z = 7;
    for (int n = 0; n < 5000; ++n) {
        z = z * 6364136223846793005ull + 1442695040888963407ull;
        const size_t i = (z >> 33) % items.size();
        ASSERT_EQ(scattered.Canonical(items[i]), expected[i]) << i;
    }
}

// A wide list in document order: each run of siblings is counted once.
TEST_F(XPathPathsTest, WideListInDocumentOrder)
{
    const TreeItem list = m_doc.InsertElement({}, InsertPos::AtLast(), "list");
    for (int i = 0; i < 20000; ++i)
        m_doc.InsertElement(list, InsertPos::AtLast(), i % 2 ? "b" : "a");
    CXPathPaths paths(m_records.Doc(), m_asWritten);
    int i = 0;
    for (TreeItem item = m_tree.GetChildItem(list); item; item = m_tree.GetNextSiblingItem(item), ++i) {
        const std::string expected =
            std::string("/list[1]/") + (i % 2 ? "b" : "a") + "[" + std::to_string(i / 2 + 1) + "]";
        ASSERT_EQ(paths.Canonical(item), expected);
    }
}

} // namespace
