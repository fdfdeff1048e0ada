// Painting the main menu's Actions popup (twelve items, two separators) with the
// owner-drawn style, beside the same popup in the platform's look, on the offscreen
// platform: one full repaint of the open popup per iteration.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMenu>

#include <memory>

#include "frame/MainFrame.h"

namespace {

std::unique_ptr<CMainFrame> g_frame;

void Paint(benchmark::State& state, QMenu* menu)
{
    menu->popup(QPoint(20, 20));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    for (auto _ : state)
        menu->repaint();
    menu->hide();
}

void BM_OwnerDrawnPopup(benchmark::State& state)
{
    Paint(state, g_frame->GetMenus().at(3));
}

void BM_PlatformPopup(benchmark::State& state)
{
    QMenu plain;
    for (QAction* action : g_frame->GetMenus().at(3)->actions())
        plain.addAction(action);
    Paint(state, &plain);
}

} // namespace

BENCHMARK(BM_OwnerDrawnPopup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlatformPopup)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_frame = std::make_unique<CMainFrame>();
    g_frame->show();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_frame.reset();
    return 0;
}
