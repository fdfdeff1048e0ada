// The Problems pane on a generated document open in the window (20 MB unless
// VELTRIN_BENCH_SIZE says otherwise, e.g. 100M), on the offscreen platform, against a
// DTD that declares almost nothing, so that nearly every element and attribute is a
// problem (about 1.3 million of them for 20 MB): validating until the list is filled
// and painted, with the longest time the window's thread went without turning its
// event loop (the validation runs in slices there) and the heap the list keeps;
// painting the list scrolled to its middle; and the next problem followed (F8) with
// the status bar's path. Run: build/bench/gui/bench_problemspane

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include <string>

#include "ResultListBench.h"
#include "ToolSupport.h"
#include "XmlGenerator.h"
#include "frame/MainFrame.h"
#include "results/ProblemsPane.h"
#include "results/ResultList.h"
#include "results/ResultListModel.h"
#include "services/Prompt.h"
#include "store/TreeStore.h"
#include "widgets/ElidedLabel.h"

namespace {

// The corpus and its books only, their attributes not at all.
constexpr char kLooseDtd[] = "<!ELEMENT corpus ANY>\n"
                             "<!ATTLIST corpus generator CDATA #IMPLIED seed CDATA #IMPLIED>\n"
                             "<!ELEMENT book ANY>\n";

struct CWindow {
    QTemporaryDir dir;
    CScriptedPrompt prompt;
    CPromptScope scope{prompt};
    CMainFrame frame;
    CWindow()
    {
        tool::UseTemporaryProfile(dir);
        const QByteArray size = qgetenv("VELTRIN_BENCH_SIZE");
        const std::string path = dir.filePath("doc.xml").toStdString();
        GenerateXmlFile(path, ParseByteSize(size.isEmpty() ? "20M" : size.toStdString()), 1);
        QFile dtd(dir.filePath("loose.dtd"));
        if (dtd.open(QIODevice::WriteOnly))
            dtd.write(kLooseDtd);
        dtd.close();
        tool::ShowAndOpen(frame, QSize(1200, 900), path.c_str(), "bench_problemspane");
        tool::WaitForLoad(frame);
        // The DTD chosen for the document (Choose schema..., the pane shown): validated
        // once then.
        prompt.m_paths = {dir.filePath("loose.dtd").toStdString()};
        frame.OnCommand(32806);
        WaitIdle();
    }
    CProblemsPane& Pane() { return *frame.GetProblemsPane(); }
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
    state.counters["problems"] = double(w.Pane().ProblemCount());
}

// F7 until the list shows the problems, painted; "held_ms" is the longest the window's
// event loop went without turning meanwhile (a timer that fires whenever it is idle
// tells), and "list_mib" the heap the list keeps beside the heap in use before.
void BM_ValidateAndList(benchmark::State& state)
{
    CWindow& w = Window();
    double held = 0;
    double listMiB = 0;
    for (auto _ : state) {
        w.Pane().OnDocumentReplaced(); // the last list let go, as after a load
        const double before = panebench::HeapInUseMiB();
        state.SetIterationTime(panebench::TimeUntilDone(
            [&] { w.Pane().Validate(); }, [&] { return w.Pane().IsRunning(); }, w.Pane().List()->View(), held));
        listMiB = panebench::HeapInUseMiB() - before;
    }
    state.counters["held_ms"] = held;
    state.counters["list_mib"] = listMiB;
    Counters(state, w);
}

// The list scrolled to its middle and painted: the rows' paths and messages are made
// as they are painted.
void BM_PaintListMiddle(benchmark::State& state)
{
    CWindow& w = Window();
    panebench::PaintFromMiddle(state, w.Pane().List()->View());
    Counters(state, w);
}

// The next problem followed (F8): selected in the tree, revealed, and its path made for
// the status bar.
void BM_StepAndStatusPath(benchmark::State& state)
{
    CWindow& w = Window();
    panebench::StepAndStatusPath(state, w.frame, [&] { w.Pane().Step(1); });
    Counters(state, w);
}

} // namespace

BENCHMARK(BM_ValidateAndList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PaintListMiddle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StepAndStatusPath)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

int main(int argc, char** argv)
{
    return panebench::RunBenchmarks(argc, argv);
}
