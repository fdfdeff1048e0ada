// Opening a large file: the window's event loop keeps running while the tree is
// Opening a large file: the window's event loop keeps running while the tree is
// built, commands that need the document stay greyed until it is there, the document
// open before stays in the window until then, Escape or the status bar's Cancel
// button stop the load and leave that document as it was (its tree, selection, undo
// history and modified state), closing the window during a load ends it cleanly, and
// a parse error is shown after the load with the usual text, the document before kept
// too. New on a large document empties it in slices while the window runs on, and
// closing hides the window first. A named pipe loads the same way, whether or not
// anybody writes to it.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QtTest>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/EditorApp.h"
#include "base/SmallBlockPool.h"
#include "frame/CommandTable.h"
#include "frame/DocumentLoader.h"
#include "frame/LoadProgress.h"
#include "frame/MainFrame.h"
#include "gui/GuiTestSupport.h"
#include "model/EditStep.h"
#include "model/StringTable.h"
#include "qt/TreeStoreModel.h"
#include "services/Prompt.h"
#include "support/TreeDump.h"
#include "tree/LeftView.h"

using namespace guitest;

namespace {

constexpr int kLoadTimeoutMs = 300'000; // a sanitizer build on a busy machine is slow

// A catalogue of about bytes bytes: records with properties and texts, one line
// each; with a tail that breaks it near the end when broken.
QByteArray Catalogue(qsizetype bytes, bool broken = false)
{
    QByteArray xml;
    xml.reserve(bytes + 256);
    xml += "<catalog version=\"1\">\n";
    for (int i = 0; xml.size() < bytes; ++i) {
        const QByteArray n = QByteArray::number(i);
        xml += "  <book id=\"b" + n + "\" lang=\"en\" price=\"" + QByteArray::number(i % 97) + ".50\"><title>Title " +
               n + " &amp; more</title><note>n" + n + "</note></book>\n";
    }
    if (broken)
        xml += "  <book></title>\n";
    xml += "</catalog>\n";
    return xml;
}

// The commands of the File menu and the toolbar that need the document.
const int kNeedTheDocument[] = {cmd::kFileNew,    cmd::kFileOpen,  cmd::kFileSave,   cmd::kFileSaveAs,
                                cmd::kEditCut,    cmd::kEditCopy,  cmd::kEditPaste,  cmd::kFind,
                                cmd::kInsertItem, cmd::kExpandAll, cmd::kCollapseAll};

// Runs a function when a widget receives events of one type.
class CEventWatch : public QObject {
public:
    CEventWatch(QObject* target, QEvent::Type type, std::function<void()> onEvent)
        : m_target(target), m_type(type), m_onEvent(std::move(onEvent))
    {
        m_target->installEventFilter(this);
    }
    ~CEventWatch() override { m_target->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_target && event->type() == m_type)
            m_onEvent();
        return false;
    }

private:
    QObject* m_target;
    QEvent::Type m_type;
    std::function<void()> m_onEvent;
};

} // namespace

class TestBigLoad : public QObject, protected FrameFixture {
    Q_OBJECT

    // Waits for the load under way to end; true when it loaded.
    bool WaitForLoad()
    {
        QSignalSpy loaded(m_frame.get(), &CMainFrame::documentLoaded);
        if (Frame().IsLoading() && !loaded.wait(kLoadTimeoutMs))
            return false;
        return !loaded.isEmpty() && loaded.constFirst().constFirst().toBool();
    }

    // An empty untitled document (the one before a cancel, a close or a failure, or
    // after New): nothing, no name, unchanged.
    void VerifyEmptyUntitled()
    {
        QVERIFY(!Frame().IsLoading());
        QCOMPARE(Frame().GetTree().GetCount(), size_t(0));
        QVERIFY(!Frame().GetTree().GetRootItem());
        QCOMPARE(Frame().GetDocument().GetPathName(), std::string());
        QVERIFY(!Frame().GetDocument().IsModified());
        QCOMPARE(Frame().windowTitle(), QString("Untitled[*] - Veltrin"));
        QVERIFY(!Frame().isWindowModified());
        QVERIFY(Frame().GetLoadProgress()->isHidden());
        QCOMPARE(Frame().cursor().shape(), Qt::ArrowCursor);
        QVERIFY(Frame().GetSplitter()->isEnabled());
    }

    // Ends the load under way by hand: the status bar's Cancel button once it shows,
    // or Escape.
    void CancelByHand(bool button)
    {
        CLoadProgress* progress = Frame().GetLoadProgress();
        if (button) {
            QTRY_VERIFY(progress->isVisible());
            QVERIFY(progress->CancelButton()->isVisible());
            QCOMPARE(progress->CancelButton()->text(), QString("Cancel"));
            QTest::mouseClick(progress->CancelButton(), Qt::LeftButton);
        } else {
            Frame().activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&Frame()));
            QTest::keyClick(&Frame(), Qt::Key_Escape);
        }
    }

private slots:
    void initTestCase()
    {
        IsolatePrompts();
        WriteBytes(m_files.filePath("big.xml"), Catalogue(qsizetype(50) << 20));
        WriteBytes(m_files.filePath("medium.xml"), Catalogue(qsizetype(20) << 20));
        WriteBytes(m_files.filePath("broken.xml"), Catalogue(qsizetype(20) << 20, true));
        WriteBytes(m_files.filePath("small.xml"), "<a x=\"1\"><b>t</b></a>");
        QCOMPARE(::mkfifo(Path("pipe.xml").c_str(), 0600), 0);
    }
    void init()
    {
        m_prompt.Clear();
        ShowFrame();
    }
    void cleanup() { m_frame.reset(); }

    // A timer of 50 ms keeps firing while a 50 MB file loads: the window's thread
    // returns to its event loop between slices. (Counted with a wide margin: at least
    // one tick per 250 ms of load, so that a busy machine does not fail it.) The bar
    // shows only after half a second, with the share read growing meanwhile, and the
    // tree arrives whole.
    void eventLoopRunsDuringTheLoad()
    {
        QTimer ticker;
        ticker.setInterval(50);
        int ticks = 0;
        qint64 longestGap = 0;
        QElapsedTimer sinceTick;
        QElapsedTimer sinceOpen;
        qint64 barShownAt = -1;
        bool waitCursor = true;
        bool emptyView = true;
        bool shareSteady = true;
        int lastShare = 0;
        int sharesBetween = 0;
        connect(&ticker, &QTimer::timeout, this, [&] {
            ++ticks;
            longestGap = std::max(longestGap, sinceTick.restart());
        });
        // What the window shows is looked at on every turn of its loop (a load in parts
        // may take a couple of the ticker's ticks only).
        QTimer looker;
        looker.setInterval(1);
        connect(&looker, &QTimer::timeout, this, [&] {
            if (Frame().IsLoading()) {
                waitCursor = waitCursor && Frame().cursor().shape() == Qt::WaitCursor &&
                             Frame().statusBar()->findChild<QLabel*>()->text() == QString("Opening big.xml...");
                // The view sees nothing of the half-built tree.
                emptyView = emptyView && Frame().GetLeftPane()->model()->rowCount() == 0;
                if (barShownAt < 0 && Frame().GetLoadProgress()->isVisible())
                    barShownAt = sinceOpen.elapsed();
                // The share read, never a busy bar, never going back.
                const QProgressBar* bar = Frame().GetLoadProgress()->Bar();
                shareSteady = shareSteady && bar->maximum() == 1000 && bar->value() >= lastShare;
                lastShare = std::max(lastShare, bar->value());
                sharesBetween += bar->value() > 0 && bar->value() < 1000;
            }
        });
        sinceOpen.start();
        QVERIFY(Frame().OpenDocumentFile(Path("big.xml")));
        QVERIFY(Frame().IsLoading());
        sinceTick.start();
        ticker.start();
        looker.start();
        QVERIFY(WaitForLoad());
        const qint64 loadMs = sinceOpen.elapsed();
        ticker.stop();
        looker.stop();
        qInfo("50 MB loaded in %lld ms; %d ticks of 50 ms, longest gap %lld ms", loadMs, ticks, longestGap);
        // At least one turn of the loop while it loads (a load in parts may end within
        // two ticks), and one per 250 ms.
        QVERIFY2(ticks >= std::max<qint64>(1, loadMs / 250), qPrintable(QString::number(ticks)));
        QVERIFY(waitCursor);
        QVERIFY(emptyView);
        QVERIFY(shareSteady);
        QVERIFY(sharesBetween >= 1);
        if (barShownAt >= 0)
            QVERIFY2(barShownAt >= CLoadProgress::kShowAfterMs, qPrintable(QString::number(barShownAt)));
        if (loadMs > 2 * CLoadProgress::kShowAfterMs)
            QVERIFY(barShownAt >= 0);

        CTreeStore& tree = Frame().GetTree();
        QCOMPARE(tree.GetItemText(tree.GetRootItem()), std::string_view("catalog"));
        QVERIFY(tree.GetChildCount(tree.GetRootItem()) > 100'000);
        QCOMPARE(Frame().GetLeftPane()->model()->rowCount(), 1);
        QCOMPARE(Frame().windowTitle(), QString("big.xml[*] - Veltrin"));
        QVERIFY(!Frame().GetDocument().IsModified());
        QCOMPARE(Frame().cursor().shape(), Qt::ArrowCursor);
        QVERIFY(Frame().GetLoadProgress()->isHidden());
        QCOMPARE(Frame().statusBar()->findChild<QLabel*>()->text(), QString("Ready"));
        QVERIFY(m_prompt.m_shown.empty());
    }

    // A large file opened over another: until it is whole, the window shows the old
    // document as it was (its tree, its selected element and properties, its name),
    // nothing of the growing new one; then the new one, and the old tree is freed.
    void openOverAnotherKeepsItUntilTheNewOneIsThere()
    {
        const size_t pooledBefore = pool::PooledBytes();
        QVERIFY(Frame().OpenDocumentFile(Path("medium.xml")));
        QVERIFY(WaitForLoad());
        CTreeStore& tree = Frame().GetTree();
        const int oldChildren = tree.GetChildCount(tree.GetRootItem());
        tree.Expand(tree.GetRootItem(), TreeExpand::Expand);
        const TreeItem selected = tree.GetChildItem(tree.GetRootItem());
        tree.SelectItem(selected);
        QTRY_VERIFY(Frame().GetRows().GetItemCount() > 0);
        const int rows = Frame().GetRows().GetItemCount();
        QVERIFY(Frame().OpenDocumentFile(Path("big.xml")));
        QVERIFY(Frame().IsLoading());
        const QAbstractItemModel* model = Frame().GetLeftPane()->model();
        const QModelIndex root = model->index(0, 0);
        int checks = 0;
        bool unchanged = true;
        while (Frame().IsLoading()) {
            unchanged = unchanged && model->rowCount() == 1 && model->rowCount(root) == oldChildren &&
                        tree.GetSelectedItem() == selected && Frame().GetRows().GetItemCount() == rows &&
                        Frame().GetLeftPane()->currentIndex() == model->index(0, 0, root) &&
                        Frame().windowTitle() == QString("medium.xml[*] - Veltrin");
            ++checks;
            QTest::qWait(20);
        }
        QVERIFY(checks > 1);
        QVERIFY(unchanged);
        QCOMPARE(model->rowCount(), 1);
        QVERIFY(model->rowCount(model->index(0, 0)) > oldChildren);
        QCOMPARE(Frame().windowTitle(), QString("big.xml[*] - Veltrin"));
        QVERIFY(!Frame().GetDocument().IsModified());
        QVERIFY(!Frame().GetUndoHistory().CanUndo());
        // The rows are the new document's: its root's (version="1") once the view,
        // given the focus back, makes it current; none before.
        QVERIFY(!tree.GetSelectedItem() || tree.GetSelectedItem() == tree.GetRootItem());
        QCOMPARE(Frame().GetRows().GetItemCount(), tree.GetSelectedItem() ? 1 : 0);
        // The old tree goes in slices after the swap; a file opened at once, before
        // they are done, frees the rest in its own first slices. Then New: the
        // records' memory all comes back.
        QVERIFY(Frame().OpenDocumentFile(Path("small.xml")));
        QTRY_VERIFY_WITH_TIMEOUT(!Frame().IsLoading(), kLoadTimeoutMs);
        QCOMPARE(DumpLabels(tree), std::string("a(b(t))"));
        Frame().OnCommand(cmd::kFileNew);
        QTRY_VERIFY_WITH_TIMEOUT(!Frame().IsLoading(), kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(pool::PooledBytes(), pooledBefore, kLoadTimeoutMs);
    }

    // Cancelling the open of a file (Escape, the Cancel button), or a file that fails
    // to load, leaves the document open before as it was: its tree, its selection and
    // properties, its undo history, and its modified state after the "Save changes"
    // question (No: still modified; Yes: saved). A second file opened during the load
    // replaces that load, not the document; closing the window asks nothing more.
    void cancelKeepsTheDocumentOpenBefore_data()
    {
        QTest::addColumn<QString>("answer"); // to "Save changes to edited.xml?"
        QTest::addColumn<QString>("then");
        QTest::newRow("No, Escape") << "No"
                                    << "escape";
        QTest::newRow("Yes, the Cancel button") << "Yes"
                                                << "button";
        QTest::newRow("No, a second file opened, Escape") << "No"
                                                          << "reopen";
        QTest::newRow("No, a parse error") << "No"
                                           << "broken";
        QTest::newRow("Yes, a parse error") << "Yes"
                                            << "broken";
        QTest::newRow("No, the window closed") << "No"
                                               << "close";
    }
    void cancelKeepsTheDocumentOpenBefore()
    {
        QFETCH(QString, answer);
        QFETCH(QString, then);
        const QByteArray onDisk = "<a x=\"1\"><b y=\"2\">t</b><c/></a>";
        WriteBytes(m_files.filePath("edited.xml"), onDisk);
        QVERIFY(Frame().OpenDocumentFile(Path("edited.xml")));
        CTreeStore& tree = Frame().GetTree();
        const TreeItem a = tree.GetRootItem();
        const TreeItem b = tree.GetChildItem(a);
        tree.Expand(a, TreeExpand::Expand);
        {
            CEditStep step(Frame().GetDocument(), str::kStepDeleteItem);
            Frame().GetDocument().DeleteItem(tree.GetNextSiblingItem(b));
        }
        tree.SelectItem(b);
        QTRY_COMPARE(Frame().GetRows().GetItemCount(), 1);
        QVERIFY(Frame().GetDocument().IsModified());
        const size_t pooled = pool::PooledBytes();
        const bool saved = answer == "Yes";
        std::string error;
        if (then == "broken") {
            CScriptedPrompt quiet;
            CPromptScope scope(quiet);
            CTreeStore other;
            CXMLEditorDoc doc(other);
            QVERIFY(!doc.LoadXMLFile(Path("broken.xml")));
            error = quiet.m_shown.at(0).text;
        }

        CLoadProgress* progress = Frame().GetLoadProgress();
        progress->SetShowDelay(0);
        m_prompt.m_paths = {Path(then == "broken" ? "broken.xml" : "big.xml")};
        m_prompt.m_answers = {saved ? MsgAnswer::Yes : MsgAnswer::No};
        Frame().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Frame()));
        QTest::keyClick(&Frame(), Qt::Key_O, Qt::ControlModifier);
        QVERIFY(Frame().IsLoading());
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>{"Save changes to edited.xml?"});
        QCOMPARE(ReadBytes(m_files.filePath("edited.xml")).startsWith("<a x=\"1\">\r\n"), saved);
        // Meanwhile the window shows the document as it was.
        QCOMPARE(DumpLabels(tree), std::string("a(b(t))"));
        QCOMPARE(Frame().windowTitle(), QString("edited.xml[*] - Veltrin"));
        if (then == "close") {
            QVERIFY(Frame().close());
            QVERIFY(!Frame().IsLoading());
            QCOMPARE(m_prompt.m_shown.size(), size_t(1));
            return;
        }
        if (then == "broken") {
            QVERIFY(!WaitForLoad());
            QCOMPARE(m_prompt.Texts(), (std::vector<std::string>{"Save changes to edited.xml?", error}));
        } else {
            if (then == "reopen") {
                QVERIFY(Frame().OpenDocumentFile(Path("medium.xml")));
                QVERIFY(Frame().IsLoading());
                QCOMPARE(DumpLabels(tree), std::string("a(b(t))"));
            }
            QTRY_VERIFY(progress->Bar()->value() > 0); // part of it is in
            if (then == "button") {
                QTRY_VERIFY(progress->CancelButton()->isVisible());
                QTest::mouseClick(progress->CancelButton(), Qt::LeftButton);
            } else {
                QTest::keyClick(&Frame(), Qt::Key_Escape);
            }
            QVERIFY(!WaitForLoad());
            QCOMPARE(m_prompt.m_shown.size(), size_t(1));
        }

        QVERIFY(!Frame().IsLoading());
        QCOMPARE(DumpLabels(tree), std::string("a(b(t))"));
        QCOMPARE(tree.GetSelectedItem(), b);
        QCOMPARE(Frame().GetLeftPane()->currentIndex(), Frame().GetLeftPane()->Model()->indexFor(b));
        QCOMPARE(Frame().GetRows().GetItemCount(), 1);
        QCOMPARE(Frame().GetRows().GetItemText(0, 0), std::string("y"));
        QCOMPARE(Frame().GetDocument().GetPathName(), Path("edited.xml"));
        QCOMPARE(Frame().GetDocument().IsModified(), !saved);
        QCOMPARE(Frame().windowTitle(), QString("edited.xml[*] - Veltrin"));
        QCOMPARE(Frame().isWindowModified(), !saved);
        QCOMPARE(ReadBytes(m_files.filePath("edited.xml")) == onDisk, !saved);
        QVERIFY(Frame().GetLoadProgress()->isHidden());
        QCOMPARE(Frame().cursor().shape(), Qt::ArrowCursor);
        QVERIFY(Frame().GetSplitter()->isEnabled());
        QCOMPARE(pool::PooledBytes(), pooled); // what was loaded is freed
        // The history is whole: Ctrl+Z brings the deleted item back.
        QVERIFY(Frame().GetUndoHistory().CanUndo());
        QTest::keyClick(&Frame(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(DumpLabels(tree), std::string("a(b(t),c)"));
        QCOMPARE(Frame().GetDocument().IsModified(), saved);
    }

    // What the file watch reports about the open document's file while another file
    // loads waits for the load's end: after a cancel the document is still there, and
    // the question or the message comes then; after a load that replaced it, nothing.
    void watchReportDuringALoadWaitsForItsEnd_data()
    {
        QTest::addColumn<bool>("removed");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("shown");
        QTest::newRow("changed, cancelled")
            << false << true
            << "edited.xml has been changed by another program.\n\nReload it? Your unsaved changes would be lost.";
        QTest::newRow("removed, cancelled")
            << true << true
            << "edited.xml has been deleted or renamed by another program.\n\nThe document is still open here: "
               "save it to keep it.";
        QTest::newRow("changed, loaded") << false << false << "";
    }
    void watchReportDuringALoadWaitsForItsEnd()
    {
        QFETCH(bool, removed);
        QFETCH(bool, cancel);
        QFETCH(QString, shown);
        WriteBytes(m_files.filePath("edited.xml"), "<a><b/></a>");
        QVERIFY(Frame().OpenDocumentFile(Path("edited.xml")));
        RenameAsEdit(Frame().GetDocument(), Frame().GetTree().GetRootItem(), "z");
        QVERIFY(Frame().GetDocument().IsModified());
        QVERIFY(Frame().OpenDocumentFile(Path("big.xml")));
        QVERIFY(Frame().IsLoading());
        // As the watch reports once the file has been quiet for a moment.
        if (removed)
            emit Frame().GetFileWatch()->removed();
        else
            emit Frame().GetFileWatch()->changed();
        QVERIFY(m_prompt.m_shown.empty());
        m_prompt.m_answers = {MsgAnswer::No};
        if (cancel) {
            QTRY_VERIFY(Frame().GetLoadProgress()->Bar()->value() > 0);
            Frame().CancelLoad();
        }
        QCOMPARE(WaitForLoad(), !cancel);
        if (shown.isEmpty()) {
            QCoreApplication::processEvents(); // a report made later would be queued
            QVERIFY(m_prompt.m_shown.empty());
            return;
        }
        QTRY_COMPARE(m_prompt.Texts(), std::vector<std::string>{shown.toStdString()});
        QCOMPARE(DumpLabels(Frame().GetTree()), std::string("z(b)"));
    }

    // Greyed while loading, also for their keys and the recent files; back by the
    // usual rules once the tree is there.
    void commandsGreyedUntilTheTreeIsThere()
    {
        QVERIFY(Frame().OpenDocumentFile(Path("small.xml"))); // a recent file to try
        const QByteArray onDisk = ReadBytes(m_files.filePath("big.xml"));
        QVERIFY(Frame().OpenDocumentFile(Path("big.xml")));
        QVERIFY(Frame().IsLoading());
        Frame().UpdateActions();
        for (const int id : kNeedTheDocument)
            QVERIFY2(!Frame().GetAction(id)->isEnabled(), qPrintable(QString::number(id)));
        QVERIFY(Frame().GetAction(cmd::kAppExit)->isEnabled());
        QVERIFY(!Frame().GetSplitter()->isEnabled());
        int recent = 0;
        for (const QAction* action : Frame().GetMenus().front()->actions()) {
            if (action->data().toInt() >= cmd::kFileMruFirst && action->data().toInt() < cmd::kFileMruFirst + 16) {
                ++recent;
                QVERIFY(!action->isEnabled());
            }
        }
        QVERIFY(recent >= 1);
        // Ctrl+S and Ctrl+N do nothing: no question, no dialog.
        Frame().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Frame()));
        QTest::keyClick(&Frame(), Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(&Frame(), Qt::Key_N, Qt::ControlModifier);
        QVERIFY(m_prompt.m_fileFilters.empty());
        QVERIFY(Frame().IsLoading());
        QVERIFY(ReadBytes(m_files.filePath("big.xml")) == onDisk); // no half tree saved over it

        QVERIFY(WaitForLoad());
        // Nothing is selected yet: Insert item waits for a selection (the tree has its root).
        for (const int id :
             {cmd::kFileNew, cmd::kFileOpen, cmd::kFileSave, cmd::kFileSaveAs, cmd::kExpandAll, cmd::kCollapseAll})
            QVERIFY2(Frame().GetAction(id)->isEnabled(), qPrintable(QString::number(id)));
        QVERIFY(Frame().GetSplitter()->isEnabled());
        QVERIFY(m_prompt.m_shown.empty());
    }

    // Escape, or the Cancel button once it shows: the load stops, the document is
    // empty, untitled and unmodified, and the store's memory is given back.
    void cancelLeavesAnEmptyDocument_data()
    {
        QTest::addColumn<bool>("button");
        QTest::newRow("Escape") << false;
        QTest::newRow("Cancel button") << true;
    }
    void cancelLeavesAnEmptyDocument()
    {
        QFETCH(bool, button);
        const size_t emptyBytes = Frame().GetTree().MemoryUsage();
        const size_t pooledBefore = pool::PooledBytes(); // the records' memory
        CLoadProgress* progress = Frame().GetLoadProgress();
        progress->SetShowDelay(0);
        QSignalSpy loaded(m_frame.get(), &CMainFrame::documentLoaded);
        QVERIFY(Frame().OpenDocumentFile(Path("big.xml")));
        QVERIFY(Frame().IsLoading());
        QTRY_VERIFY(progress->Bar()->value() > 0); // part of it is in
        CancelByHand(button);
        QVERIFY(loaded.size() == 1 || loaded.wait(kLoadTimeoutMs));
        QCOMPARE(loaded.constFirst().constFirst().toBool(), false);
        VerifyEmptyUntitled();
        QVERIFY(Frame().GetTree().MemoryUsage() <= emptyBytes + 4096);
        QCOMPARE(pool::PooledBytes(), pooledBefore);
        QVERIFY(m_prompt.m_shown.empty());
        // The window works on: the next file opens as usual.
        QVERIFY(Frame().OpenDocumentFile(Path("small.xml")));
        QVERIFY(!Frame().IsLoading());
        QCOMPARE(Frame().windowTitle(), QString("small.xml[*] - Veltrin"));
    }

    // Closing the window while a load runs stops it first (worker joined), asks
    // nothing and leaves nothing; destroying the window mid-load is just as clean.
    void closeDuringTheLoadEndsCleanly()
    {
        QVERIFY(Frame().OpenDocumentFile(Path("medium.xml")));
        QVERIFY(Frame().IsLoading());
        QTest::qWait(30);
        QVERIFY(Frame().close());
        QVERIFY(!Frame().IsLoading());
        QCOMPARE(Frame().GetTree().GetCount(), size_t(0));
        QVERIFY(m_prompt.m_shown.empty());
        m_frame.reset();

        m_frame = std::make_unique<CMainFrame>();
        m_frame->show();
        QVERIFY(Frame().OpenDocumentFile(Path("medium.xml")));
        QVERIFY(Frame().IsLoading());
        QTest::qWait(30);
        m_frame.reset(); // the loader stops before the tree and the panes go
        m_frame = std::make_unique<CMainFrame>();
    }

    // New after a large load, with an edit to undo and the question answered No:
    // at once the title says Untitled and the panes show nothing; the tree goes in
    // slices while the event loop runs, the commands greyed and the wait cursor on;
    // then an empty, untitled, unmodified document with no history, and the records'
    // memory given back. The window may be closed, or a file opened, meanwhile.
    void newFreesALargeTreeInSlices_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("waited for") << "";
        QTest::newRow("window closed") << "close";
        QTest::newRow("file opened") << "open";
    }
    void newFreesALargeTreeInSlices()
    {
        QFETCH(QString, meanwhile);
        // Short slices: a fast machine frees the whole tree within one of 25 ms.
        CDocumentLoader::SetSliceMs(1);
        const auto restore = qScopeGuard([] { CDocumentLoader::SetSliceMs(CDocumentLoader::kSliceMs); });
        const size_t emptyBytes = Frame().GetTree().MemoryUsage();
        const size_t pooledBefore = pool::PooledBytes();
        QVERIFY(Frame().OpenDocumentFile(Path("big.xml")));
        QVERIFY(WaitForLoad());
        CTreeStore& tree = Frame().GetTree();
        {
            CEditStep step(Frame().GetDocument(), str::kStepDeleteItem);
            Frame().GetDocument().DeleteItem(tree.GetChildItem(tree.GetRootItem()));
        }
        QVERIFY(Frame().GetUndoHistory().CanUndo());
        QVERIFY(Frame().GetDocument().IsModified());
        m_prompt.m_answers = {MsgAnswer::No};
        QSignalSpy cleared(m_frame.get(), &CMainFrame::documentCleared);
        // Started first, so it runs before the next slice: the event loop's turns.
        int ticks = 0;
        bool emptyMeanwhile = true;
        QTimer ticker;
        ticker.setInterval(0);
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (!Frame().IsLoading())
                return;
            ++ticks;
            emptyMeanwhile = emptyMeanwhile && Frame().GetLeftPane()->model()->rowCount() == 0;
        });
        ticker.start();
        Frame().OnCommand(cmd::kFileNew);
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>{"Save changes to big.xml?"});
        QVERIFY(Frame().IsLoading());
        QVERIFY(cleared.isEmpty());
        QCOMPARE(Frame().windowTitle(), QString("Untitled[*] - Veltrin"));
        QCOMPARE(Frame().GetLeftPane()->model()->rowCount(), 0);
        QVERIFY(!Frame().GetUndoHistory().CanUndo());
        Frame().UpdateActions();
        for (const int id : kNeedTheDocument)
            QVERIFY2(!Frame().GetAction(id)->isEnabled(), qPrintable(QString::number(id)));
        QCOMPARE(Frame().cursor().shape(), Qt::WaitCursor);
        QVERIFY(!Frame().GetSplitter()->isEnabled());
        if (meanwhile == "close") {
            QVERIFY(Frame().close());
            QVERIFY(!Frame().IsLoading());
            QCOMPARE(tree.GetCount(), size_t(0));
            QCOMPARE(pool::PooledBytes(), pooledBefore);
            QCOMPARE(m_prompt.m_shown.size(), size_t(1));
            return;
        }
        if (meanwhile == "open") {
            QVERIFY(Frame().OpenDocumentFile(Path("small.xml")));
            QCOMPARE(cleared.size(), 1); // the rest of the tree went first
            QCOMPARE(Frame().windowTitle(), QString("small.xml[*] - Veltrin"));
            QCOMPARE(tree.GetCount(), size_t(3));
            QVERIFY(!Frame().GetUndoHistory().CanUndo());
            return;
        }
        QVERIFY(cleared.wait(kLoadTimeoutMs));
        ticker.stop();
        QVERIFY(ticks >= 1);
        QVERIFY(emptyMeanwhile);
        VerifyEmptyUntitled();
        QVERIFY(!Frame().GetUndoHistory().CanUndo());
        QVERIFY(!Frame().GetUndoHistory().CanRedo());
        QVERIFY(tree.MemoryUsage() <= emptyBytes + 4096);
        QCOMPARE(pool::PooledBytes(), pooledBefore);
        QCOMPARE(m_prompt.m_shown.size(), size_t(1));
        Frame().UpdateActions();
        QVERIFY(Frame().GetAction(cmd::kFileNew)->isEnabled());
        QVERIFY(Frame().GetAction(cmd::kFileOpen)->isEnabled());
    }

    // New while a large file loads is dropped like every command that needs the
    // document: no question, and the load goes on to the end.
    void newDuringALoadWaits()
    {
        QVERIFY(Frame().OpenDocumentFile(Path("medium.xml")));
        QVERIFY(Frame().IsLoading());
        QSignalSpy cleared(m_frame.get(), &CMainFrame::documentCleared);
        Frame().OnCommand(cmd::kFileNew);
        QVERIFY(Frame().IsLoading());
        QVERIFY(WaitForLoad());
        QVERIFY(cleared.isEmpty());
        QCOMPARE(Frame().windowTitle(), QString("medium.xml[*] - Veltrin"));
        QVERIFY(m_prompt.m_shown.empty());
        Frame().OnCommand(cmd::kFileNew); // and after it, an unmodified document goes without a question
        QTRY_VERIFY_WITH_TIMEOUT(!Frame().IsLoading(), kLoadTimeoutMs);
        QCOMPARE(cleared.size(), 1);
        VerifyEmptyUntitled();
        QVERIFY(m_prompt.m_shown.empty());
    }

    // Closing the window with a large document: the window leaves the screen while
    // the tree is still whole, so it is not seen frozen while the tree is freed. When
    // the program ends with the window, nothing is freed: the document outlives the
    // frame, kept reachable (a sanitizer build's leak check stays quiet).
    void closeHidesTheWindowFirst_data()
    {
        QTest::addColumn<bool>("atExit");
        QTest::newRow("freed") << false;
        QTest::newRow("left at the program's end") << true;
    }
    void closeHidesTheWindowFirst()
    {
        QFETCH(bool, atExit);
        Frame().SetLeaveDocumentAtExit(atExit);
        QVERIFY(Frame().OpenDocumentFile(Path("medium.xml")));
        QVERIFY(WaitForLoad());
        const size_t items = Frame().GetTree().GetCount();
        QVERIFY(items > 1000);
        const size_t pooled = pool::PooledBytes();
        size_t itemsWhenHidden = 0;
        {
            CEventWatch watch(&Frame(), QEvent::Hide, [&] { itemsWhenHidden = Frame().GetTree().GetCount(); });
            QVERIFY(Frame().close());
        }
        QCOMPARE(itemsWhenHidden, items);
        QVERIFY(Frame().isHidden());
        QCOMPARE(Frame().GetTree().GetCount(), atExit ? items : size_t(0));
        QCOMPARE(Frame().GetDocument().GetPathName(), std::string());
        QVERIFY(!Frame().GetDocument().IsModified());
        m_frame.reset();
        if (atExit)
            QCOMPARE(pool::PooledBytes(), pooled); // the records are still there
        QVERIFY(m_prompt.m_shown.empty());
    }

    // A parse error near the end of a large file: one message with the usual text,
    // shown after the load has ended, and an empty untitled document.
    void parseErrorAfterTheLoad()
    {
        std::string expected;
        {
            CScriptedPrompt quiet;
            CPromptScope scope(quiet);
            CTreeStore tree;
            CXMLEditorDoc doc(tree);
            QVERIFY(!doc.LoadXMLFile(Path("broken.xml")));
            QCOMPARE(quiet.m_shown.size(), size_t(1));
            expected = quiet.m_shown[0].text;
        }
        QVERIFY(expected.rfind("Error on line ", 0) == 0);
        QVERIFY(Frame().OpenDocumentFile(Path("broken.xml")));
        QVERIFY(Frame().IsLoading());
        QVERIFY(m_prompt.m_shown.empty());
        QVERIFY(!WaitForLoad());
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>{expected});
        QCOMPARE(m_prompt.m_shown[0].icon, MsgIcon::Error);
        VerifyEmptyUntitled();
    }

    // Saving a large file shows its share in the status bar the same way, with the
    // wait cursor and no Cancel; the window paints meanwhile, the commands wait.
    void saveShowsProgress()
    {
        QVERIFY(Frame().OpenDocumentFile(Path("medium.xml")));
        QVERIFY(WaitForLoad());
        Frame().GetLoadProgress()->SetShowDelay(0);
        QTimer watcher;
        watcher.setInterval(0);
        int ticks = 0;
        int maxShare = -1;
        bool duringSave = true;
        connect(&watcher, &QTimer::timeout, this, [&] {
            ++ticks;
            const QProgressBar* bar = Frame().GetLoadProgress()->Bar();
            if (bar->isVisible())
                maxShare = std::max(maxShare, bar->value());
            duringSave = duringSave && Frame().cursor().shape() == Qt::WaitCursor &&
                         Frame().statusBar()->findChild<QLabel*>()->text() == QString("Saving copy.xml...") &&
                         !Frame().GetAction(cmd::kFileSave)->isEnabled() &&
                         Frame().GetLoadProgress()->CancelButton()->isHidden();
        });
        watcher.start();
        const std::string copy = Path("copy.xml");
        QVERIFY(Frame().DoSave(copy));
        watcher.stop();
        QVERIFY(ticks > 0); // the event loop ran during the save
        QVERIFY(duringSave);
        QVERIFY(maxShare > 0);
        QVERIFY(Frame().GetLoadProgress()->isHidden());
        QCOMPARE(Frame().cursor().shape(), Qt::ArrowCursor);
        QVERIFY(Frame().GetAction(cmd::kFileSave)->isEnabled());
        QCOMPARE(Frame().GetDocument().GetPathName(),
                 QFileInfo(QString::fromStdString(copy)).absoluteFilePath().toStdString());
        QVERIFY(QFileInfo(QString::fromStdString(copy)).size() > (qint64(10) << 20));
        QVERIFY(m_prompt.m_shown.empty());
    }

    // Every way of opening a file loads it in slices: File Open, a recent file, a
    // dropped file and the command line. During the load a second drop is refused.
    void everyWayInLoadsInSlices_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("File Open") << "open";
        QTest::newRow("recent file") << "recent";
        QTest::newRow("dropped file") << "drop";
        QTest::newRow("command line") << "command line";
    }
    void everyWayInLoadsInSlices()
    {
        QFETCH(QString, way);
        const QString path = QString::fromStdString(Path("medium.xml"));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        if (way == "open") {
            m_prompt.m_paths = {path.toStdString()};
            Frame().OnCommand(cmd::kFileOpen);
        } else if (way == "recent") {
            Frame().GetRecentFiles().Add(QFileInfo(path).absoluteFilePath().toStdString());
            Frame().OnOpenRecentFile(0);
        } else if (way == "drop") {
            QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&Frame(), &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&Frame(), &drop);
            QVERIFY(drop.isAccepted());
        } else {
            CEditorApp::OpenStartupFile(Frame(), path.toStdString());
        }
        QTRY_VERIFY(Frame().IsLoading());
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Frame(), &enter);
        QVERIFY(!enter.isAccepted());
        QVERIFY(WaitForLoad());
        QCOMPARE(Frame().windowTitle(), QString("medium.xml[*] - Veltrin"));
        QCOMPARE(Frame().GetTree().GetItemText(Frame().GetTree().GetRootItem()), std::string_view("catalog"));
        QVERIFY(m_prompt.m_shown.empty());
    }

    // A named pipe that nobody writes: opening it returns at once and the window runs
    // on, the bar telling the bytes read (the share cannot be told); Escape or Cancel
    // end the load as they end any, leaving the file that was open before.
    void aPipeNobodyWritesCanBeCancelled_data()
    {
        QTest::addColumn<bool>("button");
        QTest::newRow("Escape") << false;
        QTest::newRow("Cancel button") << true;
    }
    void aPipeNobodyWritesCanBeCancelled()
    {
        QFETCH(bool, button);
        QVERIFY(Frame().OpenDocumentFile(Path("small.xml"))); // the document open before
        QCOMPARE(Frame().windowTitle(), QString("small.xml[*] - Veltrin"));
        CLoadProgress* progress = Frame().GetLoadProgress();
        progress->SetShowDelay(0);
        QSignalSpy loaded(m_frame.get(), &CMainFrame::documentLoaded);
        QVERIFY(Frame().OpenDocumentFile(Path("pipe.xml")));
        QVERIFY(Frame().IsLoading());
        QCOMPARE(Frame().statusBar()->findChild<QLabel*>()->text(), QString("Opening pipe.xml..."));
        QCOMPARE(Frame().cursor().shape(), Qt::WaitCursor);
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start();
        QTRY_VERIFY(ticks >= 3);
        QTRY_VERIFY(progress->isVisible());
        QCOMPARE(progress->Bar()->text(), QString("0 bytes read"));
        QVERIFY(loaded.isEmpty());
        CancelByHand(button);
        QVERIFY(loaded.size() == 1 || loaded.wait(kLoadTimeoutMs));
        QCOMPARE(loaded.constFirst().constFirst().toBool(), false);
        // As any cancelled open: the document open before stays.
        QCOMPARE(Frame().windowTitle(), QString("small.xml[*] - Veltrin"));
        QCOMPARE(Frame().GetTree().GetCount(), size_t(3));
        QVERIFY(!Frame().GetDocument().IsModified());
        QCOMPARE(Frame().statusBar()->findChild<QLabel*>()->text(), QString("Ready"));
        QVERIFY(m_prompt.m_shown.empty());
        QVERIFY(Frame().OpenDocumentFile(Path("medium.xml"))); // and the window works on
        QVERIFY(WaitForLoad());
        QCOMPARE(Frame().windowTitle(), QString("medium.xml[*] - Veltrin"));
    }

    // A writer that comes after the pipe was opened and sends the document in pieces:
    // it loads.
    void whatAWriterSendsThroughAPipeLoads()
    {
        const std::string path = Path("pipe.xml");
        QByteArray xml = "<catalog>";
        for (int i = 0; i < 2000; ++i)
            xml += "<book id=\"b" + QByteArray::number(i) + "\"><title>T</title></book>";
        xml += "</catalog>";
        QVERIFY(Frame().OpenDocumentFile(path));
        QVERIFY(Frame().IsLoading());
        std::signal(SIGPIPE, SIG_IGN); // a reader that stops early fails the write, not the test
        std::thread writer([&] {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC); // waits for the reader
            for (qsizetype at = 0; fd >= 0 && at < xml.size(); at += 1000)
                if (::write(fd, xml.constData() + at, static_cast<size_t>(std::min<qsizetype>(1000, xml.size() - at))) <
                    0)
                    break;
            if (fd >= 0)
                ::close(fd);
        });
        const bool loaded = WaitForLoad();
        writer.join();
        QVERIFY(loaded);
        CTreeStore& tree = Frame().GetTree();
        QCOMPARE(tree.GetItemText(tree.GetRootItem()), std::string_view("catalog"));
        QCOMPARE(tree.GetChildCount(tree.GetRootItem()), size_t(2000));
        QCOMPARE(Frame().windowTitle(), QString("pipe.xml[*] - Veltrin"));
        QVERIFY(m_prompt.m_shown.empty());
    }

    // A file that opens at once shows no bar and no wait cursor.
    void smallFileShowsNothing()
    {
        QSignalSpy loaded(m_frame.get(), &CMainFrame::documentLoaded);
        QVERIFY(Frame().OpenDocumentFile(Path("small.xml")));
        QVERIFY(!Frame().IsLoading());
        QCOMPARE(loaded.size(), 1);
        QVERIFY(Frame().GetLoadProgress()->isHidden());
        QCOMPARE(Frame().cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(Frame().GetTree().GetCount(), size_t(3));
    }
};

QTEST_MAIN(TestBigLoad)
#include "tst_bigload.moc"
