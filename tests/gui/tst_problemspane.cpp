// Validation in the window: Validate (F7) shows the Problems pane with a row per
// problem (its item's path and libxml2's message), the count in the status bar and in
// the pane, "The document is valid." when there is none; following a row (an element,
// an attribute with its property row), F8 and Shift+F8; the schema in the pane's title,
// Choose schema... and its memory across a restart, the document's own again; the DTD
// of the document's DOCTYPE; what cannot be validated said in the pane; a validation
// in slices that holds edits back, stopped by Escape or Cancel; the out-of-date mark
// after an edit; the two bottom panes together as tabs, their keys kept apart; a
// hundred thousand problems at once; the rows under Qt's model tester.

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QtTest>
#include <memory>

#include "frame/CommandTable.h"
#include "frame/LoadProgress.h"
#include "frame/MainFrame.h"
#include "frame/WindowLayout.h"
#include "gui/GuiTestSupport.h"
#include "model/StringTable.h"
#include "props/XMLEditorView.h"
#include "qt/ListRowsModel.h"
#include "qt/TreeStoreModel.h"
#include "results/BottomPanes.h"
#include "results/ProblemsPane.h"
#include "results/ResultList.h"
#include "results/ResultListModel.h"
#include "results/XPathPane.h"
#include "tree/LeftView.h"
#include "widgets/ElidedLabel.h"

using namespace guitest;

namespace {

// Books with an id and a title and a price, in that order.
const QByteArray kSchema = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
                           "  <xs:element name=\"catalog\">\n"
                           "    <xs:complexType>\n"
                           "      <xs:sequence><xs:element name=\"book\" maxOccurs=\"unbounded\" "
                           "type=\"bookType\"/></xs:sequence>\n"
                           "    </xs:complexType>\n"
                           "  </xs:element>\n"
                           "  <xs:complexType name=\"bookType\">\n"
                           "    <xs:sequence><xs:element name=\"title\" type=\"xs:string\"/>"
                           "<xs:element name=\"price\" type=\"xs:decimal\"/></xs:sequence>\n"
                           "    <xs:attribute name=\"id\" type=\"xs:ID\" use=\"required\"/>\n"
                           "  </xs:complexType>\n"
                           "</xs:schema>\n";

// The same books as a DTD (which also has to allow the xsi attributes).
const QByteArray kDtd = "<!ELEMENT catalog (book+)>\n"
                        "<!ATTLIST catalog xmlns:xsi CDATA #IMPLIED xsi:noNamespaceSchemaLocation CDATA #IMPLIED>\n"
                        "<!ELEMENT book (title, price)>\n"
                        "<!ATTLIST book id ID #REQUIRED>\n"
                        "<!ELEMENT title (#PCDATA)>\n"
                        "<!ELEMENT price (#PCDATA)>\n";

const char kXsi[] = "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                    "xsi:noNamespaceSchemaLocation=\"catalog.xsd\"";

// Three books: the second with an attribute not allowed and a price that is none, the
// third without its id and its price.
QByteArray BadCatalog()
{
    return QByteArray("<catalog ") + kXsi +
           ">\n"
           "  <book id=\"b1\"><title>One</title><price>1.50</price></book>\n"
           "  <book id=\"b2\" colour=\"red\"><title>Two</title><price>cheap</price></book>\n"
           "  <book><title>Three</title></book>\n"
           "</catalog>\n";
}

QByteArray GoodCatalog()
{
    return QByteArray("<catalog ") + kXsi + "><book id=\"b1\"><title>One</title><price>1.50</price></book></catalog>";
}

const QStringList kBadRows = {
    "/catalog/book[2]/@colour\tElement 'book', attribute 'colour': The attribute 'colour' is not allowed.",
    "/catalog/book[2]/price\tElement 'price': 'cheap' is not a valid value of the atomic type 'xs:decimal'.",
    "/catalog/book[3]\tElement 'book': The attribute 'id' is required but missing.",
    "/catalog/book[3]\tElement 'book': Missing child element(s). Expected is ( price ).",
};

} // namespace

class TestProblemsPane : public QObject, protected FrameFixture {
    Q_OBJECT

    CProblemsPane& Pane() { return *Frame().GetProblemsPane(); }
    CXPathPane& XPath() { return *Frame().GetXPathPane(); }
    CBottomPanes& Bottom() { return *Frame().GetBottomPanes(); }
    CResultList& List() { return *Pane().List(); }
    QTableView* View() { return List().View(); }
    CTreeStore& Tree() { return Frame().GetTree(); }
    CListRows& Rows() { return Frame().GetRows(); }

    void Open(const char* name, const QByteArray& xml)
    {
        WriteBytes(File(name), xml);
        QVERIFY(Frame().OpenDocumentFile(Path(name)));
        QTRY_VERIFY(!Frame().IsLoading()); // a large file loads in the event loop
    }
    // The catalogue with its schema beside it.
    void OpenCatalog(const QByteArray& xml)
    {
        WriteBytes(File("catalog.xsd"), kSchema);
        Open("catalog.xml", xml);
    }
    // F7 in the tree, as a user validates; waits for the end.
    void PressF7(bool wait = true)
    {
        ActivateFrame();
        Frame().GetLeftPane()->setFocus();
        Frame().UpdateActions();
        QTest::keyClick(Frame().GetLeftPane(), Qt::Key_F7);
        if (wait)
            QTRY_VERIFY(!Pane().IsRunning());
    }
    QStringList Listed() { return ListedRows(*List().Model()); }
    QString Summary() { return List().Summary()->text(); }
    QString Title() { return Pane().Title()->text(); }
    QString Count()
    {
        const QLabel* count = Frame().GetProblemCount();
        return count->isHidden() ? QString() : count->text();
    }
    QString SelectedPath() { return QString::fromStdString(Frame().SelectionPath()); }
    QString SelectedRow()
    {
        const int row = Rows().GetNextSelected();
        return row < 0 ? QString() : QString::fromStdString(Rows().GetItemText(row, 0));
    }
    // A catalogue of n books, every one without its id: n problems.
    QByteArray ManyBooks(int n)
    {
        QByteArray xml = QByteArray("<catalog ") + kXsi + ">";
        for (int i = 0; i < n; ++i)
            xml += "<book><title>t</title><price>1</price></book>";
        return xml + "</catalog>";
    }

private slots:
    void initTestCase() { IsolatePrompts(); }
    void init()
    {
        m_prompt.Clear();
        QSettings profile("Quenmark", "Veltrin");
        profile.remove(CWindowLayout::kSection);
        profile.remove(CProblemsPane::kSettingsSection);
        ShowFrame(QSize(1000, 700));
        ActivateFrame();
    }
    void cleanup()
    {
        Pane().SetHold(false);
        Pane().SetSliceMs(CProblemsPane::kSliceMs);
        CloseFrame();
    }

    void validateShowsThePaneTheViewMenuHidesIt()
    {
        OpenCatalog(BadCatalog());
        QVERIFY(Pane().isHidden());
        QVERIFY(!Frame().GetAction(cmd::kViewProblemsPane)->isChecked());
        QCOMPARE(Count(), QString());
        PressF7();
        QVERIFY(Pane().isVisible());
        QVERIFY(Frame().GetAction(cmd::kViewProblemsPane)->isChecked());
        QCOMPARE(Bottom().TabBar()->tabText(Bottom().TabBar()->currentIndex()), QString("Problems"));
        QVERIFY(Frame().GetBottomSplitter()->sizes().at(1) >= 60);
        QCOMPARE(Summary(), QString("4 problems"));
        QCOMPARE(Count(), QString("4 problems"));
        // The focus stays where it was: the tree.
        QVERIFY(Frame().GetLeftPane()->hasFocus());
        // Hidden from the View menu, its count stays in the status bar; shown again, its list.
        Frame().GetAction(cmd::kViewProblemsPane)->trigger();
        QVERIFY(Pane().isHidden());
        QVERIFY(Bottom().isHidden());
        QCOMPARE(Count(), QString("4 problems"));
        Frame().GetAction(cmd::kViewProblemsPane)->trigger();
        QVERIFY(Pane().isVisible());
        QCOMPARE(Listed(), kBadRows);
        // Kept for the next start, as the bars are.
        QVERIFY(Frame().close());
        CloseFrame();
        ShowFrame();
        QVERIFY(Pane().isVisible());
        QCOMPARE(Summary(), QString()); // nothing validated yet
    }

    void rowsAndCount_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("schema"); // chosen: "" for the document's own
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("XML Schema, problems") << BadCatalog() << ""
                                              << "4 problems" << kBadRows;
        QTest::newRow("XML Schema, valid") << GoodCatalog() << ""
                                           << "The document is valid." << QStringList{};
        QTest::newRow("one problem")
            << QByteArray("<catalog ") + kXsi + "><book id=\"b1\"><title>One</title></book></catalog>"
            << ""
            << "1 problem"
            << QStringList{"/catalog/book\tElement 'book': Missing child element(s). Expected is ( price )."};
        QTest::newRow("DTD, chosen")
            << BadCatalog() << "catalog.dtd"
            << "3 problems"
            << QStringList{"/catalog/book[2]/@colour\tNo declaration for attribute colour of element book",
                           "/catalog/book[3]\tElement book does not carry attribute id",
                           "/catalog/book[3]\tElement book content does not follow the DTD, Expecting more child"};
        QTest::newRow("DTD, valid") << GoodCatalog() << "catalog.dtd"
                                    << "The document is valid." << QStringList{};
    }
    void rowsAndCount()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, schema);
        QFETCH(QString, summary);
        QFETCH(QStringList, rows);
        WriteBytes(File("catalog.dtd"), kDtd);
        OpenCatalog(xml);
        if (schema.isEmpty()) {
            PressF7();
        } else {
            m_prompt.m_paths = {Path(schema.toUtf8().constData())};
            Frame().OnCommand(cmd::kChooseSchema);
            QTRY_VERIFY(!Pane().IsRunning());
        }
        QCOMPARE(Listed(), rows);
        QCOMPARE(Summary(), summary);
        QCOMPARE(Count(), summary);
        QVERIFY(List().StaleMark()->isHidden());
        QCOMPARE(Pane().ProblemCount(), int(rows.size()));
        QCOMPARE(List().Model()->headerData(0, Qt::Horizontal).toString(), QString("Path"));
        QCOMPARE(List().Model()->headerData(1, Qt::Horizontal).toString(), QString("Message"));
        QVERIFY(m_prompt.Texts().empty()); // everything is said in the pane
    }

    void followingARowSelectsAndRevealsItsItem_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("doubleClick"); // else a click, then Enter
        QTest::addColumn<QString>("selected"); // the selected item's path
        QTest::addColumn<QString>("property"); // the property row selected
        QTest::newRow("an attribute's problem: its element, its row") << 0 << false << "/catalog/book[2]/@colour"
                                                                      << "colour";
        QTest::newRow("an attribute's problem, double click") << 0 << true << "/catalog/book[2]/@colour"
                                                              << "colour";
        QTest::newRow("an element, Enter") << 1 << false << "/catalog/book[2]/price"
                                           << "";
        QTest::newRow("an element, double click") << 3 << true << "/catalog/book[3]"
                                                  << "";
    }
    void followingARowSelectsAndRevealsItsItem()
    {
        QFETCH(int, row);
        QFETCH(bool, doubleClick);
        QFETCH(QString, selected);
        QFETCH(QString, property);
        OpenCatalog(BadCatalog());
        // Everything closed, nothing selected: following opens the way to the item.
        Tree().SelectItem({});
        Frame().OnCommand(cmd::kCollapseAll);
        PressF7();
        if (doubleClick) {
            ClickListRow(View(), row, true);
        } else {
            ClickListRow(View(), row);
            QCOMPARE(Tree().GetSelectedItem(), TreeItem()); // a click alone only picks the row
            QTest::keyClick(View(), Qt::Key_Return);
        }
        VerifyFollowed(Frame(), selected, property);
        QVERIFY(View()->hasFocus());
    }

    void f8AndShiftF8StepThroughTheProblems()
    {
        OpenCatalog(BadCatalog());
        QVERIFY(!Frame().IsCommandEnabled(cmd::kNextProblem)); // nothing listed yet
        PressF7();
        QVERIFY(Frame().IsCommandEnabled(cmd::kNextProblem));
        const auto press = [this](Qt::KeyboardModifiers mods) {
            QTest::keyClick(Frame().GetLeftPane(), Qt::Key_F8, mods);
            return SelectedPath();
        };
        // From no current row the first; round the end to the first, round the start to the last.
        QCOMPARE(press(Qt::NoModifier), QString("/catalog/book[2]/@colour"));
        // The property row stays selected once the selection's events are done.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(SelectedPath(), QString("/catalog/book[2]/@colour"));
        QCOMPARE(press(Qt::NoModifier), QString("/catalog/book[2]/price"));
        QCOMPARE(press(Qt::NoModifier), QString("/catalog/book[3]"));
        QCOMPARE(View()->currentIndex().row(), 2);
        QCOMPARE(press(Qt::NoModifier), QString("/catalog/book[3]"));
        QCOMPARE(press(Qt::NoModifier), QString("/catalog/book[2]/@colour"));
        QCOMPARE(press(Qt::ShiftModifier), QString("/catalog/book[3]"));
        QCOMPARE(View()->currentIndex().row(), 3);
        // Hidden, the pane's keys do nothing.
        Frame().GetAction(cmd::kViewProblemsPane)->trigger();
        QVERIFY(!Frame().IsCommandEnabled(cmd::kNextProblem));
        QTest::keyClick(Frame().GetLeftPane(), Qt::Key_F8);
        QTest::keyClick(Frame().GetLeftPane(), Qt::Key_F8, Qt::ShiftModifier);
        QCOMPARE(SelectedPath(), QString("/catalog/book[3]"));
        // Nothing to step through when the document is valid.
        Open("good.xml", GoodCatalog());
        PressF7();
        QCOMPARE(Summary(), QString("The document is valid."));
        QVERIFY(!Frame().IsCommandEnabled(cmd::kNextProblem));
        QVERIFY(!Frame().IsCommandEnabled(cmd::kPreviousProblem));
    }

    void theSchemaInTheTitle()
    {
        OpenCatalog(BadCatalog());
        Frame().GetAction(cmd::kViewProblemsPane)->trigger();
        const QString named = "Schema: " + File("catalog.xsd") + " (named by the document)";
        QCOMPARE(Title(), named);
        QVERIFY(!Pane().DocumentSchemaButton()->isEnabled());
        QVERIFY(!Frame().IsCommandEnabled(cmd::kUseDocumentSchema));
        // Chosen: its path, and a way back to the document's.
        WriteBytes(File("other.xsd"), kSchema);
        m_prompt.m_paths = {Path("other.xsd")};
        QTest::mouseClick(Pane().ChooseButton(), Qt::LeftButton);
        QTRY_VERIFY(!Pane().IsRunning());
        QCOMPARE(Title(), "Schema: " + File("other.xsd") + " (chosen)");
        QCOMPARE(Summary(), QString("4 problems"));
        QVERIFY(Pane().DocumentSchemaButton()->isEnabled());
        QVERIFY(Frame().IsCommandEnabled(cmd::kUseDocumentSchema));
        QTest::mouseClick(Pane().DocumentSchemaButton(), Qt::LeftButton);
        QTRY_VERIFY(!Pane().IsRunning());
        QCOMPARE(Title(), named);
        QVERIFY(!Pane().DocumentSchemaButton()->isEnabled());
        // An edit of the root's schema location shows in the title at once.
        Tree().SelectItem(Tree().GetRootItem());
        m_prompt.m_answers = {MsgAnswer::Yes}; // overwrite it
        Frame().GetRightPane()->AddPropertyRow("xsi:noNamespaceSchemaLocation", "other.xsd");
        QTRY_COMPARE(Title(), "Schema: " + File("other.xsd") + " (named by the document)");
        // A document that names none.
        Open("plain.xml", "<catalog/>");
        QCOMPARE(Title(), QString("Schema: none (the document names none that can be used)"));
        // Several namespaces' schemas, validated together.
        WriteBytes(File("a.xsd"),
                   "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:a\"/>");
        Open("two.xml", "<a:r xmlns:a=\"urn:a\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                        "xsi:schemaLocation=\"urn:a a.xsd urn:b b.xsd\"/>");
        QCOMPARE(Title(), "Schemas: " + File("a.xsd") + " and 1 more (named by the document)");
    }

    // A document without an xsi: location validates against its DOCTYPE's DTD: its
    // internal subset, a SYSTEM file found from the document's folder, or both; the
    // title names it, and changes once the DOCTYPE is deleted.
    void theDocumentsOwnDtd_data()
    {
        QTest::addColumn<QByteArray>("doctype");
        QTest::addColumn<QString>("title"); // %d: the test's folder
        QTest::addColumn<QStringList>("rows");
        const QByteArray subset = "[<!ELEMENT catalog (book+)> <!ELEMENT book (title, price)>"
                                  " <!ATTLIST book id ID #REQUIRED> <!ELEMENT title (#PCDATA)>"
                                  " <!ELEMENT price (#PCDATA)>]";
        const QStringList problems = {"/catalog/book[2]/@colour\tNo declaration for attribute colour of element book",
                                      "/catalog/book[3]\tElement book does not carry attribute id",
                                      "/catalog/book[3]\tElement book content does not follow the DTD, Expecting "
                                      "more child"};
        QTest::newRow("internal subset") << "<!DOCTYPE catalog " + subset + ">"
                                         << "DTD: the internal subset of the document's DOCTYPE" << problems;
        QTest::newRow("SYSTEM file") << QByteArray("<!DOCTYPE catalog SYSTEM \"dtd/catalog.dtd\">")
                                     << "DTD: %d/dtd/catalog.dtd (named by the document's DOCTYPE)" << problems;
        QTest::newRow("both") << QByteArray("<!DOCTYPE catalog SYSTEM \"dtd/catalog.dtd\" "
                                            "[<!ATTLIST book colour CDATA #IMPLIED>]>")
                              << "DTD: %d/dtd/catalog.dtd and the DOCTYPE's internal subset (named by the "
                                 "document's DOCTYPE)"
                              << problems.mid(1);
    }
    void theDocumentsOwnDtd()
    {
        QFETCH(QByteArray, doctype);
        QFETCH(QString, title);
        QFETCH(QStringList, rows);
        QVERIFY(QDir(m_files.path()).mkpath("dtd"));
        WriteBytes(File("dtd/catalog.dtd"), kDtd);
        Open("own.xml", doctype + "\n<catalog>\n"
                                  "  <book id=\"b1\"><title>One</title><price>1.50</price></book>\n"
                                  "  <book id=\"b2\" colour=\"red\"><title>Two</title><price>cheap</price></book>\n"
                                  "  <book><title>Three</title></book>\n"
                                  "</catalog>\n");
        PressF7();
        QCOMPARE(Title(), title.replace("%d", m_files.path()));
        QCOMPARE(Listed(), rows);
        QCOMPARE(Count(), rows.size() == 1 ? QString("1 problem") : QString("%1 problems").arg(rows.size()));
        // Enter on a row selects its item, as for a schema's problem.
        ClickListRow(View(), rows.size() - 1);
        QTest::keyClick(View(), Qt::Key_Return);
        VerifyFollowed(Frame(), "/catalog/book[3]", QString());
        // The DOCTYPE deleted (Delete in the tree): no schema left; F7 says so.
        const TreeItem declaration = Tree().GetRootItem();
        QCOMPARE(Tree().GetItemKind(declaration), TreeKind::Doctype);
        Tree().SelectItem(declaration);
        Frame().GetLeftPane()->setFocus();
        m_prompt.m_answers = {MsgAnswer::Yes};
        QTest::keyClick(Frame().GetLeftPane(), Qt::Key_Delete);
        QTRY_COMPARE(Title(), QString("Schema: none (the document names none that can be used)"));
        QTRY_VERIFY(List().StaleMark()->isVisible());
        PressF7();
        QCOMPARE(Summary(), QString("The document could not be validated."));
    }

    void choosingASchemaIsRememberedAcrossARestart()
    {
        OpenCatalog(BadCatalog());
        Open("good.xml", GoodCatalog());
        WriteBytes(File("strict.xsd"), "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                       "<xs:element name=\"list\"/></xs:schema>");
        // The dialog starts in the document's folder and offers the schemas' kinds; a
        // question cancelled changes nothing.
        Frame().OnCommand(cmd::kChooseSchema);
        QCOMPARE(m_prompt.m_fileFilters, std::vector<std::string>{"Schemas (*.xsd *.rng *.dtd);;All files (*)"});
        QCOMPARE(m_prompt.m_openFolders, std::vector<std::string>{m_files.path().toStdString()});
        QVERIFY(Pane().isVisible());
        QCOMPARE(Summary(), QString());
        QVERIFY(!Pane().HasChosenSchema());
        // Chosen from the Actions menu's command: validated against it at once.
        m_prompt.m_paths = {Path("strict.xsd")};
        Frame().GetAction(cmd::kChooseSchema)->trigger();
        QTRY_VERIFY(!Pane().IsRunning());
        QCOMPARE(Listed(), QStringList{"/catalog\tElement 'catalog': No matching global declaration available "
                                       "for the validation root."});
        // The next start: the same document takes it again, another does not.
        CloseFrame();
        ShowFrame();
        Open("good.xml", GoodCatalog());
        QCOMPARE(Title(), "Schema: " + File("strict.xsd") + " (chosen)");
        PressF7();
        QCOMPARE(Summary(), QString("1 problem"));
        Open("catalog.xml", BadCatalog());
        QCOMPARE(Title(), "Schema: " + File("catalog.xsd") + " (named by the document)");
        // Back to the document's own: forgotten for the next start too.
        Open("good.xml", GoodCatalog());
        Frame().OnCommand(cmd::kUseDocumentSchema);
        QCOMPARE(Summary(), QString("The document is valid."));
        CloseFrame();
        ShowFrame();
        Open("good.xml", GoodCatalog());
        QCOMPARE(Title(), "Schema: " + File("catalog.xsd") + " (named by the document)");
        QVERIFY(m_prompt.Texts().empty());
    }

    void whatCannotBeValidatedIsSaidInThePane_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("chosen"); // a file name, or ""
        QTest::addColumn<QStringList>("notes");
        const QByteArray named = "<catalog xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                 "xsi:noNamespaceSchemaLocation=\"%1\"/>";
        QTest::newRow("none named") << QByteArray("<catalog/>") << ""
                                    << QStringList{"\tThe document names no schema: its root element has no "
                                                   "xsi:noNamespaceSchemaLocation or xsi:schemaLocation, and it "
                                                   "has no DOCTYPE with a DTD."};
        QTest::newRow("on the network")
            << QByteArray(named).replace("%1", "http://127.0.0.1:9/c.xsd") << ""
            << QStringList{"\tThe schema location \"http://127.0.0.1:9/c.xsd\" is not a local file: schemas are "
                           "read only from local files, never from the network."};
        QTest::newRow("a DOCTYPE on the network")
            << QByteArray("<!DOCTYPE catalog SYSTEM \"http://127.0.0.1:9/c.dtd\"><catalog/>") << ""
            << QStringList{"\tThe schema location \"http://127.0.0.1:9/c.dtd\" is not a local file: schemas are "
                           "read only from local files, never from the network."};
        QTest::newRow("absent") << QByteArray(named).replace("%1", "none.xsd") << ""
                                << QStringList{"\tCannot read the schema \"%d/none.xsd\": No such file or directory."};
        QTest::newRow("broken")
            << QByteArray(named).replace("%1", "broken.xsd") << ""
            << QStringList{"\tThe schema \"%d/broken.xsd\" has errors and cannot be used.",
                           "\t%d/broken.xsd:2: element decl. 'catalog', attribute 'type': The QName value 'nothing' "
                           "does not resolve to a(n) type definition."};
        QTest::newRow("chosen, not a schema")
            << QByteArray("<catalog/>") << "notes.txt"
            << QStringList{"\tCannot tell which kind of schema \"%d/notes.txt\" is: an XML Schema (.xsd), a RELAX "
                           "NG schema (.rng) or a DTD (.dtd)."};
    }
    void whatCannotBeValidatedIsSaidInThePane()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, chosen);
        QFETCH(QStringList, notes);
        WriteBytes(File("broken.xsd"), "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
                                       "<xs:element name=\"catalog\" type=\"nothing\"/>\n</xs:schema>\n");
        WriteBytes(File("notes.txt"), "Nothing of a schema.");
        Open("doc.xml", xml);
        if (chosen.isEmpty()) {
            PressF7();
        } else {
            m_prompt.m_paths = {Path(chosen.toUtf8().constData())};
            Frame().OnCommand(cmd::kChooseSchema);
        }
        QCOMPARE(Summary(), QString("The document could not be validated."));
        for (QString& note : notes)
            note.replace("%d", m_files.path());
        QCOMPARE(Listed(), notes);
        QCOMPARE(Pane().ProblemCount(), 0);
        QCOMPARE(Count(), QString());
        // A note leads nowhere.
        const TreeItem selected = Tree().GetSelectedItem();
        ClickListRow(View(), 0, true);
        QCOMPARE(Tree().GetSelectedItem(), selected);
        QVERIFY(m_prompt.Texts().empty());
    }

    void aValidationHoldsEditsBackAndStops_data()
    {
        QTest::addColumn<bool>("escape"); // else the status bar's Cancel button
        QTest::newRow("Escape") << true;
        QTest::newRow("Cancel button") << false;
    }
    void aValidationHoldsEditsBackAndStops()
    {
        QFETCH(bool, escape);
        OpenCatalog(ManyBooks(20000));
        const TreeItem root = Tree().GetRootItem();
        Tree().Expand(root, TreeExpand::Expand);
        Tree().SelectItem(root);
        Frame().GetLoadProgress()->SetShowDelay(0);
        QVERIFY(Frame().IsCommandEnabled(cmd::kDeleteItem));
        Pane().SetHold(true);
        PressF7(false);
        QVERIFY(Pane().IsRunning());
        QCOMPARE(Summary(), QString("Validating..."));
        QCOMPARE(Count(), QString("Validating..."));
        // The commands that need the document wait; the panes take no clicks or keys.
        QVERIFY(!Frame().IsCommandEnabled(cmd::kDeleteItem));
        QVERIFY(!Frame().IsCommandEnabled(cmd::kFileSave));
        QVERIFY(!Frame().IsCommandEnabled(cmd::kValidate));
        QVERIFY(Frame().IsCommandEnabled(cmd::kViewProblemsPane));
        CLeftView* tree = Frame().GetLeftPane();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          RowPoint(tree, tree->Model()->indexFor(Tree().GetChildAt(root, 3))));
        QTest::keyClick(tree, Qt::Key_Down);
        QCOMPARE(Tree().GetSelectedItem(), root);
        Frame().OnCommand(cmd::kDeleteItem); // dropped by its rule
        QCOMPARE(Tree().GetChildCount(root), size_t(20000));
        // Half a second on: the wait cursor, the commands grey, the progress and its
        // Cancel button in the status bar.
        QTRY_COMPARE(Frame().cursor().shape(), Qt::WaitCursor);
        QVERIFY(!Frame().GetAction(cmd::kDeleteItem)->isEnabled());
        CLoadProgress* progress = Frame().GetLoadProgress();
        QTRY_VERIFY(progress->isVisible());
        QVERIFY(progress->CancelButton()->isVisible());
        QCOMPARE(progress->CancelButton()->toolTip(), QString("Stop validating the document (Esc)"));
        QVERIFY(!Pane().ValidateButton()->isEnabled());

        if (escape)
            QTest::keyClick(tree, Qt::Key_Escape);
        else
            QTest::mouseClick(progress->CancelButton(), Qt::LeftButton);
        QVERIFY(!Pane().IsRunning());
        QCOMPARE(Summary(), QString("The validation was stopped."));
        QCOMPARE(Listed(), QStringList{});
        QCOMPARE(Count(), QString());
        QCOMPARE(Frame().cursor().shape(), Qt::ArrowCursor);
        QVERIFY(!progress->isVisible());
        QVERIFY(Frame().GetAction(cmd::kDeleteItem)->isEnabled());
        QVERIFY(Pane().ValidateButton()->isEnabled());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          RowPoint(tree, tree->Model()->indexFor(Tree().GetChildAt(root, 3))));
        QCOMPARE(Tree().GetSelectedItem(), Tree().GetChildAt(root, 3));

        // In slices of one look each, a few hundred items: it goes on in the event loop
        // (the first slice is over when F7 returns) until it is done.
        Pane().SetHold(false);
        Pane().SetSliceMs(0);
        QSignalSpy shares(&Pane(), &CProblemsPane::progress);
        PressF7(false);
        QVERIFY(Pane().IsRunning());
        QTRY_VERIFY(!Pane().IsRunning());
        QVERIFY(shares.size() > 10);
        QCOMPARE(Summary(), QString("20,000 problems"));
        QCOMPARE(Pane().ProblemCount(), 20000);
        QCOMPARE(Listed().at(19999), QString("/catalog/book[20000]\tElement 'book': The attribute 'id' is "
                                             "required but missing."));
    }

    void theListIsMarkedOutOfDateAfterAnEdit_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("stale");
        QTest::newRow("rename") << "rename" << true;
        QTest::newRow("a property") << "property" << true;
        QTest::newRow("undo") << "undo" << true;
        QTest::newRow("open") << "open" << true;
        QTest::newRow("select") << "select" << false;
        QTest::newRow("save") << "save" << false;
    }
    void theListIsMarkedOutOfDateAfterAnEdit()
    {
        QFETCH(QString, change);
        QFETCH(bool, stale);
        OpenCatalog(BadCatalog());
        const TreeItem catalog = Tree().GetRootItem();
        const TreeItem book3 = Tree().GetChildAt(catalog, 2);
        Tree().Expand(catalog, TreeExpand::Expand);
        if (change == "undo")
            RenameAsEdit(Frame().GetDocument(), book3, "volume");
        PressF7();
        QCOMPARE(List().StaleMark()->isVisible(), false);
        CLeftView* tree = Frame().GetLeftPane();
        if (change == "rename") {
            RenameInPlace(Frame(), book3, "volume");
        } else if (change == "property") {
            Tree().SelectItem(book3);
            Frame().GetRightPane()->AddPropertyRow("id", "b3");
        } else if (change == "undo") {
            Frame().OnCommand(cmd::kEditUndo);
        } else if (change == "open") {
            Open("other.xml", GoodCatalog());
        } else if (change == "select") {
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, RowPoint(tree, tree->Model()->indexFor(book3)));
            QCOMPARE(Tree().GetSelectedItem(), book3);
        } else if (change == "save") {
            ActivateFrame();
            QTest::keyClick(&Frame(), Qt::Key_S, Qt::ControlModifier);
        }
        if (stale)
            QTRY_VERIFY(List().StaleMark()->isVisible());
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(List().StaleMark()->isVisible(), stale);
        if (stale)
            QCOMPARE(List().StaleMark()->text(), QString("The document has changed since this list was made."));
        // F7 again: the document as it is.
        PressF7();
        QVERIFY(List().StaleMark()->isHidden());
    }

    // The two bottom panes share the window's bottom as tabs, each shown and hidden on
    // its own, and each answers its own keys.
    void bothBottomPanesTogether()
    {
        OpenCatalog(BadCatalog());
        CLeftView* tree = Frame().GetLeftPane();
        // The XPath pane first, a list of its own.
        QTest::keyClick(&Frame(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(XPath().ExpressionBox()->hasFocus());
        QTest::keyClicks(XPath().ExpressionBox(), "//title");
        QTest::keyClick(XPath().ExpressionBox(), Qt::Key_Return);
        QTRY_COMPARE(XPath().HitCount(), 3);
        PressF7();
        QTabBar* tabs = Bottom().TabBar();
        QCOMPARE(tabs->count(), 2);
        QVERIFY(tabs->isTabVisible(0) && tabs->isTabVisible(1));
        QCOMPARE(tabs->tabText(0), QString("XPath"));
        QCOMPARE(tabs->tabText(1), QString("Problems"));
        QCOMPARE(Bottom().Current(), static_cast<QWidget*>(&Pane()));
        QVERIFY(XPath().isHidden());
        QVERIFY(Frame().GetAction(cmd::kViewXPathPane)->isChecked());
        QVERIFY(Frame().GetAction(cmd::kViewProblemsPane)->isChecked());
        // F3 steps through the hits, its tab to the front; F8 through the problems.
        QTest::keyClick(tree, Qt::Key_F3);
        QCOMPARE(SelectedPath(), QString("/catalog/book[1]/title"));
        QCOMPARE(Bottom().Current(), static_cast<QWidget*>(&XPath()));
        QVERIFY(Pane().isHidden());
        QTest::keyClick(tree, Qt::Key_F8);
        QCOMPARE(SelectedPath(), QString("/catalog/book[2]/@colour"));
        QCOMPARE(Bottom().Current(), static_cast<QWidget*>(&Pane()));
        QTest::keyClick(tree, Qt::Key_F3);
        QCOMPARE(SelectedPath(), QString("/catalog/book[2]/title"));
        QTest::keyClick(tree, Qt::Key_F8, Qt::ShiftModifier);
        QCOMPARE(SelectedPath(), QString("/catalog/book[3]"));
        // A click on a tab brings its pane to the front; Enter follows its own list.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        QCOMPARE(Bottom().Current(), static_cast<QWidget*>(&XPath()));
        ClickListRow(XPath().List()->View(), 2);
        QTest::keyClick(XPath().List()->View(), Qt::Key_Return);
        QCOMPARE(SelectedPath(), QString("/catalog/book[3]/title"));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        ClickListRow(View(), 1);
        QTest::keyClick(View(), Qt::Key_Return);
        QCOMPARE(SelectedPath(), QString("/catalog/book[2]/price"));
        // An edit: both lists are out of date.
        Tree().SelectItem(Tree().GetRootItem());
        Frame().GetRightPane()->AddPropertyRow("version", "2");
        QTRY_VERIFY(List().StaleMark()->isVisible());
        QVERIFY(XPath().List()->IsStale());
        // Hidden one by one (the tab's close button, the View menu), the other stays.
        QWidget* close = tabs->tabButton(1, QTabBar::RightSide);
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!Frame().GetAction(cmd::kViewProblemsPane)->isChecked());
        QVERIFY(Pane().isHidden());
        QVERIFY(XPath().isVisible());
        QVERIFY(!Frame().IsCommandEnabled(cmd::kNextProblem));
        QVERIFY(Frame().IsCommandEnabled(cmd::kNextHit));
        Frame().GetAction(cmd::kViewXPathPane)->trigger();
        QVERIFY(Bottom().isHidden());
        QVERIFY(!Frame().IsCommandEnabled(cmd::kNextHit));
        // F7 brings the Problems pane back alone.
        PressF7();
        QVERIFY(Pane().isVisible());
        QVERIFY(!tabs->isTabVisible(0));
        // Both kept for the next start, the one in front in front.
        Frame().GetAction(cmd::kViewXPathPane)->trigger();
        QCOMPARE(Bottom().Current(), static_cast<QWidget*>(&XPath()));
        QVERIFY(Frame().close());
        CloseFrame();
        ShowFrame();
        QCOMPARE(Frame().GetBottomPanes()->ShownNames(), QStringList({"XPath", "Problems"}));
        QCOMPARE(Frame().GetBottomPanes()->Current(), static_cast<QWidget*>(Frame().GetXPathPane()));
    }

    // While a validation runs, the XPath pane takes no input; Escape stops the
    // validation, not the XPath pane.
    void aValidationHoldsTheXPathPaneBack()
    {
        OpenCatalog(BadCatalog());
        Frame().OnCommand(cmd::kFindXPath);
        Pane().SetHold(true);
        PressF7(false);
        QVERIFY(Pane().IsRunning());
        QTest::mouseClick(Bottom().TabBar(), Qt::LeftButton, {},
                          Bottom().TabBar()->tabRect(0).center()); // the tabs still switch
        QCOMPARE(Bottom().Current(), static_cast<QWidget*>(&XPath()));
        QLineEdit* field = XPath().ExpressionBox()->lineEdit();
        field->setText("//title");
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!XPath().IsRunning());
        QCOMPARE(XPath().HitCount(), 0);
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!Pane().IsRunning());
        QCOMPARE(Summary(), QString("The validation was stopped."));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(XPath().HitCount(), 3);
    }

    // A hundred thousand problems list at once, each row made when it is painted; a
    // problem a hundred thousand levels deep leads to its item.
    void manyProblemsAndDeepOnes()
    {
        OpenCatalog(ManyBooks(100000));
        PressF7();
        QCOMPARE(Summary(), QString("100,000 problems"));
        QCOMPARE(Count(), QString("100,000 problems"));
        QCOMPARE(List().Count(), 100000);
        View()->scrollToBottom();
        View()->viewport()->repaint();
        QCOMPARE(List().Model()->index(99999, 0).data().toString(), QString("/catalog/book[100000]"));
        QTest::keyClick(Frame().GetLeftPane(), Qt::Key_F8, Qt::ShiftModifier);
        QCOMPARE(SelectedPath(), QString("/catalog/book[100000]"));

        QByteArray deep = "<d xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                          "xsi:noNamespaceSchemaLocation=\"deep.xsd\">";
        for (int i = 1; i < 100000; ++i)
            deep += "<d>";
        deep += "<leaf/>";
        for (int i = 0; i < 100000; ++i)
            deep += "</d>";
        WriteBytes(File("deep.xsd"), "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                     "<xs:element name=\"d\" type=\"dType\"/><xs:complexType name=\"dType\">"
                                     "<xs:sequence><xs:element name=\"d\" type=\"dType\" minOccurs=\"0\"/>"
                                     "</xs:sequence><xs:anyAttribute processContents=\"skip\"/></xs:complexType>"
                                     "</xs:schema>");
        Open("deep.xml", deep);
        PressF7();
        QCOMPARE(Summary(), QString("1 problem"));
        const QString path = List().Model()->index(0, 0).data().toString();
        QVERIFY(path.startsWith(QString::fromUtf8("\u2026")));
        QVERIFY(path.endsWith("/d/d/leaf"));
        QTest::keyClick(Frame().GetLeftPane(), Qt::Key_F8);
        const TreeItem leaf = Tree().GetSelectedItem();
        QCOMPARE(Tree().GetItemText(leaf), std::string_view("leaf"));
    }

    void theRowsPassTheModelTester()
    {
        QAbstractItemModelTester tester(List().Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        OpenCatalog(BadCatalog());
        PressF7();
        QCOMPARE(List().Model()->rowCount(), 4);
        Open("good.xml", GoodCatalog());
        QCOMPARE(List().Model()->rowCount(), 0);
        PressF7();
        Open("plain.xml", "<catalog/>");
        PressF7();
        QCOMPARE(List().Model()->rowCount(), 1);
        OpenCatalog(BadCatalog());
        PressF7();
        Frame().GetDocument().SetItemLabel(Tree().GetChildAt(Tree().GetRootItem(), 0), "volume");
        QTRY_VERIFY(List().StaleMark()->isVisible());
        // A deleted item's problem leads nowhere and says so.
        Tree().SelectItem(Tree().GetChildAt(Tree().GetRootItem(), 1));
        m_prompt.m_answers = {MsgAnswer::Yes};
        Frame().OnCommand(cmd::kDeleteItem);
        QCOMPARE(Listed().at(0), QString("(no longer in the document)\tElement 'book', attribute 'colour': The "
                                         "attribute 'colour' is not allowed."));
    }
};

QTEST_MAIN(TestProblemsPane)
#include "tst_problemspane.moc"
