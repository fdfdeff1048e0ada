// The property pane on its own: columns and their widths, rows and their icons,
// AddPropertyRow's overwrite question and emptiness rule, deleting the selected
// rows, the selection kept in the rows, the entry points of value editing and the
// context menu's rules.

#include <QHeaderView>
#include <QMenu>
#include <QtTest>
#include <memory>

#include "frame/UpdateRules.h"
#include "gui/GuiTestSupport.h"
#include "model/StringTable.h"
#include "props/XMLEditorView.h"
#include "qt/ListRowsModel.h"
#include "services/Prompt.h"
#include "store/ListRows.h"

using namespace guitest;

namespace {

// Remembers the value edits asked for (the in-place editor itself comes later).
class CRecordingView : public CXMLEditorView {
public:
    using CXMLEditorView::CXMLEditorView;
    // Notes the request first and then hands it to the base class unchanged, so the real editor
    // code still runs while the tests look at the row and text it was asked to start with.
    void BeginValueEdit(int nRow, const std::string& text) override
    {
        m_edits.push_back(QString::number(nRow) + ":" + QString::fromStdString(text));
        CXMLEditorView::BeginValueEdit(nRow, text);
    }
    // One "row:text" entry per request in call order, so "1:second" means row 1 was opened with
    // the text "second".
    QStringList m_edits;
};

// The view works on the stores held here, and the menu rule keeps the address of the Pane, so a
// Pane has to stay where it was built. The stores are declared before the view and therefore exist
// before it and outlive it.
struct Pane {
    CTreeStore tree;
    CListRows rows;
    CXMLEditorDoc doc{tree};
    std::unique_ptr<CRecordingView> view;

    // rows: "name=value" each.
    explicit Pane(const QStringList& initial = {})
    {
        view = std::make_unique<CRecordingView>(rows, tree);
        // The context menu's rule, as the frame installs it.
        view->SetContextMenuRule([this](int id) {
            // The context is built anew on each call, so a test may change the tree or row
            // selection after construction and the rule sees the current state.
            return IsPropertyMenuCommandEnabled(id, UpdateContext{tree, rows});
        });
        view->resize(500, 300);
        for (const QString& r : initial) {
            // Each entry needs a name, one '=' and a value: "a=1" splits into "a" and "1", and
            // both parts are indexed without a check.
            const QStringList nv = r.split('=');
            // The starting rows pass through the same function that one of the tests examines, so
            // their names must differ and neither part may be empty; otherwise a question would be
            // asked or a row would be missing.
            view->AddPropertyRow(nv[0].toStdString(), nv[1].toStdString());
        }
        view->show();
        // Mouse clicks are aimed at row positions, which are dependable once the window is really
        // on screen and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    ~Pane() { view.reset(); }

    QStringList Rows() const { return RowTexts(rows); }
    // Aims at the Value column, so Click selects a row by its second cell.
    QPoint RowAt(int row) const { return RowPoint(view.get(), view->Model()->index(row, 1)); }
    void Click(int row, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, RowAt(row));
    }
    QList<int> SelectedRows() const
    {
        QList<int> out;
        // The call without an argument finds the first selected row, each further call continues
        // after the row given, and -1 ends the walk. With rows 0, 2 and 3 selected the list is 0,
        // 2, 3, whatever the order of the clicks.
        for (int r = rows.GetNextSelected(); r != -1; r = rows.GetNextSelected(r))
            out << r;
        return out;
    }
};

} // namespace

class TestPropertyView : public QObject, protected PromptFixture {
    Q_OBJECT

private slots:
    void initTestCase() { IsolatePrompts(); }
    // Runs before each test and each data row, so m_shown[0] is the first prompt of the current
    // case.
    void init() { m_prompt.Clear(); }

    void reportListWithTwoColumns()
    {
        Pane p;
        QCOMPARE(p.view->Model()->headerData(0, Qt::Horizontal).toString(), QString("Property"));
        QCOMPARE(p.view->Model()->headerData(1, Qt::Horizontal).toString(), QString("Value"));
        QCOMPARE(p.view->columnWidth(0), 150);
        QVERIFY(p.view->showGrid());
        QCOMPARE(p.view->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(p.view->selectionMode(), QAbstractItemView::ExtendedSelection);
        // Qt's own edit triggers are off; editing starts through BeginValueEdit, which
        // valueEditEntryPoints follows.
        QCOMPARE(p.view->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!p.view->isSortingEnabled());
    }

    void valueColumnIsViewportWidthLess150()
    {
        Pane p;
        // The width is taken from the fixed 150 and not from the present width of the Property
        // column. With Property at 230 and a viewport of 640, Value gets 490 and the two columns
        // together are wider than the viewport.
        QCOMPARE(p.view->columnWidth(1), p.view->viewport()->width() - 150);
        // Whatever the user made of the Property column.
        p.view->horizontalHeader()->resizeSection(0, 230);
        // Starting from 500, the pane grows, shrinks and grows again, so both directions are
        // covered. The comparison is retried because the column may follow the resize a little
        // later.
        for (const int width : {640, 420, 900}) {
            p.view->resize(width, 300);
            QTRY_COMPARE(p.view->columnWidth(1), p.view->viewport()->width() - 150);
        }
        QCOMPARE(p.view->columnWidth(0), 230);
    }

    void rowIconsFollowTheName()
    {
        // "VALUE" and "value" can stand side by side because row names differ by case, while the
        // icon choice ignores case. "hrefs" shows that a name must match as a whole, not by its
        // beginning.
        Pane p({"href=1", "Type=2", "VALUE=3", "hrefs=4", "value=5"});
        QList<int> images;
        for (int r = 0; r < p.rows.GetItemCount(); ++r) {
            images << p.rows.GetItemImage(r);
            const QIcon icon = qvariant_cast<QIcon>(p.view->Model()->index(r, 0).data(Qt::DecorationRole));
            QVERIFY(!icon.pixmap(16, 16).isNull());
        }
        QCOMPARE(images, QList<int>({1, 2, 3, 0, 3}));
    }

    void addPropertyRow_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        // Rows that expect no question still queue an answer; the "asked" column then proves that
        // it was not needed.
        QTest::addColumn<int>("answer"); // to the overwrite question
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("asked");
        const int yes = int(MsgAnswer::Yes), no = int(MsgAnswer::No);
        QTest::newRow("new name appended") << QStringList{"b=1"} << "a"
                                           << "x" << no << QStringList{"b=1", "a=x"} << false;
        QTest::newRow("other case is another name") << QStringList{"A=1"} << "a"
                                                    << "x" << no << QStringList{"A=1", "a=x"} << false;
        QTest::newRow("same name, No") << QStringList{"A=1", "a=1"} << "a"
                                       << "x" << no << QStringList{"A=1", "a=1"} << true;
        // The value is replaced in place: row 1 becomes "a=x", nothing is appended, and "A=1"
        // before it is not mistaken for the same name.
        QTest::newRow("same name, Yes") << QStringList{"A=1", "a=1"} << "a"
                                        << "x" << yes << QStringList{"A=1", "a=x"} << true;
        QTest::newRow("empty name") << QStringList{"a=1"} << ""
                                    << "x" << yes << QStringList{"a=1"} << false;
        // The name exists and Yes is waiting, yet no question comes and "a=1" stays, so the
        // emptiness rule takes effect before the overwrite question.
        QTest::newRow("empty value") << QStringList{"a=1"} << "a"
                                     << "" << yes << QStringList{"a=1"} << false;
    }
    void addPropertyRow()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(int, answer);
        QFETCH(QStringList, after);
        QFETCH(bool, asked);
        Pane p(before);
        // Queued after the starting rows are in, so the answer is there for the call under test.
        m_prompt.m_answers = {MsgAnswer(answer)};
        p.view->AddPropertyRow(name.toStdString(), value.toStdString());
        QCOMPARE(p.Rows(), after);
        QCOMPARE(m_prompt.m_shown.size(), size_t(asked ? 1 : 0));
        if (asked) {
            QCOMPARE(m_prompt.m_shown[0].text, std::string(str::kPropertyExists));
            QCOMPARE(m_prompt.m_shown[0].buttons, MsgButtons::YesNo);
            QCOMPARE(m_prompt.m_shown[0].icon, MsgIcon::None);
        }
    }

    void selectionIsKeptInTheRows()
    {
        Pane p({"a=1", "b=2", "c=3", "d=4"});
        p.Click(0);
        p.Click(2, Qt::ControlModifier);
        p.Click(3, Qt::ControlModifier);
        QCOMPARE(p.SelectedRows(), QList<int>({0, 2, 3}));
        // And the other way: the rows' flags show in the view.
        p.rows.ClearSelection();
        p.rows.SetSelected(1, true);
        // Compared at once, without running the event loop, so a change of the flags in the rows
        // has to reach the view within the call itself.
        QCOMPARE(p.view->selectionModel()->selectedRows().size(), 1);
        QVERIFY(p.view->selectionModel()->isRowSelected(1, {}));
    }

    void deleteKeyWithoutSelectionOnlySays()
    {
        Pane p({"a=1"});
        p.view->setFocus();
        QTest::keyClick(p.view.get(), Qt::Key_Delete);
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>{str::kSelectItemFirst});
        QCOMPARE(m_prompt.m_shown[0].buttons, MsgButtons::Ok);
        QCOMPARE(p.Rows(), QStringList({"a=1"}));
    }

    void deleteKeyRemovesAllSelectedRowsAfterOneQuestion()
    {
        Pane p({"a=1", "b=2", "c=3", "d=4", "e=5"});
        p.Click(0);
        p.Click(2, Qt::ControlModifier);
        p.Click(4, Qt::ControlModifier);
        // No must leave the selection as well as the rows, since the second Delete follows without
        // any new click.
        m_prompt.m_answers = {MsgAnswer::No};
        QTest::keyClick(p.view.get(), Qt::Key_Delete);
        QCOMPARE(p.rows.GetItemCount(), 5);
        m_prompt.m_answers = {MsgAnswer::Yes};
        QTest::keyClick(p.view.get(), Qt::Key_Delete);
        // Rows 0, 2 and 4 go together. Removing row 0 first moves "c=3" to index 1, so deleting by
        // the old index 2 would hit "d=4"; the result shows that the shifting is allowed for.
        QCOMPARE(p.Rows(), QStringList({"b=2", "d=4"}));
        // Two questions for two key presses, not one for each of the three selected rows.
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>(2, str::kDeletePropertyAsk));
        QCOMPARE(m_prompt.m_shown[1].buttons, MsgButtons::YesNo);
        QCOMPARE(m_prompt.m_shown[1].icon, MsgIcon::Question);
        // The flags in the rows and the view's own selection must both be empty, or a remaining
        // row would inherit the mark of a deleted one.
        QVERIFY(p.SelectedRows().isEmpty());
        QVERIFY(p.view->selectionModel()->selectedRows().isEmpty());
    }

    void valueEditEntryPoints()
    {
        Pane p({"a=first", "b=second", "c=third"});
        p.view->setFocus();
        // Nothing selected: Enter, F2 and typing open nothing.
        QTest::keyClick(p.view.get(), Qt::Key_Return);
        QTest::keyClick(p.view.get(), Qt::Key_F2);
        QTest::keyClick(p.view.get(), Qt::Key_X);
        QCOMPARE(p.view->m_edits, QStringList());

        p.Click(1);
        QTest::keyClick(p.view.get(), Qt::Key_Return);
        QTest::keyClick(p.view.get(), Qt::Key_F2);
        QTest::keyClick(p.view.get(), Qt::Key_X); // the typed letter replaces the value
        // Enter and F2 start with the stored value, the letter key with the typed text. The second
        // "1:second" also shows that the first request left the value alone.
        QCOMPARE(p.view->m_edits, QStringList({"1:second", "1:second", "1:x"}));

        // With several rows selected, the first selected one is edited.
        p.view->m_edits.clear();
        p.Click(2, Qt::ControlModifier);
        p.Click(0, Qt::ControlModifier);
        QTest::keyClick(p.view.get(), Qt::Key_F2);
        // Row 1 was selected first, then 2, then 0; the lowest selected row is edited, not the one
        // selected earliest.
        QCOMPARE(p.view->m_edits, QStringList({"0:first"}));

        // Double clicks: on a row (either column), and below the last row.
        p.view->m_edits.clear();
        // The click lands on the name, but the value "third" is what gets edited.
        QTest::mouseDClick(p.view->viewport(), Qt::LeftButton, {},
                           RowPoint(p.view.get(), p.view->Model()->index(2, 0)));
        // Five pixels above the bottom edge the three rows do not reach, so this click meets no
        // row and adds no entry. More rows or a lower pane would break that assumption.
        QTest::mouseDClick(p.view->viewport(), Qt::LeftButton, {}, QPoint(20, p.view->viewport()->height() - 5));
        QCOMPARE(p.view->m_edits, QStringList({"2:third"}));
    }

    void contextMenu_data()
    {
        // In the expected entries, parentheses mark a greyed command and "-" a separator.
        QTest::addColumn<QString>("caret"); // "element", "text" or ""
        QTest::addColumn<bool>("rowSelected");
        QTest::addColumn<QStringList>("entries");
        // Add and Parse depend on the caret standing on an element, Delete on a selected row; the
        // four cases vary the two conditions separately.
        QTest::newRow("element, row selected")
            << "element" << true
            << QStringList{"&Add property...", "&Delete property", "-", "&Parse property string..."};
        QTest::newRow("element, no row selected")
            << "element" << false
            << QStringList{"&Add property...", "(&Delete property)", "-", "&Parse property string..."};
        QTest::newRow("text item") << "text" << false
                                   << QStringList{"(&Add property...)", "(&Delete property)", "-",
                                                  "(&Parse property string...)"};
        QTest::newRow("nothing selected")
            << "" << true << QStringList{"(&Add property...)", "&Delete property", "-", "(&Parse property string...)"};
    }
    void contextMenu()
    {
        QFETCH(QString, caret);
        QFETCH(bool, rowSelected);
        QFETCH(QStringList, entries);
        Pane p({"a=1"});
        const TreeItem element = AddElement(p.tree, "e");
        const TreeItem text = AddText(p.tree, "t", element);
        p.tree.SelectItem(caret == "element" ? element : caret == "text" ? text : TreeItem());
        p.rows.SetSelected(0, rowSelected);
        // Made without a parent, so the unique_ptr is the owner that deletes the menu.
        std::unique_ptr<QMenu> menu(p.view->CreateContextMenu(nullptr));
        QCOMPARE(MenuEntries(*menu), entries);
        // Index 1 is the Delete entry, whose data carries its command number.
        QCOMPARE(menu->actions().at(1)->data().toInt(), 32771);
    }

    void contextMenuWithoutRuleIsGrey()
    {
        Pane p({"a=1"});
        p.tree.SelectItem(AddElement(p.tree, "e"));
        p.rows.SetSelected(0, true);
        // An element and a row are selected, so the usual rule would allow all three commands. An
        // empty rule counts as a refusal, not as permission.
        p.view->SetContextMenuRule({});
        std::unique_ptr<QMenu> menu(p.view->CreateContextMenu(nullptr));
        QCOMPARE(MenuEntries(*menu),
                 QStringList({"(&Add property...)", "(&Delete property)", "-", "(&Parse property string...)"}));
    }

    void menuKeysOpenTheMenu()
    {
        Pane p({"a=1"});
        p.Click(0);
        bool shown = false;
        // Queued before the key press because the open menu holds up keyClick until it closes; the
        // timer fires inside the menu's own event loop.
        QTimer::singleShot(0, [&shown] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            // The separator counts as an action, hence four for three commands.
            shown = menu->actions().size() == 4;
            menu->close();
        });
        QTest::keyClick(p.view.get(), Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(shown);
        QVERIFY(p.view->m_edits.isEmpty());
    }

    void initialUpdateEmptiesTheRows()
    {
        Pane p({"a=1"});
        // Called on a pane that already has a row, so the emptying is visible, and the Property
        // column must still come out at its starting width.
        p.view->OnInitialUpdate();
        QCOMPARE(p.rows.GetItemCount(), 0);
        QCOMPARE(p.view->columnWidth(0), 150);
    }
};

QTEST_MAIN(TestPropertyView)
#include "tst_propertyview.moc"
