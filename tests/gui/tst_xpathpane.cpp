// Find by XPath in the window: the pane shown and hidden by its commands, the hits and
// their count, a value, errors with their position, following a row (an element, a
// text, an attribute with its property row), F3 and Shift+F3, a slow evaluation that
// holds edits back and is stopped, the stale mark, the history across a restart, the
// prefix table, Copy XPath and the status bar's path, a 100,000-level chain, and the
// result model under Qt's model tester.

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

#include "frame/CommandTable.h"
#include "frame/MainFrame.h"
#include "frame/WindowLayout.h"
#include "gui/GuiTestSupport.h"
#include "model/StringTable.h"
#include "props/InPlaceEdit.h"
#include "props/XMLEditorView.h"
#include "qt/ListRowsModel.h"
#include "qt/TreeStoreModel.h"
#include "results/ResultList.h"
#include "results/ResultListModel.h"
#include "results/XPathPane.h"
#include "services/Clipboard.h"
#include "tree/LeftView.h"
#include "widgets/ElidedLabel.h"

using namespace guitest;

namespace {

const QByteArray kCatalog = "<catalog version=\"1\" xmlns:dc=\"urn:dc\">\n"
                            "  <book id=\"b1\" lang=\"en\">\n"
                            "    <title>XML &amp; You</title>\n"
                            "    <price cur=\"EUR\">24.90</price>\n"
                            "  </book>\n"
                            "  <book id=\"b2\">\n"
                            "    <title>Le caf\xc3\xa9</title>\n"
                            "    some text\n"
                            "    <dc:note>n</dc:note>\n"
                            "  </book>\n"
                            "  <magazine id=\"m1\">\n"
                            "    <title>Markup</title>\n"
                            "  </magazine>\n"
                            "</catalog>\n";

// A default namespace: its names take the prefix d.
const QByteArray kFeed = "<feed xmlns=\"urn:atom\"><entry><title>one</title></entry>"
                         "<entry><title>two</title></entry></feed>";

const QByteArray kOther = "<other><title>elsewhere</title></other>";

// Holds the worker before it evaluates until the evaluation is stopped.
void WaitForCancel(const std::atomic<bool>& cancel)
{
    while (!cancel.load())
        std::this_thread::yield();
}

} // namespace

class TestXPathPane : public QObject, protected FrameFixture {
    Q_OBJECT

    CXPathPane& Pane() { return *Frame().GetXPathPane(); }
    QLineEdit* Field() { return Pane().ExpressionBox()->lineEdit(); }
    CResultList& List() { return *Pane().List(); }
    QTableView* View() { return List().View(); }
    CTreeStore& Tree() { return Frame().GetTree(); }
    CListRows& Rows() { return Frame().GetRows(); }

    void Open(const char* name, const QByteArray& xml)
    {
        WriteBytes(File(name), xml);
        QVERIFY(Frame().OpenDocumentFile(Path(name)));
    }
    // Ctrl+Shift+F, as a user opens the pane.
    void ShowPane()
    {
        ActivateFrame();
        QTest::keyClick(&Frame(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(Pane().isVisible());
        QTRY_VERIFY(Field()->hasFocus());
    }
    // Types the expression over the field's text and presses Enter; waits for the run.
    void Evaluate(const QString& expression, bool wait = true)
    {
        Field()->setFocus();
        Field()->selectAll();
        QTest::keyClick(Field(), Qt::Key_Delete);
        QTest::keyClicks(Field(), expression);
        QCOMPARE(Field()->text(), expression);
        QTest::keyClick(Field(), Qt::Key_Return);
        if (wait)
            QTRY_VERIFY(!Pane().IsRunning());
    }
    QStringList Listed() { return ListedRows(*List().Model()); }
    QString Summary() { return List().Summary()->text(); }
    // The selected item's path (and property row), as the status bar shows it.
    QString SelectedPath() { return QString::fromStdString(Frame().SelectionPath()); }
    QString StatusPath()
    {
        Frame().UpdateActions();
        return Frame().GetPathPane()->text();
    }
    QString SelectedRow()
    {
        const int row = Rows().GetNextSelected();
        return row < 0 ? QString() : QString::fromStdString(Rows().GetItemText(row, 0));
    }
    void ClickRow(int row, bool twice = false) { ClickListRow(View(), row, twice); }
    TreeItem Child(TreeItem parent, int row) { return Tree().GetChildAt(parent, row); }

private slots:
    void initTestCase() { IsolatePrompts(); }
    void init()
    {
        m_prompt.Clear();
        QSettings profile("Quenmark", "Veltrin");
        profile.remove(CWindowLayout::kSection);
        profile.remove(CXPathPane::kSettingsSection);
        ShowFrame(QSize(1000, 700));
        ActivateFrame();
        Open("catalog.xml", kCatalog);
    }
    void cleanup()
    {
        Pane().SetBeforeEvaluate({});
        CloseFrame();
    }

    void shownAndHiddenByItsCommands()
    {
        QVERIFY(Pane().isHidden());
        ShowPane();
        QVERIFY(Frame().GetAction(cmd::kViewXPathPane)->isChecked());
        // Below the two panes, with a useful height.
        QVERIFY(Frame().GetBottomSplitter()->sizes().at(1) >= 60);
        // Ctrl+Shift+F in the pane hides it; the focus goes back to the tree.
        QTest::keyClick(Field(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(Pane().isHidden());
        QVERIFY(!Frame().GetAction(cmd::kViewXPathPane)->isChecked());
        QTRY_VERIFY(Frame().GetLeftPane()->hasFocus());
        // The View menu's entry shows it, with the focus in the field, and hides it.
        Frame().GetAction(cmd::kViewXPathPane)->trigger();
        QVERIFY(Pane().isVisible());
        QTRY_VERIFY(Field()->hasFocus());
        // From the tree, Ctrl+Shift+F (the pane shown) only brings the focus back to the field.
        Frame().GetLeftPane()->setFocus();
        QTRY_VERIFY(Frame().GetLeftPane()->hasFocus());
        QTest::keyClick(Frame().GetLeftPane(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(Pane().isVisible());
        QTRY_VERIFY(Field()->hasFocus());
        // Keys typed in the field stay there: Insert is no Insert item.
        QSignalSpy executed(&Frame(), &CMainFrame::commandExecuted);
        QTimer::singleShot(0, [] {
            if (QWidget* dialog = QApplication::activeModalWidget())
                dialog->close();
        });
        QTest::keyClick(Field(), Qt::Key_Insert);
        QCoreApplication::processEvents();
        QCOMPARE(executed.size(), 0);
        // Alt+X, the field's mnemonic, too.
        Frame().GetLeftPane()->setFocus();
        QTest::keyClick(&Frame(), Qt::Key_X, Qt::AltModifier);
        QTRY_VERIFY(Field()->hasFocus());
        Frame().GetAction(cmd::kViewXPathPane)->trigger();
        QVERIFY(Pane().isHidden());
        // Kept for the next start, as the bars are.
        Frame().GetAction(cmd::kViewXPathPane)->trigger();
        QVERIFY(Frame().close());
        CloseFrame();
        ShowFrame();
        QVERIFY(Pane().isVisible());
    }

    void hitsAndValues_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("elements") << "//title"
                                  << "3 hits"
                                  << QStringList{"/catalog/book[1]/title\tXML & You",
                                                 "/catalog/book[2]/title\tLe caf\u00e9",
                                                 "/catalog/magazine/title\tMarkup"};
        QTest::newRow("attributes") << "//@id"
                                    << "3 hits"
                                    << QStringList{"/catalog/book[1]/@id\tb1", "/catalog/book[2]/@id\tb2",
                                                   "/catalog/magazine/@id\tm1"};
        QTest::newRow("a text among elements") << "//book[2]/text()"
                                               << "1 hit" << QStringList{"/catalog/book[2]/text()\tsome text"};
        QTest::newRow("a prefix of the document") << "//dc:note"
                                                  << "1 hit" << QStringList{"/catalog/book[2]/dc:note\tn"};
        QTest::newRow("string-values of elements")
            << "//book"
            << "2 hits" << QStringList{"/catalog/book[1]\tXML & You24.90", "/catalog/book[2]\tLe caf\u00e9some textn"};
        QTest::newRow("the root node") << "/"
                                       << "1 hit" << QStringList{"/\tXML & You24.90Le caf\u00e9some textnMarkup"};
        QTest::newRow("a namespace node") << "/catalog/namespace::dc"
                                          << "1 hit" << QStringList{"/catalog/namespace::dc\turn:dc"};
        QTest::newRow("none") << "//nothing"
                              << "No hits" << QStringList{};
        QTest::newRow("a number") << "count(//book) * 1.5"
                                  << "Number: 3" << QStringList{};
        QTest::newRow("infinity") << "1 div 0"
                                  << "Number: Infinity" << QStringList{};
        QTest::newRow("a string") << "string(//title)"
                                  << "String: XML & You" << QStringList{};
        QTest::newRow("a string on one line") << "concat('a', substring('\\', 1), 'b')"
                                              << "String: a\\\\b" << QStringList{};
        QTest::newRow("a boolean") << "//book[1]/@lang = 'en'"
                                   << "Boolean: true" << QStringList{};
    }
    void hitsAndValues()
    {
        QFETCH(QString, expression);
        QFETCH(QString, summary);
        QFETCH(QStringList, rows);
        ShowPane();
        Evaluate(expression);
        QCOMPARE(Summary(), summary);
        QCOMPARE(Listed(), rows);
        QVERIFY(Pane().ErrorLabel()->isHidden());
        QVERIFY(List().StaleMark()->isHidden());
        QCOMPARE(Pane().HitCount(), int(rows.size()));
    }

    void errorsWithTheirPosition_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("caret"); // where the field's caret goes, in UTF-16 units
        QTest::newRow("unfinished predicate")
            << "//book["
            << "XPath error at position 8: found the end of the expression while expecting an expression." << 7;
        QTest::newRow("unclosed predicate")
            << "//book[@id='b1'"
            << "XPath error at position 16: found the end of the expression while expecting \"]\"." << 15;
        QTest::newRow("unknown function") << "foo(1)"
                                          << "XPath error at position 1: there is no function \"foo\"." << 0;
        QTest::newRow("unknown prefix")
            << "//x:book"
            << "XPath error at position 3: the prefix \"x\" is not bound to a namespace URI." << 2;
        QTest::newRow("arguments") << "substring()"
                                   << "XPath error at position 1: substring() takes 2 or 3 arguments." << 0;
        // Positions count characters: one outside the basic plane is two units of the field.
        QTest::newRow("after a wide character")
            << "'\U0001D4B3' = ]"
            << "XPath error at position 7: found \"]\" while expecting an expression." << 7;
    }
    void errorsWithTheirPosition()
    {
        QFETCH(QString, expression);
        QFETCH(QString, message);
        QFETCH(int, caret);
        ShowPane();
        Evaluate("//title");
        QCOMPARE(Pane().HitCount(), 3);
        // Typed where it can be, else put in the field; Enter either way.
        Field()->setText(expression);
        QTest::keyClick(Field(), Qt::Key_Return);
        QTRY_VERIFY(!Pane().IsRunning());
        QVERIFY(Pane().ErrorLabel()->isVisible());
        QCOMPARE(Pane().ErrorLabel()->text(), message);
        QCOMPARE(Field()->cursorPosition(), caret);
        QCOMPARE(Pane().HitCount(), 0);
        QCOMPARE(Summary(), QString());
        // A good expression puts the error away.
        Evaluate("//book");
        QVERIFY(Pane().ErrorLabel()->isHidden());
        QCOMPARE(Summary(), QString("2 hits"));
    }

    void followingARowSelectsAndRevealsItsItem_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("doubleClick"); // else a click, then Enter
        QTest::addColumn<QString>("selected"); // the selected item's path
        QTest::addColumn<QString>("property"); // the property row selected
        QTest::newRow("an element, Enter") << "//title" << 1 << false << "/catalog/book[2]/title"
                                           << "";
        QTest::newRow("an element, double click") << "//magazine/title" << 0 << true << "/catalog/magazine/title"
                                                  << "";
        QTest::newRow("a text") << "//book[2]/text()" << 0 << true << "/catalog/book[2]/text()"
                                << "";
        QTest::newRow("an attribute: its element, its row") << "//@lang" << 0 << false << "/catalog/book[1]/@lang"
                                                            << "lang";
        QTest::newRow("an attribute, double click") << "//price/@cur" << 0 << true << "/catalog/book[1]/price/@cur"
                                                    << "cur";
    }
    void followingARowSelectsAndRevealsItsItem()
    {
        QFETCH(QString, expression);
        QFETCH(int, row);
        QFETCH(bool, doubleClick);
        QFETCH(QString, selected);
        QFETCH(QString, property);
        // Everything closed, nothing selected: following opens the way to the item.
        Tree().SelectItem({});
        Frame().OnCommand(cmd::kCollapseAll);
        ShowPane();
        Evaluate(expression);
        if (doubleClick) {
            ClickRow(row, true);
        } else {
            ClickRow(row);
            QCOMPARE(Tree().GetSelectedItem(), TreeItem()); // a click alone only picks the row
            QTest::keyClick(View(), Qt::Key_Return);
        }
        VerifyFollowed(Frame(), selected, property);
        // The status bar says the same; the focus stays in the list, for the next row.
        QCOMPARE(StatusPath(), selected);
        QVERIFY(View()->hasFocus());
    }

    void f3AndShiftF3StepThroughTheHits()
    {
        ShowPane();
        QVERIFY(!Frame().IsCommandEnabled(cmd::kNextHit)); // nothing listed yet
        Evaluate("//title");
        QVERIFY(Frame().IsCommandEnabled(cmd::kNextHit));
        const auto press = [this](Qt::KeyboardModifiers mods) {
            QTest::keyClick(Field(), Qt::Key_F3, mods);
            return SelectedPath();
        };
        // From no current row the first; round the end to the first, round the start to the last.
        QCOMPARE(press(Qt::NoModifier), QString("/catalog/book[1]/title"));
        QCOMPARE(press(Qt::NoModifier), QString("/catalog/book[2]/title"));
        QCOMPARE(press(Qt::NoModifier), QString("/catalog/magazine/title"));
        QCOMPARE(press(Qt::NoModifier), QString("/catalog/book[1]/title"));
        QCOMPARE(press(Qt::ShiftModifier), QString("/catalog/magazine/title"));
        QCOMPARE(press(Qt::ShiftModifier), QString("/catalog/book[2]/title"));
        QCOMPARE(View()->currentIndex().row(), 1);
        // From the tree too, while the pane is shown.
        Frame().GetLeftPane()->setFocus();
        QTest::keyClick(Frame().GetLeftPane(), Qt::Key_F3);
        QCOMPARE(SelectedPath(), QString("/catalog/magazine/title"));
        // Hidden, the pane's keys do nothing (as before the pane, F3 is bound to nothing else).
        Frame().GetAction(cmd::kViewXPathPane)->trigger();
        QVERIFY(Pane().isHidden());
        QVERIFY(!Frame().IsCommandEnabled(cmd::kNextHit));
        QTest::keyClick(Frame().GetLeftPane(), Qt::Key_F3);
        QTest::keyClick(Frame().GetLeftPane(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(SelectedPath(), QString("/catalog/magazine/title"));
    }

    void aSlowEvaluationHoldsEditsBackAndStops_data()
    {
        QTest::addColumn<bool>("escape"); // else the Cancel button
        QTest::newRow("Escape") << true;
        QTest::newRow("Cancel button") << false;
    }
    void aSlowEvaluationHoldsEditsBackAndStops()
    {
        QFETCH(bool, escape);
        QByteArray xml = "<r>";
        for (int i = 0; i < 60000; ++i)
            xml += "<a/>";
        xml += "</r>";
        Open("many.xml", xml);
        const TreeItem root = Tree().GetRootItem();
        Tree().Expand(root, TreeExpand::Expand);
        Tree().SelectItem(root);
        ShowPane();
        QVERIFY(Frame().IsCommandEnabled(cmd::kDeleteItem));
        Pane().SetBeforeEvaluate(WaitForCancel);
        Evaluate("count(//a)", false);
        QVERIFY(Pane().IsRunning());
        // The commands that need the document wait; the panes take no clicks or keys.
        QVERIFY(!Frame().IsCommandEnabled(cmd::kDeleteItem));
        QVERIFY(!Frame().IsCommandEnabled(cmd::kCopyXPath));
        QVERIFY(!Frame().IsCommandEnabled(cmd::kFileSave));
        QVERIFY(Frame().IsCommandEnabled(cmd::kViewXPathPane));
        CLeftView* tree = Frame().GetLeftPane();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          RowPoint(tree, tree->Model()->indexFor(Child(root, 3))));
        QTest::keyClick(tree, Qt::Key_Down);
        QCOMPARE(Tree().GetSelectedItem(), root);
        Frame().OnCommand(cmd::kDeleteItem); // dropped by its rule
        QCOMPARE(Tree().GetChildCount(root), size_t(60000));
        // A change reported meanwhile (the file deleted on disk says so through the
        // history) leaves what the worker reads alone, and is taken in after it.
        Frame().GetXPath().MarkChanged();
        QVERIFY(Frame().GetXPath().DeclarationsLearnt());
        // Half a second on: the wait cursor, the pane says what goes on, the buttons are grey.
        QTRY_COMPARE(Frame().cursor().shape(), Qt::WaitCursor);
        QCOMPARE(Summary(), QString("Evaluating..."));
        QVERIFY(!Frame().GetAction(cmd::kDeleteItem)->isEnabled());
        QVERIFY(Pane().CancelButton()->isEnabled());
        QVERIFY(!Pane().EvaluateButton()->isEnabled());
        QCOMPARE(Pane().CancelButton()->cursor().shape(), Qt::ArrowCursor);

        if (escape)
            QTest::keyClick(Field(), Qt::Key_Escape);
        else
            QTest::mouseClick(Pane().CancelButton(), Qt::LeftButton);
        QVERIFY(!Pane().IsRunning());
        QCOMPARE(Summary(), QString("The XPath evaluation was stopped."));
        QCOMPARE(Pane().HitCount(), 0);
        QVERIFY(!Frame().GetXPath().DeclarationsLearnt());
        QCOMPARE(Frame().cursor().shape(), Qt::ArrowCursor);
        QVERIFY(Frame().GetAction(cmd::kDeleteItem)->isEnabled());
        QVERIFY(!Pane().CancelButton()->isEnabled());
        // The panes take input again; an evaluation let be runs to its end.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          RowPoint(tree, tree->Model()->indexFor(Child(root, 3))));
        QCOMPARE(Tree().GetSelectedItem(), Child(root, 3));
        Pane().SetBeforeEvaluate({});
        Evaluate("count(//a)");
        QCOMPARE(Summary(), QString("Number: 60000"));
    }

    void theListSaysWhenTheDocumentChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<int>("rowsLeft"); // -1: the list as it was
        QTest::newRow("rename") << "rename" << true << -1;
        QTest::newRow("delete") << "delete" << true << -1;
        QTest::newRow("property value") << "value" << true << -1;
        QTest::newRow("undo") << "undo" << true << -1;
        QTest::newRow("redo") << "redo" << true << -1;
        QTest::newRow("open") << "open" << true << 0;
        QTest::newRow("new") << "new" << true << 0;
        QTest::newRow("select") << "select" << false << -1;
        QTest::newRow("save") << "save" << false << -1;
        QTest::newRow("collapse") << "collapse" << false << -1;
    }
    void theListSaysWhenTheDocumentChanged()
    {
        QFETCH(QString, change);
        QFETCH(bool, stale);
        QFETCH(int, rowsLeft);
        const TreeItem catalog = Tree().GetRootItem();
        const TreeItem book1 = Child(catalog, 0);
        Tree().Expand(catalog, TreeExpand::Expand);
        CLeftView* tree = Frame().GetLeftPane();
        if (change == "undo" || change == "redo") {
            Tree().SelectItem(Child(catalog, 2));
            m_prompt.m_answers = {MsgAnswer::Yes};
            Frame().OnCommand(cmd::kDeleteItem);
            if (change == "redo")
                Frame().OnCommand(cmd::kEditUndo);
        }
        ShowPane();
        Evaluate("//title");
        const QStringList before = Listed();
        QVERIFY(List().StaleMark()->isHidden());
        if (change == "rename") {
            RenameInPlace(Frame(), book1, "volume");
        } else if (change == "delete") {
            Tree().SelectItem(Child(catalog, 2));
            m_prompt.m_answers = {MsgAnswer::Yes};
            Frame().OnCommand(cmd::kDeleteItem);
        } else if (change == "value") {
            Tree().SelectItem(book1);
            CXMLEditorView* props = Frame().GetRightPane();
            props->setFocus();
            Rows().SetSelected(0, true);
            QTest::keyClick(props, Qt::Key_F2);
            QVERIFY(props->InPlaceEditor());
            QTest::keyClicks(props->InPlaceEditor(), "9");
            QTest::keyClick(props->InPlaceEditor(), Qt::Key_Return);
            QTRY_VERIFY(!props->InPlaceEditor());
        } else if (change == "undo") {
            Frame().OnCommand(cmd::kEditUndo);
        } else if (change == "redo") {
            Frame().OnCommand(cmd::kEditRedo);
        } else if (change == "open") {
            Open("other.xml", kOther);
        } else if (change == "new") {
            Frame().OnCommand(cmd::kFileNew);
        } else if (change == "select") {
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, RowPoint(tree, tree->Model()->indexFor(book1)));
            QCOMPARE(Tree().GetSelectedItem(), book1);
        } else if (change == "save") {
            ActivateFrame();
            QTest::keyClick(&Frame(), Qt::Key_S, Qt::ControlModifier);
            QCOMPARE(ReadBytes(File("catalog.xml")).left(9), QByteArray("<catalog "));
        } else if (change == "collapse") {
            Frame().OnCommand(cmd::kCollapseAll);
        }
        QVERIFY(m_prompt.Texts().size() <= 1); // the delete's question at most
        if (stale)
            QTRY_VERIFY(List().StaleMark()->isVisible());
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(List().StaleMark()->isVisible(), stale);
        if (stale)
            QCOMPARE(List().StaleMark()->text(), QString("The document has changed since this list was made."));
        if (rowsLeft >= 0)
            QCOMPARE(Pane().HitCount(), rowsLeft);
        else
            QCOMPARE(Pane().HitCount(), int(before.size()));
        // A new evaluation is of the document as it is.
        Evaluate("//title");
        QVERIFY(List().StaleMark()->isHidden());
    }

    void rowsWhoseItemWentLeadNowhere()
    {
        ShowPane();
        Evaluate("//title | //@lang");
        QCOMPARE(Listed().size(), 4);
        const TreeItem book1 = Child(Tree().GetRootItem(), 0);
        Tree().SelectItem(book1);
        m_prompt.m_answers = {MsgAnswer::Yes};
        Frame().OnCommand(cmd::kDeleteItem);
        QTRY_VERIFY(List().StaleMark()->isVisible());
        // The deleted book's attribute and title (kept only by the undo step), then the
        // others, whose paths read as they are now.
        QCOMPARE(Listed(), QStringList({"\t(no longer in the document)", "\t(no longer in the document)",
                                        "/catalog/book/title\tLe caf\u00e9", "/catalog/magazine/title\tMarkup"}));
        const TreeItem selected = Tree().GetSelectedItem();
        ClickRow(0);
        QTest::keyClick(View(), Qt::Key_Return);
        QCOMPARE(Tree().GetSelectedItem(), selected);
        // Undone, the rows lead to their items again.
        Frame().OnCommand(cmd::kEditUndo);
        QCOMPARE(Listed().at(1), QString("/catalog/book[1]/title\tXML & You"));
        ClickRow(1, true);
        QCOMPARE(SelectedPath(), QString("/catalog/book[1]/title"));
    }

    void theHistoryIsKeptAcrossARestart()
    {
        ShowPane();
        Evaluate("//title");
        Evaluate("//book");
        Evaluate("//title"); // latest first, each once
        const auto items = [this] {
            QStringList out;
            for (int i = 0; i < Pane().ExpressionBox()->count(); ++i)
                out << Pane().ExpressionBox()->itemText(i);
            return out;
        };
        QCOMPARE(items(), QStringList({"//title", "//book"}));
        CloseFrame();
        ShowFrame();
        QCOMPARE(items(), QStringList({"//title", "//book"}));
        QCOMPARE(Pane().ExpressionBox()->currentText(), QString("//title")); // ready to run again
        // The arrow keys go through it; at most 20 are kept.
        Open("catalog.xml", kCatalog);
        ShowPane();
        QTest::keyClick(Field(), Qt::Key_Down);
        QCOMPARE(Field()->text(), QString("//book"));
        for (int i = 0; i < 25; ++i)
            Evaluate(QString("count(//*) + %1").arg(i));
        QCOMPARE(Pane().ExpressionBox()->count(), 20);
        QCOMPARE(items().front(), QString("count(//*) + 24"));
        QCOMPARE(QSettings("Quenmark", "Veltrin").value("XPath/History").toStringList(), items());
    }

    void thePrefixTableIsTheDocumentsAndEditable()
    {
        Open("feed.xml", kFeed);
        ShowPane();
        QTableWidget* table = Pane().PrefixTable();
        // The default namespace under d, and a row to add one.
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(0, 0)->text(), QString("d"));
        QCOMPARE(table->item(0, 1)->text(), QString("urn:atom"));
        QCOMPARE(table->item(1, 0)->text(), QString());
        Evaluate("//d:entry[2]/d:title");
        QCOMPARE(Listed(), QStringList({"/d:feed/d:entry[2]/d:title\ttwo"}));
        // Renamed in the table: the list's paths follow, and expressions take the new name.
        table->setFocus();
        table->setCurrentCell(0, 0);
        QTest::keyClick(table, Qt::Key_F2);
        QLineEdit* editor = table->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, "a");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(table->item(0, 0)->text(), QString("a"));
        QCOMPARE(Listed(), QStringList({"/a:feed/a:entry[2]/a:title\ttwo"}));
        Evaluate("//d:entry");
        QCOMPARE(Pane().ErrorLabel()->text(),
                 QString("XPath error at position 3: the prefix \"d\" is not bound to a namespace URI."));
        Evaluate("//a:entry");
        QCOMPARE(Summary(), QString("2 hits"));
        // A binding added in the last row; the table gets a new empty row.
        table->item(1, 0)->setText("x");
        table->item(1, 1)->setText("urn:atom");
        QCOMPARE(table->rowCount(), 3);
        Evaluate("count(//x:title)");
        QCOMPARE(Summary(), QString("Number: 2"));
        // Another document: its own table.
        Open("catalog.xml", kCatalog);
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(0, 0)->text(), QString("dc"));
        QCOMPARE(table->item(0, 1)->text(), QString("urn:dc"));
    }

    // A large document's declarations are learnt by the worker: when the pane is shown,
    // and before an evaluation after an edit (the rows go meanwhile: their paths would
    // read what it learns). Here every document counts as large.
    void aLargeDocumentsDeclarationsAreLearntOnTheWorker()
    {
        Frame().GetXPath().SetLearnHereItems(0);
        Open("feed.xml", kFeed);
        Tree().SelectItem(Tree().GetRootItem());
        QCOMPARE(StatusPath(), QString("/feed")); // the table is not filled yet
        {
            // Copy XPath waits for it, once.
            CMemoryClipboard clipboard;
            CClipboardScope scope(clipboard);
            Frame().GetAction(cmd::kCopyXPath)->trigger();
            QCOMPARE(clipboard.m_text.value_or(""), std::string("/d:feed"));
            QCOMPARE(StatusPath(), QString("/d:feed"));
            // Another document: not filled again until the pane or a copy asks.
            Open("feed.xml", kFeed);
            Tree().SelectItem(Tree().GetRootItem());
            QCOMPARE(StatusPath(), QString("/feed"));
        }
        const TreeItem feed = Tree().GetRootItem();
        ShowPane();
        // Typed and entered while the worker learns: evaluated right after.
        QVERIFY(Pane().IsRunning());
        Evaluate("//d:entry", false);
        QTRY_VERIFY(!Pane().IsRunning());
        QCOMPARE(Pane().PrefixTable()->item(0, 0)->text(), QString("d"));
        QCOMPARE(StatusPath(), QString("/d:feed"));
        QCOMPARE(Summary(), QString("2 hits"));
        Frame().GetDocument().SetItemLabel(Child(feed, 0), "item");
        Field()->setFocus();
        QTest::keyClick(Field(), Qt::Key_Return);
        QVERIFY(Pane().IsRunning());
        QCOMPARE(Pane().HitCount(), 0);
        QTRY_VERIFY(!Pane().IsRunning());
        QCOMPARE(Listed(), QStringList({"/d:feed/d:entry\ttwo"}));
        QCOMPARE(Pane().PrefixTable()->item(0, 0)->text(), QString("d"));
    }

    void copyXPathAndTheStatusBar_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("select");   // an expression that finds the item (and its property)
        QTest::addColumn<bool>("contextMenu"); // else the Edit menu
        QTest::addColumn<QString>("copied");
        QTest::newRow("an element") << kCatalog << "//book[2]/title" << false << "/catalog/book[2]/title";
        QTest::newRow("one of a kind among siblings") << kCatalog << "//magazine" << false << "/catalog/magazine";
        QTest::newRow("a text") << kCatalog << "//book[2]/text()" << false << "/catalog/book[2]/text()";
        QTest::newRow("a prefixed name") << kCatalog << "//dc:note" << false << "/catalog/book[2]/dc:note";
        QTest::newRow("with a property row") << kCatalog << "//book[1]/@lang" << false << "/catalog/book[1]/@lang";
        QTest::newRow("the tree's menu: the item") << kCatalog << "//book[1]/@lang" << true << "/catalog/book[1]";
        QTest::newRow("a default namespace")
            << kFeed << "//*[local-name()='entry'][2]" << false << "/d:feed/d:entry[2]";
        QTest::newRow("a default namespace, the tree's menu")
            << kFeed << "(//*[local-name()='title'])[1]" << true << "/d:feed/d:entry[1]/d:title";
    }
    void copyXPathAndTheStatusBar()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, select);
        QFETCH(bool, contextMenu);
        QFETCH(QString, copied);
        CMemoryClipboard clipboard;
        CClipboardScope scope(clipboard);
        Open("doc.xml", xml);
        ShowPane();
        Evaluate(select);
        QCOMPARE(Pane().HitCount(), 1);
        ClickRow(0, true);
        QVERIFY(Tree().GetSelectedItem());
        if (contextMenu) {
            std::unique_ptr<QMenu> menu(Frame().GetLeftPane()->CreateContextMenu(nullptr));
            QAction* copy = nullptr;
            for (QAction* action : menu->actions()) {
                if (action->data().toInt() == cmd::kCopyXPath)
                    copy = action;
            }
            QVERIFY(copy);
            QCOMPARE(copy->text(), QString("Copy &XPath"));
            QVERIFY(copy->isEnabled());
            copy->trigger();
        } else {
            Frame().UpdateActions();
            QVERIFY(Frame().GetAction(cmd::kCopyXPath)->isEnabled());
            Frame().GetAction(cmd::kCopyXPath)->trigger();
        }
        QVERIFY(clipboard.m_text);
        QCOMPARE(QString::fromStdString(*clipboard.m_text), copied);
        // What the status bar shows: the selection with its property row.
        if (!contextMenu)
            QCOMPARE(StatusPath(), copied);
        // The path finds the item again.
        Evaluate(copied);
        QCOMPARE(Pane().HitCount(), 1);
        const TreeItem item = Tree().GetSelectedItem();
        ClickRow(0, true);
        QCOMPARE(Tree().GetSelectedItem(), item);
    }

    void theStatusBarFollowsTheSelection()
    {
        CLeftView* tree = Frame().GetLeftPane();
        const TreeItem catalog = Tree().GetRootItem();
        Tree().Expand(catalog, TreeExpand::Expand);
        QCOMPARE(StatusPath(), QString());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, RowPoint(tree, tree->Model()->indexFor(catalog)));
        QCOMPARE(StatusPath(), QString("/catalog"));
        QTest::keyClick(tree, Qt::Key_Down);
        QCOMPARE(StatusPath(), QString("/catalog/book[1]"));
        QCOMPARE(Frame().GetPathPane()->toolTip(), QString("/catalog/book[1]"));
        // A property row clicked: its attribute.
        CXMLEditorView* props = Frame().GetRightPane();
        QTest::mouseClick(props->viewport(), Qt::LeftButton, {}, RowPoint(props, props->Model()->index(1, 0)));
        QCOMPARE(SelectedRow(), QString("lang"));
        QCOMPARE(StatusPath(), QString("/catalog/book[1]/@lang"));
        // A rename shows at once.
        Frame().GetDocument().SetItemLabel(Child(catalog, 1), "volume");
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, RowPoint(tree, tree->Model()->indexFor(catalog)));
        QTest::keyClick(tree, Qt::Key_Down);
        QCOMPARE(StatusPath(), QString("/catalog/book"));
        // New: nothing selected, no path.
        Frame().OnCommand(cmd::kFileNew);
        QCOMPARE(StatusPath(), QString());
    }

    // A chain 100,000 levels deep, in the pane and the status bar: no recursion on the
    // document's depth anywhere, and the list shows the deepest rows.
    void aHundredThousandLevels()
    {
        QByteArray xml;
        for (int i = 0; i < 100000; ++i)
            xml += "<a>";
        xml += "deep";
        for (int i = 0; i < 100000; ++i)
            xml += "</a>";
        Open("deep.xml", xml);
        ShowPane();
        Evaluate("count(//*)");
        QCOMPARE(Summary(), QString("Number: 100000"));
        Evaluate("//*[last()]");
        QCOMPARE(Summary(), QString("100,000 hits"));
        QCOMPARE(Pane().HitCount(), 100000);
        // The deepest rows painted: a path's end, and the text.
        View()->scrollToBottom();
        View()->viewport()->repaint();
        const CResultListModel* model = List().Model();
        const QString last = model->index(99999, 0).data().toString();
        QVERIFY(last.startsWith(QString::fromUtf8("\u2026")));
        QVERIFY(last.endsWith("/a/a/a"));
        QCOMPARE(model->index(99999, 1).data().toString(), QString("deep"));
        QCOMPARE(model->index(0, 0).data().toString(), QString("/a"));
        // The top element's text is read from a bounded number of items below it.
        QCOMPARE(model->index(0, 1).data().toString(), QString::fromUtf8("\u2026"));
        // Followed: the deepest item selected, its path in the status bar.
        View()->setFocus();
        QTest::keyClick(View(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(View(), Qt::Key_Return);
        const TreeItem deepest = Tree().GetSelectedItem();
        QVERIFY(deepest);
        QVERIFY(!Tree().GetChildItem(Tree().GetChildItem(deepest))); // its only child is the text
        QString chain;
        for (int i = 0; i < 100000; ++i)
            chain += "/a";
        QCOMPARE(StatusPath(), chain);
        Frame().statusBar()->repaint();
        // An ancestor step from the deepest item.
        Evaluate("(//*)[last()]/ancestor::*[99999]");
        QCOMPARE(Listed(), QStringList({QString("/a\t") + QString::fromUtf8("\u2026")}));
        Evaluate("count((//*)[last()]/ancestor::*)");
        QCOMPARE(Summary(), QString("Number: 99999"));
    }

    void theResultModelPassesTheModelTester()
    {
        ShowPane();
        QAbstractItemModelTester tester(List().Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const char* expression : {"//title", "//nothing", "//@*", "count(//*)", "//*", "//book[", "//title"})
            Evaluate(expression);
        QCOMPARE(List().Model()->columnCount(), 2);
        QCOMPARE(List().Model()->headerData(0, Qt::Horizontal).toString(), QString("Path"));
        QCOMPARE(List().Model()->headerData(1, Qt::Horizontal).toString(), QString("Text"));
        // Changes: rows refreshed, then replaced by another document's (none).
        Frame().GetDocument().SetItemLabel(Child(Tree().GetRootItem(), 0), "volume");
        QTRY_VERIFY(List().StaleMark()->isVisible());
        Open("other.xml", kOther);
        QCOMPARE(List().Model()->rowCount(), 0);
        Evaluate("//title");
        QCOMPARE(List().Model()->rowCount(), 1);
    }
};

QTEST_MAIN(TestXPathPane)
#include "tst_xpathpane.moc"
