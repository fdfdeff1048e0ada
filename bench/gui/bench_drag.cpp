// Dragging over a tree of a million items on the offscreen platform: each mouse move
// of a drag timed until its events are done and the pane has painted again. Three
// trees: a million children of one element, a million items of nested books with
// every element open, and property rows dragged from the list over the first tree.
// The figures: mean per move (the benchmark's time), the slowest move (max_ms) and
// re-saving the pane's picture after a scroll step (the auto-scroll's extra cost).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "frame/MainFrame.h"
#include "model/XMLEditorDoc.h"
#include "props/XMLEditorView.h"
#include "qt/ListRowsModel.h"
#include "qt/TreeStoreModel.h"
#include "services/Prompt.h"
#include "store/ListRows.h"
#include "tree/DragImage.h"
#include "tree/LeftView.h"

namespace {

constexpr int kItems = 1000000;

void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Move(QWidget* w, QPoint pt)
{
    QMouseEvent ev(QEvent::MouseMove, QPointF(pt), QPointF(w->mapToGlobal(pt)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

// One element with kItems - 1 children, open, the view in the middle.
TreeItem FillFlat(CXMLEditorDoc& doc)
{
    const TreeItem root = doc.InsertElement({}, InsertPos::AtLast(), "catalog");
    for (int i = 1; i < kItems; ++i)
        doc.InsertElement(root, InsertPos::AtLast(), i % 3 ? "book" : "shelf");
    doc.Tree().Expand(root, TreeExpand::Expand);
    return root;
}

// Books of 10 items (book > 2 fields with a text, 2 without, 3 texts), all open.
TreeItem FillBooks(CXMLEditorDoc& doc)
{
    const TreeItem root = doc.InsertElement({}, InsertPos::AtLast(), "catalog");
    int made = 1;
    while (made < kItems) {
        const TreeItem book = doc.InsertElement(root, InsertPos::AtLast(), "book");
        ++made;
        for (int k = 0; k < 4 && made < kItems; ++k) {
            doc.InsertElement(book, InsertPos::AtLast(), k < 2 ? "title" : "price", k < 2 ? "words" : "");
            made += k < 2 ? 2 : 1;
        }
        for (int k = 0; k < 3 && made < kItems; ++k, ++made)
            doc.InsertText(book, InsertPos::AtLast(), "a text");
    }
    doc.SetSubtreeExpanded({}, true);
    return root;
}

struct TreePane {
    CTreeStore tree;
    CListRows rows;
    CXMLEditorDoc doc{tree};
    std::unique_ptr<CLeftView> view;
    CScriptedPrompt prompt;
    CPromptScope scope{prompt};
    explicit TreePane(TreeItem (*fill)(CXMLEditorDoc&))
    {
        view = std::make_unique<CLeftView>(tree, doc, rows);
        fill(doc);
        view->resize(400, 700);
        view->show();
        Settle();
        QScrollBar* bar = view->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        Settle();
    }
    ~TreePane()
    {
        view->EndDrag();
        view.reset();
        doc.ClearTree();
    }
    // Press on the row at y and drag a little: the drag is under way.
    void Begin(int y)
    {
        QWidget* port = view->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, y), QPointF(port->mapToGlobal(QPoint(40, y))),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &press);
        Move(port, QPoint(40, y + 20));
        Settle();
        if (!view->IsDragging())
            std::fprintf(stderr, "no drag: row %d, selected %d, exposed %d\n", view->indexAt(QPoint(0, y)).row(),
                         int(bool(tree.GetSelectedItem())), int(view->isVisible()));
    }
};

// Counts the paint events of the drag image, so the figures show the painting happened.
class CPaintCounter : public QObject {
public:
    int m_nPaints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        m_nPaints += e->type() == QEvent::Paint;
        return false;
    }
};

// Moves over the pane's rows, away from the edges (no scrolling), down and back up.
void TimeMoves(benchmark::State& state, QWidget* port, QPoint (*place)(QWidget*, int))
{
    double slowest = 0;
    int step = 0;
    CPaintCounter counter;
    QObject* image = port->findChild<CDragImage*>();
    if (image)
        image->installEventFilter(&counter);
    for (auto _ : state) {
        const QPoint pt = place(port, step++);
        QElapsedTimer t;
        t.start();
        Move(port, pt);
        Settle();
        const double s = double(t.nsecsElapsed()) / 1e9;
        slowest = std::max(slowest, s);
        state.SetIterationTime(s);
    }
    state.counters["max_ms"] = slowest * 1e3;
    if (image)
        state.counters["image_paints"] = counter.m_nPaints;
}

QPoint OverRows(QWidget* port, int step)
{
    const int span = port->height() - 80;
    const int k = step % (2 * span);
    return QPoint(30 + step % 50, 40 + (k < span ? k : 2 * span - k));
}

void BM_DragItemOverMillionChildren(benchmark::State& state)
{
    TreePane p(FillFlat);
    p.Begin(100);
    if (!p.view->IsDragging())
        state.SkipWithError("no drag");
    TimeMoves(state, p.view->viewport(), OverRows);
    state.counters["items"] = double(p.tree.GetCount());
}

void BM_DragItemOverMillionOpenBooks(benchmark::State& state)
{
    TreePane p(FillBooks);
    p.Begin(100);
    if (!p.view->IsDragging())
        state.SkipWithError("no drag");
    TimeMoves(state, p.view->viewport(), OverRows);
    state.counters["items"] = double(p.tree.GetCount());
}

// The pane's picture saved anew, as after each auto-scroll step or opened element.
void BM_DragResaveAfterScroll(benchmark::State& state)
{
    TreePane p(FillFlat);
    p.Begin(100);
    auto* image = p.view->viewport()->findChild<CDragImage*>();
    if (!image) {
        state.SkipWithError("no drag image");
        return;
    }
    QScrollBar* bar = p.view->verticalScrollBar();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        image->SaveBackground();
        Settle();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}

// Property rows dragged from the list over the tree's million rows in the window.
void BM_DragRowsOverMillionChildren(benchmark::State& state)
{
    CScriptedPrompt prompt;
    CPromptScope scope(prompt);
    auto frame = std::make_unique<CMainFrame>();
    frame->resize(1000, 700);
    const TreeItem root = FillFlat(frame->GetDocument());
    frame->show();
    Settle();
    frame->GetTree().SelectItem(frame->GetTree().GetChildItem(root));
    frame->GetRightPane()->AddPropertyRow("id", "1");
    frame->GetRightPane()->AddPropertyRow("lang", "en");
    frame->GetRows().SetSelected(0, true);
    frame->GetRows().SetSelected(1, true);
    Settle();
    QWidget* list = frame->GetRightPane()->viewport();
    const QPoint row = frame->GetRightPane()->visualRect(frame->GetRightPane()->Model()->index(0, 0)).center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(row), QPointF(list->mapToGlobal(row)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &press);
    Move(list, row + QPoint(0, 20));
    if (!frame->GetRightPane()->IsDragging())
        state.SkipWithError("no drag");
    static QWidget* treePort;
    treePort = frame->GetLeftPane()->viewport();
    TimeMoves(state, list, [](QWidget* port, int step) {
        return port->mapFrom(port->window(), treePort->mapTo(port->window(), OverRows(treePort, step)));
    });
    frame->GetRightPane()->EndDrag();
    frame->GetDocument().SetModifiedFlag(false);
    frame.reset();
}

} // namespace

BENCHMARK(BM_DragItemOverMillionChildren)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2000);
BENCHMARK(BM_DragItemOverMillionOpenBooks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2000);
BENCHMARK(BM_DragResaveAfterScroll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_DragRowsOverMillionChildren)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2000);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
