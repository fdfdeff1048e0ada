// The paths of Copy XPath and the status bar among a million siblings: the first
// path under that parent (which counts its children once), then the paths of the
// next and the previous sibling in turn, as the arrow keys select them, and a jump
// far away. Run: build/bench/bench_xpath_paths

#include <benchmark/benchmark.h>

#include <memory>

#include "model/XMLEditorDoc.h"
#include "model/XPathRecords.h"
#include "store/TreeStore.h"
#include "xpath/XPathPaths.h"

namespace {

constexpr int kMillion = 1000000;

struct CWide {
    CTreeStore tree;
    CXMLEditorDoc doc{tree};
    CXPathRecords records{tree};
    CXPathPrefixTable prefixes;
    TreeItem root;
    CWide()
    {
        CTreeStore::UpdateGuard batch(tree);
        root = doc.InsertElement({}, InsertPos::AtLast(), "list");
        for (int i = 0; i < kMillion; ++i)
            doc.InsertElement(root, InsertPos::AtLast(), i % 1000 ? "item" : "mark");
        records.Doc().LearnDeclarations();
    }
};

CWide& Wide()
{
    static CWide* s_wide = new CWide;
    return *s_wide;
}

void BM_FirstShortPath(benchmark::State& state)
{
    CWide& w = Wide();
    const TreeItem last = w.tree.GetChildAt(w.root, kMillion - 1);
    for (auto _ : state) {
        CXPathPaths paths(w.records.Doc(), w.prefixes);
        benchmark::DoNotOptimize(paths.Short(last));
    }
}
BENCHMARK(BM_FirstShortPath)->Unit(benchmark::kMillisecond);

void BM_NeighbourShortPath(benchmark::State& state)
{
    CWide& w = Wide();
    CXPathPaths paths(w.records.Doc(), w.prefixes);
    int row = kMillion / 2;
    paths.Short(w.tree.GetChildAt(w.root, row));
    int step = 1;
    for (auto _ : state) {
        row += step;
        step = -step * 3 / 2 + (step > 0 ? -1 : 1); // down and up, ever further: 1, -2, 4, -7...
        if (row < 0 || row >= kMillion || step > 64 || step < -64) {
            row = kMillion / 2;
            step = 1;
        }
        benchmark::DoNotOptimize(paths.Short(w.tree.GetChildAt(w.root, row)));
    }
}
BENCHMARK(BM_NeighbourShortPath)->Unit(benchmark::kMicrosecond);

void BM_FarJumpShortPath(benchmark::State& state)
{
    CWide& w = Wide();
    CXPathPaths paths(w.records.Doc(), w.prefixes);
    bool end = false;
    for (auto _ : state) {
        end = !end;
        benchmark::DoNotOptimize(paths.Short(w.tree.GetChildAt(w.root, end ? kMillion - 1 : 0)));
    }
}
BENCHMARK(BM_FarJumpShortPath)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
