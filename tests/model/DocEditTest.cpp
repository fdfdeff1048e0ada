// The document's edit operations: what each changes, and that a detached subtree
// keeps its records until it is put back or released (the leak check of the
// sanitizer build sees any record left behind).

#include <gtest/gtest.h>

#include "model/XMLEditorDoc.h"
#include "model/XMLItem.h"
#include "support/TreeDump.h"

namespace {

class CRememberingPanes : public IDocumentPanes {
public:
    void StoreItemProperties(TreeItem) override {}
    void ForgetRememberedItem(TreeItem item) override
    {
        if (item == m_remembered)
            m_remembered = {};
    }
    TreeItem m_remembered;
};

} // namespace

TEST(DocEdit, InsertSetLabelAndProperties)
{
    CTreeStore tree;
    CXMLEditorDoc doc(tree);
    const TreeItem root = doc.InsertElement({}, InsertPos::AtLast(), "root");
    const TreeItem book = doc.InsertElement(root, InsertPos::AtLast(), "book", "Hello");
    doc.InsertText(root, InsertPos::AtFirst(), "first");
    EXPECT_EQ(DumpTree(tree), "root\n  \"first\"\n  book\n    \"Hello\"\n");
    std::vector<CPropertyMap::Entry> props{{"b", "2"}, {"a", "1"}, {"a", "dropped"}};
    EXPECT_TRUE(doc.SetItemProperties(book, props));
    EXPECT_FALSE(doc.SetItemProperties(tree.GetChildItem(root), props)); // a text item
    EXPECT_TRUE(doc.SetItemLabel(book, "novel"));
    EXPECT_EQ(DumpTree(tree), "root\n  \"first\"\n  novel [a=1 b=2]\n    \"Hello\"\n");
    // The record keeps its properties; the name is the label's alone.
    EXPECT_EQ(CXMLEditorDoc::GetItemRecord(tree, book)->GetPropertyCount(), 2);
    EXPECT_EQ(tree.GetItemText(book), "novel");
}

TEST(DocEdit, DetachedSubtreeKeepsItsRecordsUntilReleased)
{
    CTreeStore tree;
    CXMLEditorDoc doc(tree);
    CRememberingPanes panes;
    doc.SetPanes(&panes);
    const TreeItem root = doc.InsertElement({}, InsertPos::AtLast(), "root");
    const TreeItem a = doc.InsertElement(root, InsertPos::AtLast(), "a");
    const TreeItem a1 = doc.InsertElement(a, InsertPos::AtLast(), "a1", "v");
    doc.InsertElement(root, InsertPos::AtLast(), "b");
    const CXMLItem* record = CXMLEditorDoc::GetItemRecord(tree, a1);
    panes.m_remembered = a1;
    ASSERT_TRUE(doc.DetachItem(a));
    EXPECT_FALSE(panes.m_remembered); // a cut or copy inside is forgotten
    EXPECT_EQ(DumpTree(tree), "root\n  b\n");
    EXPECT_EQ(CXMLEditorDoc::GetItemRecord(tree, a1), record); // kept, not copied
    ASSERT_TRUE(doc.AttachItem(a, root, InsertPos::AtFirst()));
    EXPECT_EQ(DumpTree(tree), "root\n  a\n    a1\n      \"v\"\n  b\n");
    // Detached again and left: ClearTree releases it with the rest.
    ASSERT_TRUE(doc.DetachItem(a));
    doc.ClearTree();
    EXPECT_FALSE(tree.IsValid(a1));
    EXPECT_EQ(tree.GetCount(), 0u);
    doc.SetPanes(nullptr);
}

TEST(DocEdit, DeleteFreesRecordsThenItems)
{
    CTreeStore tree;
    CXMLEditorDoc doc(tree);
    CRememberingPanes panes;
    doc.SetPanes(&panes);
    const TreeItem root = doc.InsertElement({}, InsertPos::AtLast(), "root");
    const TreeItem a = doc.InsertElement(root, InsertPos::AtLast(), "a");
    panes.m_remembered = doc.InsertText(a, InsertPos::AtLast(), "t");
    doc.DeleteItem(a);
    EXPECT_FALSE(panes.m_remembered);
    EXPECT_EQ(DumpTree(tree), "root\n");
    doc.SetPanes(nullptr);
}

// Two documents exchange their trees, paths and dropped markup; what each kept beside
// its tree (a detached subtree) belongs to the tree it came from and is released first,
// and the records go with their trees (the leak check sees any left behind).
TEST(DocEdit, SwapContentsExchangesTreesAndReleasesWhatWasKept)
{
    CTreeStore shownTree, loadedTree;
    CXMLEditorDoc shown(shownTree), loaded(loadedTree);
    const TreeItem root = shown.InsertElement({}, InsertPos::AtLast(), "old");
    const TreeItem kept = shown.InsertElement(root, InsertPos::AtLast(), "cut", "v");
    ASSERT_TRUE(shown.DetachItem(kept));
    shown.SetPathName("/old.xml");
    loadedTree.ContinueGenerationsOf(shownTree);
    loaded.InsertElement(loaded.InsertElement({}, InsertPos::AtLast(), "new"), InsertPos::AtLast(), "child");
    loaded.SetPathName("/new.xml");
    XmlDroppedMarkup dropped;
    dropped.comments = 2;
    loaded.SetDroppedMarkup(dropped);

    shown.SwapContents(loaded);
    EXPECT_EQ(DumpLabels(shownTree), "new(child)");
    EXPECT_EQ(DumpLabels(loadedTree), "old");
    EXPECT_FALSE(loadedTree.IsValid(kept)); // released before the swap
    EXPECT_FALSE(shownTree.IsValid(kept));
    EXPECT_EQ(shown.GetPathName(), "/new.xml");
    EXPECT_EQ(loaded.GetPathName(), "/old.xml");
    EXPECT_EQ(shown.GetDroppedMarkup().comments, 2u);
    EXPECT_FALSE(loaded.GetDroppedMarkup().Any());
    loaded.ClearTree();
    EXPECT_EQ(DumpLabels(shownTree), "new(child)");
}
