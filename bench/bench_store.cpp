// The item store at document scale: filling it with a million items (all under
// one parent, or a mixed document), positional access as a view makes it, and
// deletion. Memory is reported as bytes per item.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "store/TreeStore.h"

namespace {

constexpr int kMillion = 1000000;

void FillWide(CTreeStore& t, int n)
{
    CTreeStore::UpdateGuard batch(t);
    const TreeItem root = t.InsertItem("root", 1, 0, {}, InsertPos::AtLast(), TreeLabel::Shared);
    for (int i = 0; i < n; ++i)
        t.InsertItem("record", 1, 0, root, InsertPos::AtLast(), TreeLabel::Shared);
}

// A document-like shape: elements with a few names nested up to eight deep, and
// text items with varied short texts, in a seeded order, as the loader fills it.
void FillMixed(CTreeStore& t, int n)
{
    static const char* const kNames[] = {"book", "title", "author", "para", "section", "item", "name", "value"};
    std::mt19937 rng(7);
    CTreeStore::UpdateGuard batch(t);
    std::vector<TreeItem> stack{t.InsertItem("catalog", 1, 0, {}, InsertPos::AtLast(), TreeLabel::Shared)};
    std::string text;
    for (int i = 1; i < n; ++i) {
        const unsigned r = rng() % 10;
        if (r < 4 && stack.size() < 8) {
            stack.push_back(
                t.InsertItem(kNames[rng() % 8], 1, 0, stack.back(), InsertPos::AtLast(), TreeLabel::Shared));
        } else if (r < 7) {
            text = "Text number " + std::to_string(rng() % 100000);
            const TreeItem x = t.InsertItem(text, 2, 2, stack.back());
            t.SetBold(x, true);
        } else {
            t.InsertItem(kNames[rng() % 8], 1, 0, stack.back(), InsertPos::AtLast(), TreeLabel::Shared);
            if (stack.size() > 1 && rng() % 2)
                stack.pop_back();
        }
    }
}

// Filling a new store with one of the shapes above; the store's freeing is not timed.
template <void (*Fill)(CTreeStore&, int)> void BM_Insert(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    double bytes = 0;
    for (auto _ : state) {
        auto t = std::make_unique<CTreeStore>();
        Fill(*t, n);
        bytes = double(t->MemoryUsage()) / double(t->GetCount());
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["bytes/item"] = bytes;
}
BENCHMARK(BM_Insert<FillWide>)->Name("BM_InsertWide")->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Insert<FillMixed>)->Name("BM_InsertMixed")->Arg(kMillion)->Unit(benchmark::kMillisecond);

// The first positional request under a parent of a million children builds its index.
void BM_FirstPositionalRequest(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto t = std::make_unique<CTreeStore>();
        FillWide(*t, kMillion);
        const TreeItem root = t->GetRootItem();
        state.ResumeTiming();
        benchmark::DoNotOptimize(t->GetChildAt(root, kMillion / 2));
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPositionalRequest)->Unit(benchmark::kMillisecond)->Iterations(5);

struct WideFixture {
    CTreeStore t;
    TreeItem root;
    std::vector<int> rows;
    std::vector<TreeItem> items;
    WideFixture()
    {
        FillWide(t, kMillion);
        root = t.GetRootItem();
        std::mt19937 rng(11);
        for (int i = 0; i < 4096; ++i) {
            rows.push_back(int(rng() % kMillion));
            items.push_back(t.GetChildAt(root, rows.back()));
        }
    }
};

WideFixture& Wide()
{
    static WideFixture f;
    return f;
}

void BM_GetChildAtRandom(benchmark::State& state)
{
    WideFixture& f = Wide();
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.t.GetChildAt(f.root, f.rows[k]));
        k = (k + 1) & 4095;
    }
}
BENCHMARK(BM_GetChildAtRandom);

void BM_GetRowRandom(benchmark::State& state)
{
    WideFixture& f = Wide();
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.t.GetRow(f.items[k]));
        k = (k + 1) & 4095;
    }
}
BENCHMARK(BM_GetRowRandom);

// What a view asks per painted row: index(row, parent) and parent(index).
void BM_ViewRowLookup(benchmark::State& state)
{
    WideFixture& f = Wide();
    size_t k = 0;
    for (auto _ : state) {
        const TreeItem c = f.t.GetChildAt(f.root, f.rows[k]);
        const TreeItem p = f.t.GetParentItem(c);
        benchmark::DoNotOptimize(f.t.GetRow(p));
        benchmark::DoNotOptimize(f.t.GetItemText(c));
        k = (k + 1) & 4095;
    }
}
BENCHMARK(BM_ViewRowLookup);

void BM_DeleteAll(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto t = std::make_unique<CTreeStore>();
        FillMixed(*t, kMillion);
        state.ResumeTiming();
        t->DeleteAllItems();
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteAll)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DeleteSubtree(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto t = std::make_unique<CTreeStore>();
        FillMixed(*t, kMillion);
        state.ResumeTiming();
        t->DeleteItem(t->GetRootItem());
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteSubtree)->Unit(benchmark::kMillisecond)->Iterations(5);

// Deleting one of a million indexed siblings, then asking for a row: of the item
// that took its place (as a view repainting there does), or of one near the end.
void BM_DeleteMiddleThenGetRow(benchmark::State& state)
{
    const bool far = state.range(0) != 0;
    CTreeStore t;
    FillWide(t, kMillion);
    const TreeItem root = t.GetRootItem();
    const TreeItem lastItem = t.GetChildAt(root, kMillion - 2); // the last one has a shortcut
    for (auto _ : state) {
        const int middle = t.GetChildCount(root) / 2;
        t.DeleteItem(t.GetChildAt(root, middle));
        benchmark::DoNotOptimize(t.GetRow(far ? lastItem : t.GetChildAt(root, middle)));
    }
    state.counters["children"] = t.GetChildCount(root);
}
BENCHMARK(BM_DeleteMiddleThenGetRow)->ArgName("far")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(1000);

} // namespace

BENCHMARK_MAIN();
