// The question before the first save of a document whose load dropped markup the
// save format cannot keep (the markers of CDATA sections in mixed text): its text,
// Yes and No through Save, Save As and the "Save changes" question, nothing written
// on No, and asked once per document. A file whose comments, processing
// instructions, CDATA sections and DOCTYPE are all kept saves without it.

#include <QDir>
#include <QtTest>
#include <memory>

#include "frame/CommandTable.h"
#include "frame/MainFrame.h"
#include "gui/GuiTestSupport.h"
#include "services/Prompt.h"
#include "support/TreeDump.h"

using namespace guitest;

namespace {

const QByteArray kCatalog = "<catalog version=\"1\">\r\n"
                            "    <book id=\"b1\">XML &amp; You</book>\r\n"
                            "</catalog>\r\n";

const std::string kQuestion = "This file has the markers of 2 CDATA sections, which are not saved. Save anyway?";

DroppedMarkup Dropped()
{
    DroppedMarkup dropped;
    dropped.cdataSections = 2;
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
        // The file as a load that dropped the markers of two CDATA sections leaves it.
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

    // The verb agrees with what the question lists: a CDATA section's markers are two,
    // so "are" even for one section. Ctrl+S, as a user saves.
    void questionAgreesWithTheList_data()
    {
        QTest::addColumn<int>("cdata");
        QTest::addColumn<QString>("list");
        QTest::newRow("1 CDATA section") << 1 << "the markers of 1 CDATA section, which are";
        QTest::newRow("3 CDATA sections") << 3 << "the markers of 3 CDATA sections, which are";
    }
    void questionAgreesWithTheList()
    {
        QFETCH(int, cdata);
        QFETCH(QString, list);
        DroppedMarkup dropped;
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

    // A file whose markup is all kept asks nothing before its save, and the markup is
    // in the file; one whose load dropped CDATA markers asks, naming only them.
    void keptMarkupAsksNothing_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("kept") << QByteArray(
                                     "<?xml version='1.0'?>\n<!DOCTYPE r [<!ENTITY e 'x'>]>\n<!-- head -->\n"
                                     "<?style s?><r><!-- c --><?p d?><s><![CDATA[a < b]]></s>&e;</r><!-- tail -->")
                              << QString()
                              << QByteArray("<!DOCTYPE r [<!ENTITY e 'x'>]>\r\n<!-- head -->\r\n<?style s?>\r\n"
                                            "<shelf>\r\n    <!-- c -->\r\n    <?p d?>\r\n    <s>\r\n"
                                            "        <![CDATA[a < b]]>\r\n    </s>\r\n    x\r\n</shelf>\r\n"
                                            "<!-- tail -->\r\n");
        QTest::newRow("mixed CDATA") << QByteArray("<r><!-- c --><s>a <![CDATA[<]]> b</s></r>")
                                     << QString("This file has the markers of 1 CDATA section, which are not saved. "
                                                "Save anyway?")
                                     << QByteArray("<shelf>\r\n    <!-- c -->\r\n    <s>a &lt; b</s>\r\n</shelf>\r\n");
    }
    void keptMarkupAsksNothing()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, question);
        QFETCH(QByteArray, saved);
        WriteBytes(File("markup.xml"), file);
        QVERIFY(Frame().OpenDocumentFile(Path("markup.xml")));
        CTreeStore& tree = Frame().GetTree();
        tree.SetItemText(CXMLEditorDoc::DocumentElement(tree), "shelf");
        m_prompt.Clear();
        if (!question.isEmpty())
            m_prompt.m_answers = {MsgAnswer::Yes};
        Frame().OnCommand(cmd::kFileSave);
        const std::vector<std::string> asked =
            question.isEmpty() ? std::vector<std::string>{} : std::vector<std::string>{question.toStdString()};
        QCOMPARE(m_prompt.Texts(), asked);
        QCOMPARE(ReadBytes(File("markup.xml")), saved);
    }
};

QTEST_MAIN(TestDroppedMarkup)
#include "tst_droppedmarkup.moc"
