#pragma once
// What the bottom panes' benchmarks share: the heap in use, waiting for a run, a run
// timed until it is over with the longest the window's event loop was held meanwhile,
// and a list painted a new page at a time from its middle.

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <malloc.h>

#include "ToolSupport.h"
#include "frame/MainFrame.h"
#include "widgets/ElidedLabel.h"

namespace panebench {

// The bytes the heap holds in use (every arena, and the blocks mapped on their own), in MiB.
inline double HeapInUseMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Turns the event loop until the pane's run is over, then lets the window settle.
template <class Pane> void WaitIdle(const Pane& pane)
{
    while (pane.IsRunning())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    tool::Settle();
}

// Starts a run, turns the event loop until running() says it is over, then paints the
// list; the seconds that took. held, in milliseconds, is raised to the longest the
// window's thread went without turning its event loop meanwhile (a timer that fires
// whenever it is idle tells), which is what a user feels.
inline double TimeUntilDone(const std::function<void()>& start, const std::function<bool()>& running,
                            QAbstractItemView* list, double& held)
{
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(0);
    QElapsedTimer since;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        held = std::max(held, double(since.nsecsElapsed()) / 1e6);
        since.restart();
        if (!running())
            loop.quit();
    });
    QElapsedTimer t;
    t.start();
    since.start();
    start();
    tick.start();
    loop.exec();
    since.restart();
    list->viewport()->repaint();
    held = std::max(held, double(since.nsecsElapsed()) / 1e6);
    return double(t.nsecsElapsed()) / 1e9;
}

// A step through a list (F3, F8) each iteration: its row followed (selected in the
// tree, revealed) and the status bar's path of it made; the label is that path's start.
inline void StepAndStatusPath(benchmark::State& state, CMainFrame& frame, const std::function<void()>& step)
{
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        step();
        frame.UpdateActions();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    state.SetLabel(frame.GetPathPane()->text().left(60).toStdString());
}

// The list scrolled to a new page of its rows each iteration, from its middle on, and
// painted: the rows' texts are made as they are painted.
inline void PaintFromMiddle(benchmark::State& state, QAbstractItemView* list)
{
    const QAbstractItemModel* model = list->model();
    int row = model->rowCount() / 2;
    for (auto _ : state) {
        list->scrollTo(model->index(row % std::max(model->rowCount(), 1), 0), QAbstractItemView::PositionAtTop);
        QElapsedTimer t;
        t.start();
        list->viewport()->repaint();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        row += 997; // a new page of rows each time
    }
}

// A pane benchmark's main: the offscreen platform unless one is named, a QApplication,
// then the registered benchmarks.
inline int RunBenchmarks(int argc, char** argv)
{
    tool::UseOffscreenByDefault();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace panebench
