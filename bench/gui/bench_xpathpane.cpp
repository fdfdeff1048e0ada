// The XPath pane on a generated document open in the window (100 MB unless
// VELTRIN_BENCH_SIZE says otherwise, e.g. 30M), on the offscreen platform: learning
// the document's declarations on the window's thread (what a document of up to
// CXPathContext::kLearnHereItems items costs when the pane needs them), evaluating
// through the pane until the list is filled and painted (a count, a few thousand hits,
// every element: millions of rows, with the heap they keep), painting the list
// scrolled to its middle, and the status bar's path of the next item selected. The longest time the window's thread
// is held meanwhile is what a user feels; the worker runs the evaluation.
// Run: build/bench/gui/bench_xpathpane

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "ResultListBench.h"
#include "ToolSupport.h"
#include "XmlGenerator.h"
#include "frame/MainFrame.h"
#include "results/ResultList.h"
#include "results/ResultListModel.h"
#include "results/XPathPane.h"
#include "store/TreeStore.h"
#include "widgets/ElidedLabel.h"

namespace {

struct CWindow {
    QTemporaryDir dir;
    CMainFrame frame;
    XmlGeneratorStats stats;
    CWindow()
    {
        tool::UseTemporaryProfile(dir);
        const QByteArray size = qgetenv("VELTRIN_BENCH_SIZE");
        const std::string path = dir.filePath("doc.xml").toStdString();
        GenerateXmlFile(path, ParseByteSize(size.isEmpty() ? "100M" : size.toStdString()), 1, &stats);
        tool::ShowAndOpen(frame, QSize(1200, 900), path.c_str(), "bench_xpathpane");
        tool::WaitForLoad(frame);
        frame.OnCommand(32800); // Find by XPath: the pane shown
        WaitIdle();
    }
    CXPathPane& Pane() { return *frame.GetXPathPane(); }
    void WaitIdle() { panebench::WaitIdle(Pane()); }
};

CWindow& Window()
{
    static CWindow* s_window = new CWindow; // kept to the end: freeing it is not timed
    return *s_window;
}

void Counters(benchmark::State& state, CWindow& w)
{
    state.counters["items"] = double(w.frame.GetTree().GetCount());
    state.counters["rows"] = double(w.Pane().HitCount());
}

void BM_LearnDeclarationsHere(benchmark::State& state)
{
    CWindow& w = Window();
    CXPathContext& context = w.frame.GetXPath();
    for (auto _ : state) {
        context.MarkChanged();
        QElapsedTimer t;
        t.start();
        context.LearnHere();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    Counters(state, w);
}

// Enter in the field until the list shows the result, painted; "held_ms" is the
// longest the window's event loop went without turning meanwhile (a timer that fires
// whenever it is idle tells), which is what a user feels: the worker evaluates.
void Evaluate(benchmark::State& state, const char* expression)
{
    CWindow& w = Window();
    w.Pane().ExpressionBox()->setEditText(QString::fromUtf8(expression));
    double held = 0;
    for (auto _ : state) {
        w.frame.GetXPath().MarkChanged(); // the declarations learnt again, as after an edit
        state.SetIterationTime(panebench::TimeUntilDone(
            [&] { w.Pane().Evaluate(); }, [&] { return w.Pane().IsRunning(); }, w.Pane().List()->View(), held));
    }
    state.counters["held_ms"] = held;
    Counters(state, w);
}

void BM_EvaluateCount(benchmark::State& state)
{
    Evaluate(state, "count(//*)");
}
void BM_EvaluateFewHits(benchmark::State& state)
{
    Evaluate(state, "//book[@lang='fr']");
}
// Also what the list of every element keeps in memory once shown: the heap in use
// with it, beside the heap in use with an empty list (a count shown) just before.
void BM_EvaluateEveryElement(benchmark::State& state)
{
    CWindow& w = Window();
    w.Pane().ExpressionBox()->setEditText("count(//*)");
    w.Pane().Evaluate();
    w.WaitIdle();
    const double before = panebench::HeapInUseMiB();
    Evaluate(state, "//*");
    state.counters["list_mib"] = panebench::HeapInUseMiB() - before;
}

// The list of every element, scrolled to its middle and painted: the rows' paths and
// texts are made as they are painted.
void BM_PaintListMiddle(benchmark::State& state)
{
    CWindow& w = Window();
    if (w.Pane().HitCount() < 1000) {
        w.Pane().ExpressionBox()->setEditText("//*");
        w.Pane().Evaluate();
        w.WaitIdle();
    }
    panebench::PaintFromMiddle(state, w.Pane().List()->View());
    Counters(state, w);
}

// The next hit followed (F3): selected in the tree, revealed, and its path made for
// the status bar.
void BM_StepAndStatusPath(benchmark::State& state)
{
    CWindow& w = Window();
    panebench::StepAndStatusPath(state, w.frame, [&] { w.Pane().Step(1); });
    Counters(state, w);
}

} // namespace

BENCHMARK(BM_LearnDeclarationsHere)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EvaluateCount)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EvaluateFewHits)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EvaluateEveryElement)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PaintListMiddle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StepAndStatusPath)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

int main(int argc, char** argv)
{
    return panebench::RunBenchmarks(argc, argv);
}
