// The question before the first save of a document whose load dropped markup the
// save format cannot keep: its text, Yes and No through Save, Save As and the
// "Save changes" question, nothing written on No, and asked once per document.

#include <QDir>
#include <QtTest>
#include <memory>

#include "frame/CommandTable.h"
#include "frame/MainFrame.h"
#include "gui/GuiTestSupport.h"
#include "services/Prompt.h"
#include "support/TreeDump.h"
#include "xml/XmlParser.h"

using namespace guitest;

namespace {

const QByteArray kCatalog = "<catalog version=\"1\">\r\n"
                            "    <book id=\"b1\">XML &amp; You</book>\r\n"
                            "</catalog>\r\n";

const std::string kQuestion = "This file has 12 comments, 1 processing instruction and a document type "
                              "declaration, which are not saved. Save anyway?";

XmlDroppedMarkup Dropped()
{
    XmlDroppedMarkup dropped;
    dropped.comments = 12;
    dropped.processingInstructions = 1;
    dropped.doctype = true;
    return dropped;
}

} // namespace

class TestDroppedMarkup : public QObject, protected FrameFixture {
    Q_OBJECT

    QStringList Files() const { return QDir(m_files.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }
    void Rename(const char* name) { RenameAsEdit(Frame().GetDocument(), Frame().GetTree().GetRootItem(), name); }

private slots:
    void initTestCase() { IsolatePrompts(); }
    void init()
    {
        m_prompt.Clear();
        WriteBytes(File("catalog.xml"), kCatalog);
        QFile::remove(File("copy.xml"));
        ShowFrame();
        // The file as a load that dropped comments, a processing instruction and the DOCTYPE leaves it.
        QVERIFY(Frame().OpenDocumentFile(Path("catalog.xml")));
        Frame().GetDocument().SetDroppedMarkup(Dropped());
        Rename("library");
        QVERIFY(Frame().GetDocument().IsModified());
    }
    void cleanup() { CloseFrame(); }

    void askedBeforeTheFirstSave_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("yes");
        for (const char* action : {"Save", "Save As", "Close", "New"}) {
            QTest::newRow(qPrintable(QString(action) + ", Yes")) << action << true;
            QTest::newRow(qPrintable(QString(action) + ", No")) << action << false;
        }
    }
    void askedBeforeTheFirstSave()
    {
        QFETCH(QString, action);
        QFETCH(bool, yes);
        const MsgAnswer answer = yes ? MsgAnswer::Yes : MsgAnswer::No;
        const bool saveAs = action == "Save As";
        const char* target = saveAs ? "copy.xml" : "catalog.xml";
        std::vector<std::string> expected{kQuestion};
        if (action == "Save") {
            m_prompt.m_answers = {answer};
            Frame().OnCommand(cmd::kFileSave);
        } else if (saveAs) {
            m_prompt.m_answers = {answer};
            m_prompt.m_paths = {Path("copy.xml")};
            Frame().OnCommand(cmd::kFileSaveAs);
        } else {
            // "Save changes to catalog.xml?" Yes goes through the same question.
            expected.insert(expected.begin(), "Save changes to catalog.xml?");
            m_prompt.m_answers = {MsgAnswer::Yes, answer};
            Frame().OnCommand(action == "New" ? cmd::kFileNew : cmd::kAppExit);
        }

        QCOMPARE(m_prompt.Texts(), expected);
        QCOMPARE(m_prompt.m_shown.back().buttons, MsgButtons::YesNo);
        QCOMPARE(m_prompt.m_shown.back().icon, MsgIcon::Warning);
        if (!yes) {
            // Nothing written, nothing left beside it; the document stays as it was.
            QCOMPARE(ReadBytes(File("catalog.xml")), kCatalog);
            QCOMPARE(Files(), QStringList{"catalog.xml"});
            QVERIFY(Frame().isVisible());
            QVERIFY(Frame().GetDocument().IsModified());
            QVERIFY(Frame().isWindowModified());
            QCOMPARE(DumpLabels(Frame().GetTree()), std::string("library(book(XML & You))"));
            QCOMPARE(Frame().GetDocument().GetPathName(), Path("catalog.xml"));
            return;
        }
        QCOMPARE(ReadBytes(File(target)), QByteArray("<library version=\"1\">\r\n"
                                                     "    <book id=\"b1\">XML &amp; You</book>\r\n"
                                                     "</library>\r\n"));
        if (action == "Close") {
            QVERIFY(!Frame().isVisible());
            return;
        }
        if (action == "New") {
            QCOMPARE(Frame().GetTree().GetCount(), size_t(0));
            return;
        }
        // Asked once: later saves of the document go ahead without a word.
        QVERIFY(!Frame().GetDocument().IsModified());
        Rename("shelf");
        m_prompt.Clear();
        Frame().OnCommand(cmd::kFileSave);
        QVERIFY(m_prompt.m_shown.empty());
        QVERIFY(ReadBytes(File(target)).startsWith("<shelf"));
    }

    // After No the question comes again at the next save: nothing has been agreed.
    void noAsksAgainNextTime()
    {
        m_prompt.m_answers = {MsgAnswer::No, MsgAnswer::Yes};
        Frame().OnCommand(cmd::kFileSave);
        Frame().OnCommand(cmd::kFileSave);
        QCOMPARE(m_prompt.Texts(), (std::vector<std::string>{kQuestion, kQuestion}));
        QVERIFY(ReadBytes(File("catalog.xml")).startsWith("<library"));
    }

    // The verb agrees with what the question lists: one thing "is", several "are"
    // (a CDATA section's markers are two). Ctrl+S, as a user saves.
    void questionAgreesWithTheList_data()
    {
        QTest::addColumn<int>("comments");
        QTest::addColumn<bool>("doctype");
        QTest::addColumn<int>("cdata");
        QTest::addColumn<QString>("list");
        QTest::newRow("a DOCTYPE") << 0 << true << 0 << "a document type declaration, which is";
        QTest::newRow("1 comment") << 1 << false << 0 << "1 comment, which is";
        QTest::newRow("2 comments") << 2 << false << 0 << "2 comments, which are";
        QTest::newRow("1 CDATA section") << 0 << false << 1 << "the markers of 1 CDATA section, which are";
        QTest::newRow("a comment and a DOCTYPE")
            << 1 << true << 0 << "1 comment and a document type declaration, which are";
    }
    void questionAgreesWithTheList()
    {
        QFETCH(int, comments);
        QFETCH(bool, doctype);
        QFETCH(int, cdata);
        QFETCH(QString, list);
        XmlDroppedMarkup dropped;
        dropped.comments = size_t(comments);
        dropped.doctype = doctype;
        dropped.cdataSections = size_t(cdata);
        Frame().GetDocument().SetDroppedMarkup(dropped);
        m_prompt.m_answers = {MsgAnswer::No};
        Frame().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Frame()));
        QTest::keyClick(&Frame(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(m_prompt.Texts(),
                 std::vector<std::string>{"This file has " + list.toStdString() + " not saved. Save anyway?"});
    }

    // "Save changes" answered No drops the changes: there is no save to ask about.
    void notAskedWhenChangesAreDropped()
    {
        m_prompt.m_answers = {MsgAnswer::No};
        Frame().OnCommand(cmd::kFileNew);
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>{"Save changes to catalog.xml?"});
        QCOMPARE(ReadBytes(File("catalog.xml")), kCatalog);
        // A new document has dropped nothing.
        AddElement(Frame().GetTree(), "fresh");
        m_prompt.Clear();
        m_prompt.m_paths = {Path("fresh.xml")};
        Frame().OnCommand(cmd::kFileSave);
        QVERIFY(m_prompt.m_shown.empty());
        QCOMPARE(ReadBytes(File("fresh.xml")), QByteArray("<fresh></fresh>\r\n\r\n"));
    }
};

QTEST_MAIN(TestDroppedMarkup)
#include "tst_droppedmarkup.moc"
