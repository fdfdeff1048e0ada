// The document's edit operations: what each changes, and that a detached subtree
// keeps its records until it is put back or released (the leak check of the
// sanitizer build sees any record left behind).

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <vector>

#include "base/AllocationFault.h"
#include "base/SmallBlockPool.h"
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

// An element whose record cannot be had is not inserted, and a copy whose record
// cannot be copied is not made: no item is left in an element's place without its
// record (it would read as a text item).
TEST(DocEdit, AnElementWhoseRecordCannotBeHadIsNotInserted)
{
    struct Case {
        const char* name;
        std::function<void(CXMLEditorDoc&, TreeItem)> insert;
        const char* after; // once memory is there again
    };
    const Case cases[] = {
        {"a new element", [](CXMLEditorDoc& doc, TreeItem root) { doc.InsertElement(root, InsertPos::AtLast(), "a"); },
         "root\n  a\n"},
        {"a copy", [](CXMLEditorDoc& doc, TreeItem root) { doc.InsertCopyOf(root, root); }, "root\n  root\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTreeStore tree;
        CXMLEditorDoc doc(tree);
        const TreeItem root = doc.InsertElement({}, InsertPos::AtLast(), "root");
        // The pool's chunk filled to its last byte: the next record needs a new one.
        std::vector<void*> filler;
        const size_t reserved = pool::ReservedBytes();
        do
            filler.push_back(pool::Allocate(sizeof(CXMLItem)));
        while (pool::ReservedBytes() == reserved);
        for (size_t i = 1; i < pool::kChunkBytes / sizeof(CXMLItem); ++i)
            filler.push_back(pool::Allocate(sizeof(CXMLItem)));
        CAllocationFault::FailAfter(0);
        EXPECT_THROW(c.insert(doc, root), std::bad_alloc);
        CAllocationFault::Disarm();
        EXPECT_EQ(DumpTree(tree), "root\n");
        c.insert(doc, root);
        EXPECT_EQ(DumpTree(tree), c.after);
        for (void* p : filler)
            pool::Free(p, sizeof(CXMLItem));
    }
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
    DroppedMarkup dropped;
    dropped.cdataSections = 2;
    loaded.SetDroppedMarkup(dropped);

    shown.SwapContents(loaded);
    EXPECT_EQ(DumpLabels(shownTree), "new(child)");
    EXPECT_EQ(DumpLabels(loadedTree), "old");
    EXPECT_FALSE(loadedTree.IsValid(kept)); // released before the swap
    EXPECT_FALSE(shownTree.IsValid(kept));
    EXPECT_EQ(shown.GetPathName(), "/new.xml");
    EXPECT_EQ(loaded.GetPathName(), "/old.xml");
    EXPECT_EQ(shown.GetDroppedMarkup().cdataSections, 2u);
    EXPECT_FALSE(loaded.GetDroppedMarkup().Any());
    loaded.ClearTree();
    EXPECT_EQ(DumpLabels(shownTree), "new(child)");
}
