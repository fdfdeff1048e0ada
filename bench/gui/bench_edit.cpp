// The editing commands on a document of a million items, through the tree pane on
// the offscreen platform, each timed until the view has laid out and painted again:
// Expand all (and, for comparison, QTreeView::expandAll), Collapse all, a Find press that walks the whole tree without
// a hit, moving an item with a 100,000-item subtree, deleting a 1,000,000-item subtree, undoing that delete and redoing
// it, and pasting a copy of a 100,000-item subtree.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <memory>
#include <string>
#include <vector>

#include "model/XMLEditorDoc.h"
#include "qt/QtUndoHistory.h"
#include "services/Prompt.h"
#include "store/ListRows.h"
#include "tree/LeftView.h"

namespace {

constexpr int kItems = 1000000;

// Events done, then the pane painted now (its delayed layout runs first).
void SettleAndPaint(CLeftView& view)
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    view.viewport()->repaint();
}

// books of 10 items each (book [id lang] > 4 fields, 2 of them with a text; 3 more
// texts) under parent, until count items are made.
void AddBooks(CXMLEditorDoc& doc, TreeItem parent, int count)
{
    int made = 0;
    while (made < count) {
        const TreeItem book = doc.InsertElement(parent, InsertPos::AtLast(), "book");
        const std::string id = "b" + std::to_string(made); // the entries view their texts
        std::vector<CPropertyMap::Entry> props{{"id", id}, {"lang", "en"}};
        doc.SetItemProperties(book, props);
        ++made;
        for (int k = 0; k < 4 && made < count; ++k) {
            const TreeItem field =
                doc.InsertElement(book, InsertPos::AtLast(), k < 2 ? "title" : "price", k < 2 ? "some words here" : "");
            made += k < 2 ? 2 : 1;
            (void)field;
        }
        for (int k = 0; k < 3 && made < count; ++k, ++made)
            doc.InsertText(book, InsertPos::AtLast(), "a text between fields");
    }
}

struct Pane {
    CTreeStore tree;
    CListRows rows;
    CXMLEditorDoc doc{tree};
    std::unique_ptr<CLeftView> view;
    CScriptedPrompt prompt;
    CPromptScope scope{prompt};
    CQtUndoHistory history; // given to the document by the undo benchmarks only
    Pane()
    {
        view = std::make_unique<CLeftView>(tree, doc, rows);
        view->resize(400, 700);
        view->show();
    }
    ~Pane()
    {
        doc.ClearHistory();
        doc.SetUndoHistory(nullptr);
        view.reset();
        doc.ClearTree();
    }
};

template <class Prepare, class Step> void Run(benchmark::State& state, Prepare&& prepare, Step&& step)
{
    for (auto _ : state) {
        Pane p;
        prepare(p);
        SettleAndPaint(*p.view);
        QElapsedTimer t;
        t.start();
        step(p);
        SettleAndPaint(*p.view);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        state.counters["items"] = double(p.tree.GetCount());
    }
}

void BM_ExpandAll(benchmark::State& state)
{
    Run(
        state, [](Pane& p) { AddBooks(p.doc, p.doc.InsertElement({}, InsertPos::AtLast(), "catalog"), kItems - 1); },
        [](Pane& p) { p.view->ExpandAll({}); });
}

// For comparison: the view's own expand-everything on the same document.
void BM_QTreeViewExpandAll(benchmark::State& state)
{
    Run(
        state, [](Pane& p) { AddBooks(p.doc, p.doc.InsertElement({}, InsertPos::AtLast(), "catalog"), kItems - 1); },
        [](Pane& p) { p.view->QTreeView::expandAll(); });
}

void BM_CollapseAll(benchmark::State& state)
{
    Run(
        state,
        [](Pane& p) {
            AddBooks(p.doc, p.doc.InsertElement({}, InsertPos::AtLast(), "catalog"), kItems - 1);
            p.view->ExpandAll({});
        },
        [](Pane& p) { p.view->CollapseAll({}); });
}

void BM_FindWithoutAHit(benchmark::State& state)
{
    Run(
        state,
        [](Pane& p) {
            const TreeItem root = p.doc.InsertElement({}, InsertPos::AtLast(), "catalog");
            AddBooks(p.doc, root, kItems - 1);
            p.tree.SelectItem(root);
        },
        [](Pane& p) { p.view->FindString("nowhere", 1, true, true, true, false, false); });
}

// catalog > (first, big (100,000 items), the rest up to a million); big moves up.
void BM_MoveItemWithLargeSubtree(benchmark::State& state)
{
    Run(
        state,
        [](Pane& p) {
            const TreeItem root = p.doc.InsertElement({}, InsertPos::AtLast(), "catalog");
            p.doc.InsertElement(root, InsertPos::AtLast(), "first");
            const TreeItem big = p.doc.InsertElement(root, InsertPos::AtLast(), "big");
            AddBooks(p.doc, big, 100000 - 1);
            AddBooks(p.doc, root, kItems - 100002);
            p.tree.Expand(root, TreeExpand::Expand);
            p.tree.SelectItem(big);
        },
        [](Pane& p) { p.view->MoveItemUp(); });
}

// catalog > (all (1,000,000 items), small); all goes.
void BM_DeleteMillionItemSubtree(benchmark::State& state)
{
    Run(
        state,
        [](Pane& p) {
            const TreeItem root = p.doc.InsertElement({}, InsertPos::AtLast(), "catalog");
            const TreeItem all = p.doc.InsertElement(root, InsertPos::AtLast(), "all");
            AddBooks(p.doc, all, kItems - 1);
            p.doc.InsertElement(root, InsertPos::AtLast(), "small");
            p.tree.Expand(root, TreeExpand::Expand);
            p.tree.SelectItem(all);
            p.prompt.m_answers = {MsgAnswer::Yes};
        },
        [](Pane& p) { p.view->DeleteSelectedItem(); });
}

// The same delete, recorded; then its undo, or its undo and redo (the redo timed).
void BM_UndoDeleteMillionItemSubtree(benchmark::State& state, bool redo)
{
    Run(
        state,
        [redo](Pane& p) {
            const TreeItem root = p.doc.InsertElement({}, InsertPos::AtLast(), "catalog");
            const TreeItem all = p.doc.InsertElement(root, InsertPos::AtLast(), "all");
            AddBooks(p.doc, all, kItems - 1);
            p.doc.InsertElement(root, InsertPos::AtLast(), "small");
            p.tree.Expand(root, TreeExpand::Expand);
            p.tree.SelectItem(all);
            p.doc.SetUndoHistory(&p.history);
            p.prompt.m_answers = {MsgAnswer::Yes};
            p.view->DeleteSelectedItem();
            if (redo) {
                SettleAndPaint(*p.view);
                p.doc.Undo();
            }
        },
        [redo](Pane& p) {
            if (redo)
                p.doc.Redo();
            else
                p.doc.Undo();
        });
}
void BM_UndoDelete(benchmark::State& state)
{
    BM_UndoDeleteMillionItemSubtree(state, false);
}
void BM_RedoDelete(benchmark::State& state)
{
    BM_UndoDeleteMillionItemSubtree(state, true);
}

// catalog > (big (100,000 items), target, the rest); a copy of big goes into target.
void BM_PasteCopyOfLargeSubtree(benchmark::State& state)
{
    Run(
        state,
        [](Pane& p) {
            const TreeItem root = p.doc.InsertElement({}, InsertPos::AtLast(), "catalog");
            const TreeItem big = p.doc.InsertElement(root, InsertPos::AtLast(), "big");
            AddBooks(p.doc, big, 100000 - 1);
            const TreeItem target = p.doc.InsertElement(root, InsertPos::AtLast(), "target");
            AddBooks(p.doc, root, kItems - 100002);
            p.tree.Expand(root, TreeExpand::Expand);
            p.tree.SelectItem(big);
            p.view->CopyItem();
            p.tree.SelectItem(target);
        },
        [](Pane& p) { p.view->PasteItem(); });
}

} // namespace

BENCHMARK(BM_ExpandAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QTreeViewExpandAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CollapseAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindWithoutAHit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MoveItemWithLargeSubtree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeleteMillionItemSubtree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UndoDelete)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RedoDelete)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PasteCopyOfLargeSubtree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
