// The property pane's parse: a property string of N pairs turned into N rows (every
// name new, so each pair also looks for an existing row first).

#include <benchmark/benchmark.h>

#include <string>

#include "model/PropertyParser.h"
#include "model/PropertyRules.h"
#include "store/ListRows.h"

namespace {

std::string PropertyString(int pairs)
{
    std::string text;
    for (int i = 0; i < pairs; ++i)
        text += "name" + std::to_string(i) + "=\"value " + std::to_string(i) + "\" ";
    return text;
}

void BM_ParsePropertyString(benchmark::State& state)
{
    const std::string text = PropertyString(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CListRows rows;
        const bool ok = ParsePropertyTokens(text, [&rows](std::string_view token) {
            return ParsePropertyPair(
                token, [&rows](const std::string& n, const std::string& v) { AddPropertyRow(rows, n, v); });
        });
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(rows.GetItemCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParsePropertyString)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
