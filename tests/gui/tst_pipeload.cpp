// Opening a named pipe: the window never waits for its writer. The pipe is read on
// the worker like a large file: the window runs on, the status bar shows the bytes
// read in place of a share, Escape or the Cancel button end the load as they end
// any (an empty, untitled, unmodified document), and what a writer sends loads as
// the same file would.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "frame/LoadProgress.h"
#include "frame/MainFrame.h"
#include "gui/GuiTestSupport.h"

using namespace guitest;

class TestPipeLoad : public QObject, protected FrameFixture {
    Q_OBJECT

    QLabel* StatusText() { return Frame().statusBar()->findChild<QLabel*>(); }

private slots:
    void initTestCase()
    {
        IsolatePrompts();
        QCOMPARE(::mkfifo(Path("pipe.xml").c_str(), 0600), 0);
        WriteBytes(File("small.xml"), "<a x=\"1\"><b>t</b></a>");
    }
    void init()
    {
        m_prompt.Clear();
        ShowFrame();
    }
    void cleanup() { CloseFrame(); }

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

        QVERIFY(Frame().OpenDocumentFile(Path("pipe.xml"))); // back at once, though nobody writes
        QVERIFY(Frame().IsLoading());
        QCOMPARE(StatusText()->text(), QString("Opening pipe.xml..."));
        QCOMPARE(Frame().cursor().shape(), Qt::WaitCursor);
        // The window runs on: a timer ticks, and the bar shows the bytes read.
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start();
        QTRY_VERIFY(ticks >= 3);
        QTRY_VERIFY(progress->isVisible());
        QCOMPARE(progress->Bar()->text(), QString("0 bytes read"));
        QVERIFY(loaded.isEmpty());

        if (button) {
            QVERIFY(progress->CancelButton()->isVisible());
            QTest::mouseClick(progress->CancelButton(), Qt::LeftButton);
        } else {
            ActivateFrame();
            QTest::keyClick(&Frame(), Qt::Key_Escape);
        }
        QVERIFY(loaded.size() == 1 || loaded.wait());
        QCOMPARE(loaded.constFirst().constFirst().toBool(), false);
        // As a cancel leaves any load: nothing, no name, unchanged, and no message.
        QVERIFY(!Frame().IsLoading());
        QCOMPARE(Frame().GetTree().GetCount(), size_t(0));
        QCOMPARE(Frame().GetDocument().GetPathName(), std::string());
        QVERIFY(!Frame().GetDocument().IsModified());
        QCOMPARE(Frame().windowTitle(), QString("Untitled[*] - Veltrin"));
        QVERIFY(progress->isHidden());
        QCOMPARE(Frame().cursor().shape(), Qt::ArrowCursor);
        QVERIFY(Frame().GetSplitter()->isEnabled());
        QCOMPARE(StatusText()->text(), QString("Ready"));
        QVERIFY(m_prompt.m_shown.empty());
        // The window works on: the next file opens as usual.
        QVERIFY(Frame().OpenDocumentFile(Path("small.xml")));
        QCOMPARE(Frame().windowTitle(), QString("small.xml[*] - Veltrin"));
    }

    // A writer that comes later and sends the document in pieces: it loads.
    void whatAWriterSendsLoads()
    {
        const std::string path = Path("pipe.xml");
        QByteArray xml = "<catalog>";
        for (int i = 0; i < 2000; ++i)
            xml += "<book id=\"b" + QByteArray::number(i) + "\"><title>T</title></book>";
        xml += "</catalog>";
        QSignalSpy loaded(m_frame.get(), &CMainFrame::documentLoaded);
        QVERIFY(Frame().OpenDocumentFile(path));
        QVERIFY(Frame().IsLoading());
        std::thread writer([&] {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            for (qsizetype at = 0; fd >= 0 && at < xml.size(); at += 1000)
                if (::write(fd, xml.constData() + at, static_cast<size_t>(std::min<qsizetype>(1000, xml.size() - at))) <
                    0)
                    break;
            if (fd >= 0)
                ::close(fd);
        });
        const bool ended = loaded.wait(60'000);
        writer.join();
        QVERIFY(ended);
        QCOMPARE(loaded.constFirst().constFirst().toBool(), true);
        CTreeStore& tree = Frame().GetTree();
        QCOMPARE(tree.GetItemText(tree.GetRootItem()), std::string_view("catalog"));
        QCOMPARE(tree.GetChildCount(tree.GetRootItem()), size_t(2000));
        QCOMPARE(Frame().windowTitle(), QString("pipe.xml[*] - Veltrin"));
        QVERIFY(m_prompt.m_shown.empty());
    }
};

QTEST_MAIN(TestPipeLoad)
#include "tst_pipeload.moc"
