// The canonical paths of a million problems, in document order, as `veltrin --validate`
// prints them: one for each element of a catalogue of books of about 200 children
// (titles, texts between them, authors, prices), of one of books of about a thousand,
// of a flat list of a million children, and of every fourth element with one of its
// properties. The time per path is the benchmark's time divided by the paths.
// Run: build/bench/bench_problem_paths

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/XMLEditorDoc.h"
#include "store/TreeStore.h"
#include "store/TreeWalk.h"
#include "validate/ProblemPaths.h"

namespace {

constexpr int kMillion = 1000000;

struct CShape {
    CTreeStore tree;
    CXMLEditorDoc doc{tree};
    std::vector<TreeItem> elements; // in document order
};

// catalog > book[id lang] > (title, text, author x 4, price) x groups, books until a
// million elements
CShape* MakeCatalog(int groups)
{
    auto* s = new CShape;
    CTreeStore::UpdateGuard batch(s->tree);
    const TreeItem root = s->doc.InsertElement({}, InsertPos::AtLast(), "catalog");
    s->elements.push_back(root);
    std::vector<CPropertyMap::Entry> id = {{"id", "b"}, {"lang", "en"}};
    while (s->elements.size() < kMillion) {
        const TreeItem book = s->doc.InsertElement(root, InsertPos::AtLast(), "book");
        s->doc.SetItemProperties(book, id);
        s->elements.push_back(book);
        for (int g = 0; g < groups; ++g) {
            s->elements.push_back(s->doc.InsertElement(book, InsertPos::AtLast(), "title"));
            s->doc.InsertText(book, InsertPos::AtLast(), "between");
            for (int a = 0; a < 4; ++a)
                s->elements.push_back(s->doc.InsertElement(book, InsertPos::AtLast(), "author"));
            s->elements.push_back(s->doc.InsertElement(book, InsertPos::AtLast(), "price"));
        }
    }
    return s;
}

CShape& Catalog()
{
    static CShape* s_shape = MakeCatalog(28); // 197 children a book
    return *s_shape;
}

CShape& WideCatalog()
{
    static CShape* s_shape = MakeCatalog(142); // 995 children a book
    return *s_shape;
}

// list > a million of item (every thousandth a mark)
CShape& Flat()
{
    static CShape* s_shape = [] {
        auto* s = new CShape;
        CTreeStore::UpdateGuard batch(s->tree);
        const TreeItem root = s->doc.InsertElement({}, InsertPos::AtLast(), "list");
        for (int i = 1; i < kMillion; ++i)
            s->elements.push_back(s->doc.InsertElement(root, InsertPos::AtLast(), i % 1000 ? "item" : "mark"));
        return s;
    }();
    return *s_shape;
}

void Paths(benchmark::State& state, CShape& shape, int every, int property)
{
    size_t bytes = 0;
    for (auto _ : state) {
        CProblemPaths paths(shape.tree);
        for (size_t i = 0; i < shape.elements.size(); i += every) {
            const std::string path = paths.Path(shape.elements[i], property);
            bytes += path.size();
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["paths"] = static_cast<double>(shape.elements.size() / every);
}

void BM_CatalogPaths(benchmark::State& state)
{
    Paths(state, Catalog(), 1, -1);
}
BENCHMARK(BM_CatalogPaths)->Unit(benchmark::kMillisecond);

void BM_WideCatalogPaths(benchmark::State& state)
{
    Paths(state, WideCatalog(), 1, -1);
}
BENCHMARK(BM_WideCatalogPaths)->Unit(benchmark::kMillisecond);

void BM_FlatPaths(benchmark::State& state)
{
    Paths(state, Flat(), 1, -1);
}
BENCHMARK(BM_FlatPaths)->Unit(benchmark::kMillisecond);

void BM_PropertyPaths(benchmark::State& state)
{
    Paths(state, Catalog(), 4, 0);
}
BENCHMARK(BM_PropertyPaths)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
