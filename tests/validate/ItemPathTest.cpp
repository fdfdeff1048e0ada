// The canonical path of an item: each step's position among the siblings of its
// kind and name, for elements, texts and properties, built in any order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/XMLEditorDoc.h"
#include "store/TreeStore.h"
#include "store/TreeWalk.h"
#include "validate/ItemPath.h"

namespace {

class ItemPathTest : public testing::Test {
protected:
    ItemPathTest() : m_doc(m_tree) {}
    CTreeStore m_tree;
    CXMLEditorDoc m_doc;
};

TEST_F(ItemPathTest, StepsCountSiblingsOfTheirKindAndName)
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
    std::vector<CPropertyMap::Entry> properties = {{"lang", "en"}, {"id", "b2"}};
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
    // One at a time, and through one builder forwards and backwards: the same paths.
    CItemPathBuilder forwards(m_tree);
    for (const auto& [item, path] : cases) {
        EXPECT_EQ(ItemPath(m_tree, item), path);
        EXPECT_EQ(forwards.Path(item), path);
    }
    CItemPathBuilder backwards(m_tree);
    for (size_t i = std::size(cases); i-- > 0;)
        EXPECT_EQ(backwards.Path(cases[i].first), cases[i].second);

    // Properties in name order: id, lang.
    EXPECT_EQ(ItemPath(m_tree, book2, 0), "/catalog[1]/book[2]/@id");
    EXPECT_EQ(ItemPath(m_tree, book2, 1), "/catalog[1]/book[2]/@lang");
    EXPECT_EQ(ItemPath(m_tree, book2, 2), "/catalog[1]/book[2]");
    EXPECT_EQ(ItemPath(m_tree, text1, 0), "/catalog[1]/book[2]/text()[1]");

    m_doc.DeleteItem(book1);
    EXPECT_EQ(ItemPath(m_tree, book1), "");
    EXPECT_EQ(ItemPath(m_tree, TreeItem()), "");
    EXPECT_EQ(ItemPath(m_tree, book2), "/catalog[1]/book[1]");
}

// A wide list in document order: the builder counts each run of siblings once.
TEST_F(ItemPathTest, WideListInDocumentOrder)
{
    const TreeItem list = m_doc.InsertElement({}, InsertPos::AtLast(), "list");
    for (int i = 0; i < 20000; ++i)
        m_doc.InsertElement(list, InsertPos::AtLast(), i % 2 ? "b" : "a");
    CItemPathBuilder paths(m_tree);
    int i = 0;
    for (TreeItem item = m_tree.GetChildItem(list); item; item = m_tree.GetNextSiblingItem(item), ++i) {
        const std::string expected =
            std::string("/list[1]/") + (i % 2 ? "b" : "a") + "[" + std::to_string(i / 2 + 1) + "]";
        ASSERT_EQ(paths.Path(item), expected);
    }
}

} // namespace
