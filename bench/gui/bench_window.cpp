// bench_window [--reps N] FILE: times the editor window on a document, on the
// offscreen platform. Open until the tree is painted, with the longest gap in the
// event loop meanwhile (a zero-delay timer's longest wait between two runs; the
// window builds the tree in slices); then with the document open:
// selecting an element (its properties shown and painted), expanding the element
// with the most children, scrolling a page (scroll bar, and the Page Down key), and the
// process's peak memory; at the end the same file loaded in one synchronous call,
// whose whole length is one gap in the event loop, then saving, New (until empty,
// with its longest gap) and closing the window (until hidden, and the whole call). Prints a table and one "RESULT
// key=value" line per figure for scripts/bench_window.sh.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ProcessMemory.h"
#include "ToolSupport.h"
#include "base/DeferredRelease.h"
#include "base/SmallBlockPool.h"
#include "frame/CommandTable.h"
#include "frame/LoadProgress.h"
#include "frame/MainFrame.h"
#include "model/XMLEditorDoc.h"
#include "model/XMLPartLoad.h"
#include "props/XMLEditorView.h"
#include "qt/TreeStoreModel.h"
#include "store/ListRows.h"
#include "store/TreeStore.h"
#include "tree/LeftView.h"

namespace {

// Runs what the event loop has queued (zero-interval timers, queued calls, posted
// paints and deferred deletes) until a pass finds nothing more to do.
void Settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Events done, then both panes painted now.
void SettleAndPaint(CMainFrame& frame)
{
    Settle();
    frame.GetLeftPane()->viewport()->repaint();
    frame.GetRightPane()->viewport()->repaint();
    Settle();
}

double ElapsedMs(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

struct Sample {
    double median = 0, min = 0, max = 0;
};

// Runs step reps times (prepare, untimed, before each) and summarises the times.
Sample Measure(int reps, const std::function<void(int)>& prepare, const std::function<void(int)>& step)
{
    std::vector<double> ms;
    for (int i = 0; i < reps; ++i) {
        if (prepare)
            prepare(i);
        QElapsedTimer t;
        t.start();
        step(i);
        ms.push_back(ElapsedMs(t));
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front(), ms.back()};
}

struct TreeFacts {
    size_t items = 0, elements = 0, texts = 0, maxDepth = 0;
    TreeItem widest; // the element with the most children
    int widestChildren = 0;
};

// Walks the whole store with an explicit stack.
TreeFacts Survey(const CTreeStore& tree)
{
    TreeFacts f;
    std::vector<std::pair<TreeItem, size_t>> stack;
    for (TreeItem top = tree.GetRootItem(); top; top = tree.GetNextSiblingItem(top))
        stack.emplace_back(top, 1);
    while (!stack.empty()) {
        const auto [item, depth] = stack.back();
        stack.pop_back();
        ++f.items;
        f.maxDepth = std::max(f.maxDepth, depth);
        if (!tree.IsElement(item)) {
            ++f.texts;
            continue;
        }
        ++f.elements;
        const int children = tree.GetChildCount(item);
        if (children > f.widestChildren) {
            f.widest = item;
            f.widestChildren = children;
        }
        for (TreeItem c = tree.GetChildItem(item); c; c = tree.GetNextSiblingItem(c))
            stack.emplace_back(c, depth + 1);
    }
    return f;
}

// Calls a function when the window is hidden.
class CHideWatch : public QObject {
public:
    CHideWatch(QWidget& window, std::function<void()> onHide) : m_window(window), m_onHide(std::move(onHide))
    {
        m_window.installEventFilter(this);
    }
    ~CHideWatch() override { m_window.removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Hide)
            m_onHide();
        return false;
    }

private:
    QWidget& m_window;
    std::function<void()> m_onHide;
};

int Usage()
{
    std::fprintf(stderr, "usage: bench_window [--reps N] FILE\n");
    return 2;
}

void PrintSample(const char* what, const Sample& s, int reps)
{
    std::printf("  %-44s %9.2f ms   (min %.2f, max %.2f, %d runs)\n", what, s.median, s.min, s.max, reps);
}

} // namespace

int main(int argc, char* argv[])
{
    int reps = 20;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--reps" && i + 1 < argc)
            reps = std::max(1, std::atoi(argv[++i]));
        else if (!arg.empty() && arg[0] != '-' && path.empty())
            path = arg;
        else
            return Usage();
    }
    if (path.empty())
        return Usage();

    tool::UseOffscreenByDefault();
    QApplication app(argc, argv);
    QTemporaryDir settingsDir;
    tool::UseTemporaryProfile(settingsDir);

    CMainFrame frame;
    frame.resize(1200, 800);
    frame.show();
    SettleAndPaint(frame);
    const double rssBeforeMiB = StatusMiB("VmRSS");

    CLeftView* left = frame.GetLeftPane();
    CTreeStore& tree = frame.GetTree();

    // --- open until painted, and the event loop's longest gap meanwhile ---
    // A zero-delay timer runs once per pass of the event loop: the longest wait
    // between two runs is the longest the window could not react.
    QElapsedTimer openTimer;
    QTimer probe;
    probe.setInterval(0);
    QElapsedTimer sinceProbe;
    double longestGapMs = 0;
    int gapsOver100 = 0;
    int passes = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const double gap = ElapsedMs(sinceProbe);
        sinceProbe.start();
        longestGapMs = std::max(longestGapMs, gap);
        if (gap > 100) {
            ++gapsOver100;
            std::fprintf(stderr, "bench_window: a gap of %.1f ms, ending %.1f ms into the open\n", gap,
                         ElapsedMs(openTimer));
        }
        ++passes;
    });
    bool loaded = false;
    QEventLoop waitForLoad;
    QObject::connect(&frame, &CMainFrame::documentLoaded, [&](bool ok) {
        loaded = ok;
        waitForLoad.quit();
    });
    openTimer.start();
    sinceProbe.start();
    probe.start();
    const bool started = frame.OpenDocumentFile(path); // a small file is loaded here at once
    if (started && frame.IsLoading())
        waitForLoad.exec();
    else
        loaded = started;
    if (!loaded) {
        std::fprintf(stderr, "bench_window: cannot open %s\n", path.c_str());
        return 1;
    }
    const double loadMs = ElapsedMs(openTimer);
    Settle(); // the first paint of the whole tree, as the event loop does it
    probe.stop();
    const double lastGap = ElapsedMs(sinceProbe);
    longestGapMs = std::max(longestGapMs, lastGap);
    gapsOver100 += lastGap > 100 ? 1 : 0;
    const double openGapMs = longestGapMs;
    const int openGapsOver100 = gapsOver100;
    const int openPasses = passes;
    SettleAndPaint(frame);
    const double openMs = ElapsedMs(openTimer);
    const double peakAfterOpenMiB = StatusMiB("VmHWM");
    const double rssAfterOpenMiB = StatusMiB("VmRSS");
    const double storeMiB = double(tree.MemoryUsage()) / (1024.0 * 1024.0);
    const double storeReservedMiB = double(tree.MemoryReserved()) / (1024.0 * 1024.0);

    const TreeFacts facts = Survey(tree);
    std::printf("file: %s\n", path.c_str());
    std::printf("items: %zu (%zu elements, %zu texts), depth %zu; widest element: %d children\n", facts.items,
                facts.elements, facts.texts, facts.maxDepth, facts.widestChildren);
    std::printf("window: %dx%d, tree pane %dx%d\n\n", frame.width(), frame.height(), left->width(), left->height());

    // --- expand the widest element (collapsed again between runs, untimed); it stays open ---
    Sample expand;
    if (facts.widest) {
        tree.EnsureVisible(facts.widest);
        tree.SelectItem(facts.widest);
        SettleAndPaint(frame);
        const QModelIndex index = left->Model()->indexFor(facts.widest);
        expand = Measure(
            reps,
            [&](int) {
                left->collapse(index);
                SettleAndPaint(frame);
            },
            [&](int) {
                left->expand(index);
                SettleAndPaint(frame);
            });
    }

    // The top element open, as a user sees it after the first click.
    const TreeItem root = CXMLEditorDoc::DocumentElement(tree);
    tree.Expand(root, TreeExpand::Expand);
    SettleAndPaint(frame);

    // --- select: alternate between elements spread over the top element's children ---
    std::vector<TreeItem> targets;
    const int topChildren = tree.GetChildCount(root);
    for (int k = 1; k <= 8 && topChildren > 0; ++k) {
        const TreeItem c = tree.GetChildAt(root, int(int64_t(topChildren) * k / 9));
        if (tree.IsElement(c))
            targets.push_back(c);
    }
    if (targets.empty())
        targets.push_back(root);
    const Sample select = Measure(reps, nullptr, [&](int i) {
        tree.SelectItem(targets[size_t(i) % targets.size()]);
        SettleAndPaint(frame);
    });
    const int rowsShown = frame.GetRows().GetItemCount();

    // --- scroll a page: the scroll bar (view only), then Page Down (the caret moves too) ---
    tree.SelectItem(root);
    left->scrollToTop();
    SettleAndPaint(frame);
    QScrollBar* bar = left->verticalScrollBar();
    const Sample scroll = Measure(reps, nullptr, [&](int) {
        bar->setValue(bar->value() + bar->pageStep());
        SettleAndPaint(frame);
    });
    left->setFocus();
    const Sample pageDown = Measure(reps, nullptr, [&](int) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(left, &press);
        QCoreApplication::sendEvent(left, &release);
        SettleAndPaint(frame);
    });

    const double peakMiB = StatusMiB("VmHWM");

    // --- saving the document: the window paints its progress between blocks ---
    QTemporaryDir saveDir;
    longestGapMs = 0;
    sinceProbe.start();
    probe.start();
    QElapsedTimer saveTimer;
    saveTimer.start();
    const bool savedOk = frame.DoSave(saveDir.filePath(QStringLiteral("saved.xml")).toStdString());
    const double saveMs = ElapsedMs(saveTimer);
    probe.stop();
    const double saveGapMs = std::max(longestGapMs, ElapsedMs(sinceProbe));
    Settle();

    // --- the same file in one synchronous call (how the window loaded before): one gap ---
    frame.GetDocument().ClearTree();
    Settle();
    QElapsedTimer syncTimer;
    syncTimer.start();
    const bool syncLoaded = frame.GetDocument().LoadXMLFile(path);
    Settle();
    const double syncGapMs = ElapsedMs(syncTimer);

    // --- the file opened again over itself: the old tree goes in slices too ---
    double reopenGapMs = 0;
    longestGapMs = 0;
    sinceProbe.start();
    probe.start();
    if (frame.OpenDocumentFile(path) && frame.IsLoading())
        waitForLoad.exec();
    Settle();
    probe.stop();
    reopenGapMs = std::max(longestGapMs, ElapsedMs(sinceProbe));
    // Both documents are held until the new one is swapped in: the peak of this open.
    const double peakReopenMiB = StatusMiB("VmHWM");
    frame.GetDocument().ClearTree();
    Settle();

    // --- cancelled at nine tenths read: how long Escape takes to give the window back
    // (the file loads into a second document: the share read is what shows) ---
    double cancelMs = 0;
    double cancelGapMs = 0;
    QElapsedTimer cancelTimer;
    if (frame.OpenDocumentFile(path) && frame.IsLoading()) {
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!frame.IsLoading())
                return;
            if (frame.GetLoadProgress()->Bar()->value() >= 900) {
                watch.stop();
                cancelTimer.start();
                longestGapMs = 0;
                sinceProbe.start();
                probe.start();
                frame.CancelLoad();
            }
        });
        watch.start();
        waitForLoad.exec();
        cancelMs = ElapsedMs(cancelTimer);
        probe.stop();
        cancelGapMs = std::max(longestGapMs, ElapsedMs(sinceProbe));
    }

    std::printf("  %-44s %9.2f ms   (load %.2f, events and first paint %.2f)\n", "open until painted", openMs, loadMs,
                openMs - loadMs);
    std::printf("  %-44s %9.2f ms   (%d passes, %d gaps over 100 ms)\n", "longest event-loop gap during the open",
                openGapMs, openPasses, openGapsOver100);
    std::printf("  %-44s %9.2f ms%s\n", "the same load in one call (one gap)", syncGapMs,
                syncLoaded ? "" : " (failed)");
    std::printf("  %-44s %9.2f ms\n", "longest gap, the file opened over itself", reopenGapMs);
    std::printf("  %-44s %9.2f ms   (longest event-loop gap %.2f ms)%s\n", "save", saveMs, saveGapMs,
                savedOk ? "" : " (failed)");
    std::printf("  %-44s %9.2f ms   (longest event-loop gap %.2f ms)\n", "cancel at nine tenths, until empty", cancelMs,
                cancelGapMs);
    PrintSample("select an element, properties painted", select, reps);
    const std::string expandWhat = "expand an element of " + std::to_string(facts.widestChildren) + " children";
    PrintSample(expandWhat.c_str(), expand, reps);
    PrintSample("scroll a page (scroll bar)", scroll, reps);
    PrintSample("scroll a page (Page Down key, caret moves)", pageDown, reps);
    std::printf("  %-44s %9.1f MiB (before open %.1f MiB RSS, after open %.1f MiB RSS, store %.1f MiB used, "
                "%.1f MiB more reserved)\n",
                "peak RSS after opening", peakAfterOpenMiB, rssBeforeMiB, rssAfterOpenMiB, storeMiB, storeReservedMiB);
    std::printf("  %-44s %9.1f MiB\n", "peak RSS at the end", peakMiB);
    std::printf("  %-44s %9.1f MiB\n", "peak RSS, the file opened over itself", peakReopenMiB);
    std::printf("  (last selection showed %d property rows)\n\n", rowsShown);

    std::printf("RESULT items=%zu\n", facts.items);
    // The processors the load may use, and the parts it loads such a file in.
    std::printf("RESULT cores=%zu\n", CXMLPartLoad::UsableProcessors());
    std::printf("RESULT parts=%zu\n", CXMLPartLoad::PartsFor(static_cast<uint64_t>(std::filesystem::file_size(path))));
    std::printf("RESULT open_ms=%.2f\n", openMs);
    std::printf("RESULT load_ms=%.2f\n", loadMs);
    std::printf("RESULT gap_ms=%.2f\n", openGapMs);
    std::printf("RESULT gaps_over_100ms=%d\n", openGapsOver100);
    std::printf("RESULT sync_gap_ms=%.2f\n", syncGapMs);
    std::printf("RESULT reopen_gap_ms=%.2f\n", reopenGapMs);
    std::printf("RESULT save_ms=%.2f\n", saveMs);
    std::printf("RESULT save_gap_ms=%.2f\n", saveGapMs);
    std::printf("RESULT cancel_ms=%.2f\n", cancelMs);
    std::printf("RESULT cancel_gap_ms=%.2f\n", cancelGapMs);
    std::printf("RESULT select_ms=%.2f\n", select.median);
    std::printf("RESULT expand_ms=%.2f\n", expand.median);
    std::printf("RESULT expand_children=%d\n", facts.widestChildren);
    std::printf("RESULT scroll_ms=%.2f\n", scroll.median);
    std::printf("RESULT pagedown_ms=%.2f\n", pageDown.median);
    std::printf("RESULT peak_open_mib=%.1f\n", peakAfterOpenMiB);
    std::printf("RESULT peak_mib=%.1f\n", peakMiB);
    std::printf("RESULT peak_reopen_mib=%.1f\n", peakReopenMiB);
    std::printf("RESULT store_mib=%.1f\n", storeMiB);
    std::printf("RESULT store_reserved_mib=%.1f\n", storeReservedMiB);

    // --- quitting after New: New empties the document (a large one in slices), then
    // the window closes and is destroyed; scripts/bench_window.sh times the rest (the
    // process's own end). The longest gap during New, and how long closing keeps the
    // window on screen (until it is hidden) and the event loop waiting (the whole call).
    // The cancel left the document empty: it is loaded again first.
    if (frame.OpenDocumentFile(path) && frame.IsLoading())
        waitForLoad.exec();
    SettleAndPaint(frame);
    const size_t itemsBeforeNew = tree.GetCount();
    QElapsedTimer quitTimer;
    quitTimer.start();
    longestGapMs = 0;
    sinceProbe.start();
    probe.start();
    frame.OnCommand(cmd::kFileNew);
    if (frame.IsLoading()) {
        QEventLoop waitForClear;
        QObject::connect(&frame, &CMainFrame::documentCleared, &waitForClear, &QEventLoop::quit);
        waitForClear.exec();
    }
    SettleAndPaint(frame);
    probe.stop();
    const double newMs = ElapsedMs(quitTimer);
    const double newGapMs = std::max(longestGapMs, ElapsedMs(sinceProbe));
    // The large blocks of the trees emptied before go back on the release thread:
    // what is resident once it is done.
    quitTimer.restart();
    CDeferredRelease::WaitIdle();
    const double releaseWaitMs = ElapsedMs(quitTimer);
    const double rssAfterNewMiB = StatusMiB("VmRSS");
    const double poolAfterNewMiB = double(pool::ReservedBytes()) / (1024.0 * 1024.0);
    // The tree is loaded again, so that closing has a document to free.
    if (frame.OpenDocumentFile(path) && frame.IsLoading())
        waitForLoad.exec();
    SettleAndPaint(frame);
    // As the program does: the document is left to the system at the end.
    frame.SetLeaveDocumentAtExit(true);
    double hiddenMs = -1;
    CHideWatch hideWatch(frame, [&] { hiddenMs = ElapsedMs(quitTimer); });
    quitTimer.restart();
    frame.close();
    const double closeMs = ElapsedMs(quitTimer);
    Settle();
    std::printf("  %-44s %9.2f ms   (%zu items; longest event-loop gap %.2f ms)\n", "New, until the document is empty",
                newMs, itemsBeforeNew, newGapMs);
    std::printf("  %-44s %9.2f ms   (hidden after %.2f ms; the document left to the system)\n", "closing the window",
                closeMs, hiddenMs);
    std::printf("RESULT new_ms=%.2f\n", newMs);
    std::printf("RESULT new_gap_ms=%.2f\n", newGapMs);
    std::printf("RESULT close_hidden_ms=%.2f\n", hiddenMs);
    std::printf("RESULT rss_after_new_mib=%.1f\n", rssAfterNewMiB);
    std::printf("RESULT release_wait_ms=%.2f\n", releaseWaitMs);
    std::printf("RESULT pool_after_new_mib=%.1f\n", poolAfterNewMiB);
    std::printf("RESULT close_ms=%.2f\n", closeMs);
    // The script subtracts this from the time the process has ended: the frame's and
    // the application's destructors and the system taking the memory back.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::printf("RESULT closed_at_ns=%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
    return 0;
}
