// Undo and redo of the delete of a subtree of a million items (elements with
// records, and text items), and what the history holds after that delete: the
// step keeps the detached subtree itself, so only the step's own bytes are new.
// Run: build/bench/bench_undo

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>
#include <vector>

#include "model/EditStep.h"
#include "model/XMLEditorDoc.h"
#include "qt/QtUndoHistory.h"

namespace {

constexpr int kMillion = 1000000;

struct Fixture {
    CTreeStore tree;
    CXMLEditorDoc doc{tree};
    CQtUndoHistory history;
    TreeItem subtree;
    size_t heapGrowth = 0;  // heap bytes the delete's step added
    size_t storeGrowth = 0; // store bytes the delete added

    Fixture()
    {
        const TreeItem root = doc.InsertElement({}, InsertPos::AtLast(), "catalog");
        subtree = doc.InsertElement(root, InsertPos::AtLast(), "books");
        // A thousand elements of a thousand items each: half elements with a
        // property, half text items.
        for (int i = 0; i < 1000; ++i) {
            const TreeItem shelf = doc.InsertElement(subtree, InsertPos::AtLast(), "shelf");
            for (int j = 0; j < 499; ++j) {
                const TreeItem book = doc.InsertElement(shelf, InsertPos::AtLast(), "book");
                const std::string id = "b" + std::to_string(j);
                std::vector<CPropertyMap::Entry> props{{"id", id}};
                doc.SetItemProperties(book, props);
                doc.InsertText(book, InsertPos::AtLast(), "A title");
            }
            doc.InsertText(shelf, InsertPos::AtLast(), "end");
        }
        doc.SetUndoHistory(&history);
        tree.SelectItem(subtree);
        const size_t heap = mallinfo2().uordblks;
        const size_t store = tree.MemoryUsage();
        {
            CEditStep step(doc, "Delete item");
            doc.DeleteItem(subtree);
        }
        heapGrowth = mallinfo2().uordblks - heap;
        storeGrowth = tree.MemoryUsage() - store;
    }
    ~Fixture()
    {
        doc.ClearHistory();
        doc.SetUndoHistory(nullptr);
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void Report(benchmark::State& state, const Fixture& f)
{
    state.counters["items"] = double(kMillion);
    state.counters["history_heap_bytes"] = double(f.heapGrowth);
    state.counters["store_growth_bytes"] = double(f.storeGrowth);
}

void BM_UndoDeleteOfAMillionItems(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        f.doc.Undo();
        state.PauseTiming();
        f.doc.Redo();
        state.ResumeTiming();
    }
    Report(state, f);
}
BENCHMARK(BM_UndoDeleteOfAMillionItems)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RedoDeleteOfAMillionItems(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        f.doc.Undo();
        state.ResumeTiming();
        f.doc.Redo();
    }
    Report(state, f);
}
BENCHMARK(BM_RedoDeleteOfAMillionItems)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
