// Loading and saving speed, and memory per item, on a generated 10 MB document.
//
//   bench_io [--benchmark_filter=...] [--size=10M] [--seed=1]
//
// Parse: the parser alone, events thrown away. Pipe parse: the same through the
// worker thread's event packing and replay. Split scan and attribute count: the two
// markup walks over the input (the scan for where a second part can begin, from the
// start to near the end; the attribute guard's exact count, in 1 MiB blocks). Load: parser, loader rules, store and
// records. Format while parsing: the format command's output to a file, without the
// tree, into memory. Save: the writer into memory (no system calls) and atomically into a
// file (with the size count before and the syncs). Memory: heap growth of one load, per item of the store.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "XmlGenerator.h"
#include "base/SmallBlockPool.h"
#include "files/FileSink.h"
#include "model/XMLEditorDoc.h"
#include "model/XMLStreamFormatter.h"
#include "services/Prompt.h"
#include "store/TreeStore.h"
#include "xml/XmlAttributeCounter.h"
#include "xml/XmlEventPipe.h"
#include "xml/XmlParser.h"
#include "xml/XmlSplitParse.h"

namespace {

std::string g_dir;
std::string g_input;
size_t g_inputBytes = 0;

size_t HeapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

class CNullHandler : public IXmlContentHandler {
public:
    void StartElement(std::string_view, const XmlAttribute*, size_t) override { m_items += 1; }
    void EndElement() override {}
    void Characters(std::string_view text) override { m_text += text.size(); }
    void CdataSection(std::string_view text, bool) override { m_text += text.size(); }
    void Comment(std::string_view) override { m_items += 1; }
    void ProcessingInstruction(std::string_view, std::string_view) override { m_items += 1; }
    void DocumentType(std::string_view) override { m_items += 1; }
    size_t m_items = 0;
    size_t m_text = 0;
};

class CCountingSink : public IByteSink {
public:
    bool Write(const char*, size_t size) override
    {
        m_bytes += size;
        return true;
    }
    size_t m_bytes = 0;
};

void BM_Parse(benchmark::State& state)
{
    for (auto _ : state) {
        CNullHandler handler;
        const XmlParseResult result = CXmlParser::ParseFile(g_input, handler);
        if (!result)
            state.SkipWithError(result.Description().c_str());
        benchmark::DoNotOptimize(handler.m_items);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_inputBytes));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond)->UseRealTime();

// The worker's side of a load or a format: the parse and the event packing, with the
// events replayed into a handler that does nothing.
void BM_PipeParse(benchmark::State& state)
{
    for (auto _ : state) {
        CNullHandler handler;
        const XmlParseResult result = CXmlEventPipe::ParseFile(g_input, handler);
        if (!result)
            state.SkipWithError(result.Description().c_str());
        benchmark::DoNotOptimize(handler.m_items);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_inputBytes));
}
BENCHMARK(BM_PipeParse)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SplitScan(benchmark::State& state)
{
    const int fd = ::open(g_input.c_str(), O_RDONLY | O_CLOEXEC);
    uint64_t scanned = 0;
    for (auto _ : state) {
        const std::optional<XmlSplitPoint> point = FindXmlSplitPoint(fd, g_inputBytes / 16 * 15);
        if (!point)
            state.SkipWithError("no split point");
        scanned = point ? point->at : 0;
    }
    ::close(fd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * scanned));
}
BENCHMARK(BM_SplitScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AttributeCount(benchmark::State& state)
{
    std::ifstream in(g_input, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t block = size_t(1) << 20;
    for (auto _ : state) {
        CXmlAttributeCounter counter;
        for (size_t at = 0; at < text.size(); at += block)
            if (!counter.Scan(text.data() + at, std::min(block, text.size() - at)))
                state.SkipWithError("too many attributes");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_AttributeCount)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Load(benchmark::State& state)
{
    size_t items = 0;
    for (auto _ : state) {
        auto tree = std::make_unique<CTreeStore>();
        auto doc = std::make_unique<CXMLEditorDoc>(*tree);
        if (!doc->LoadXMLFile(g_input))
            state.SkipWithError("load failed");
        items = tree->GetCount();
        state.PauseTiming(); // freeing the records is measured apart (BM_Clear)
        doc.reset();
        tree.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_inputBytes));
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FormatWhileParsing(benchmark::State& state)
{
    size_t bytes = 0;
    for (auto _ : state) {
        CCountingSink sink;
        CBufferedSink out(sink);
        CXMLStreamFormatter formatter(out);
        if (!CXmlEventPipe::ParseFile(g_input, formatter) || !out.Flush())
            state.SkipWithError("format failed");
        bytes = sink.m_bytes;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_inputBytes));
    state.counters["output_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_FormatWhileParsing)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Clear(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        CTreeStore tree;
        CXMLEditorDoc doc(tree);
        doc.LoadXMLFile(g_input);
        state.ResumeTiming();
        doc.ClearTree();
    }
}
BENCHMARK(BM_Clear)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveToMemory(benchmark::State& state)
{
    CTreeStore tree;
    CXMLEditorDoc doc(tree);
    doc.LoadXMLFile(g_input);
    size_t bytes = 0;
    for (auto _ : state) {
        CCountingSink sink;
        doc.SaveTree(sink);
        bytes = sink.m_bytes;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveToMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

// The exact size count, which a save to a file needs only when the bound does not fit.
void BM_SavedSize(benchmark::State& state)
{
    CTreeStore tree;
    CXMLEditorDoc doc(tree);
    doc.LoadXMLFile(g_input);
    uint64_t bytes = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(bytes = doc.SavedSize());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_SavedSize)->Unit(benchmark::kMillisecond)->UseRealTime();

// The quick bound that settles nearly every save.
void BM_SavedSizeBound(benchmark::State& state)
{
    CTreeStore tree;
    CXMLEditorDoc doc(tree);
    doc.LoadXMLFile(g_input);
    uint64_t bytes = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(bytes = doc.SavedSizeBound());
    state.counters["bound_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SavedSizeBound)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveToFile(benchmark::State& state)
{
    CTreeStore tree;
    CXMLEditorDoc doc(tree);
    doc.LoadXMLFile(g_input);
    const std::string out = g_dir + "/saved.xml";
    for (auto _ : state) {
        if (!doc.OnSaveDocument(out))
            state.SkipWithError("save failed");
    }
    const auto bytes = std::filesystem::file_size(out);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// One load; the heap it keeps, per item and per input byte.
void BM_MemoryPerItem(benchmark::State& state)
{
    for (auto _ : state) {
        malloc_trim(0);
        // Records live in the small-block pool, outside malloc's books.
        const size_t before = HeapInUse() + pool::PooledBytes();
        auto tree = std::make_unique<CTreeStore>();
        auto doc = std::make_unique<CXMLEditorDoc>(*tree);
        doc->LoadXMLFile(g_input);
        const size_t heap = HeapInUse() + pool::PooledBytes() - before;
        const size_t items = tree->GetCount();
        size_t elements = 0;
        for (TreeItem it = tree->GetRootItem(); it;) { // pre-order, counting records
            elements += CXMLEditorDoc::GetItemRecord(*tree, it) != nullptr;
            if (TreeItem c = tree->GetChildItem(it)) {
                it = c;
                continue;
            }
            while (it && !tree->GetNextSiblingItem(it))
                it = tree->GetParentItem(it);
            if (it)
                it = tree->GetNextSiblingItem(it);
        }
        state.counters["items"] = static_cast<double>(items);
        state.counters["elements"] = static_cast<double>(elements);
        state.counters["heap_MB"] = static_cast<double>(heap) / 1e6;
        state.counters["heap_per_item"] = static_cast<double>(heap) / static_cast<double>(items);
        state.counters["store_per_item"] = static_cast<double>(tree->MemoryUsage()) / static_cast<double>(items);
        state.counters["records_per_element"] =
            static_cast<double>(heap - tree->MemoryUsage()) / static_cast<double>(elements);
        state.counters["heap_per_input_byte"] = static_cast<double>(heap) / static_cast<double>(g_inputBytes);
    }
}
BENCHMARK(BM_MemoryPerItem)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    size_t size = size_t(10) << 20;
    uint64_t seed = 1;
    // Our own flags first; the rest are Google Benchmark's.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--size=", 0) == 0)
            size = ParseByteSize(arg.substr(7));
        else if (arg.rfind("--seed=", 0) == 0)
            seed = std::strtoull(arg.c_str() + 7, nullptr, 10);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv) || size == 0)
        return 1;

    std::string pattern = (std::filesystem::temp_directory_path() / "veltrin-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    g_dir = pattern;
    g_input = g_dir + "/input.xml";
    XmlGeneratorStats stats;
    std::string error;
    if (!GenerateXmlFile(g_input, size, seed, &stats, &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", g_input.c_str(), error.c_str());
        return 1;
    }
    g_inputBytes = stats.bytes;
    std::fprintf(stderr, "input: %zu bytes, %zu elements, %zu attributes, depth %zu (seed %llu)\n", stats.bytes,
                 stats.elements, stats.attributes, stats.maxDepth, static_cast<unsigned long long>(seed));

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
    return 0;
}
