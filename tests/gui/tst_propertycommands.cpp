// The property commands with their dialogs driven by real keys (Add property, Parse
// property string), the in-place value editor (how it starts, commits, cancels and
// asks about an empty value), and the frame's part: its own Add property, Parse and
// Delete all properties from either pane, an open editor committed before a command runs.

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "frame/CommandTable.h"
#include "frame/MainFrame.h"
#include "frame/UpdateRules.h"
#include "gui/DialogDriver.h"
#include "gui/GuiTestSupport.h"
#include "model/StringTable.h"
#include "props/AddPropertyDlg.h"
#include "props/InPlaceEdit.h"
#include "props/ParsePropertyDlg.h"
#include "props/XMLEditorView.h"
#include "qt/ListRowsModel.h"
#include "services/Prompt.h"
#include "store/ListRows.h"
#include "tree/LeftView.h"

using namespace guitest;

namespace {

// The property pane on its own, in a window with a second widget to take the focus.
struct Pane {
    // The stores come before the window because members are destroyed in reverse order. The window
    // deletes its child view first, and only then do the rows and the tree that the view was built
    // on go away.
    CTreeStore tree;
    CListRows rows;
    QWidget window;
    // Both raw pointers belong to the window through Qt's parent ownership, so nothing here
    // deletes them.
    QLineEdit* other = nullptr;
    CXMLEditorView* view = nullptr;

    explicit Pane(const QStringList& initial = {})
    {
        auto* layout = new QHBoxLayout(&window);
        other = new QLineEdit(&window);
        view = new CXMLEditorView(rows, tree, &window);
        layout->addWidget(other);
        layout->addWidget(view);
        window.resize(700, 300);
        for (const QString& r : initial) {
            // Each entry is written name=value, so "a=1" gives nv[0] "a" and nv[1] "1". An entry
            // must hold an equals sign, because nv[1] is read without a check, and a second equals
            // sign would drop what follows it.
            const QStringList nv = r.split('=');
            view->AddPropertyRow(nv[0].toStdString(), nv[1].toStdString());
        }
        window.show();
        window.activateWindow();
        // A widget reports hasFocus() only while its window is the active one. The wait therefore
        // comes before setFocus(), and the focus and key checks in the tests build on it.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        view->setFocus();
    }

    // Reads the store behind the view, not the painted table, so an edit that is still only in the
    // open editor does not show up here.
    QStringList Rows() const { return RowTexts(rows); }
    // The point is used for clicks on view->viewport(). Column 0 is the property name and column 1
    // its value.
    QPoint CellPoint(int row, int column) const { return RowPoint(view, view->Model()->index(row, column)); }
    // Selects a row the way a user does. A single click opens no editor, which editorStarts
    // checks, so tests can follow it with the key they want to try.
    void Click(int row) { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, CellPoint(row, 1)); }
    // Null when no editor is open. Tests ask again after each step instead of keeping the pointer,
    // since a commit or a cancel ends the editor.
    CInPlaceEdit* Editor() const { return view->InPlaceEditor(); }
};

} // namespace

// Qt Test runs the private slots one by one. A slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once per table row. The prompts are scripted: a test
// puts its answers in m_prompt.m_answers before the action and reads what was asked from
// m_prompt.m_shown afterwards.
class TestPropertyCommands : public QObject, protected PromptFixture {
    Q_OBJECT

private slots:
    void initTestCase() { IsolatePrompts(); }
    // Runs before each test function and again before each data row. The message comparisons are
    // exact, so one left over from an earlier row would fail the next.
    void init() { m_prompt.Clear(); }

    // --- Add property -------------------------------------------------------------------

    void addPropertyByKeyboard_data()
    {
        // The values streamed into newRow() must follow the order and the exact types of these
        // columns, and QFETCH finds them again by name. The messages column lists the prompts in
        // the order they appear.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("nameShown"); // the name field after OK
        QTest::addColumn<QStringList>("rows");
        const QString escape = str::kEscapeCharsRemoved, enter = str::kEnterNameAndValue;
        QTest::newRow("plain") << "color"
                               << "red" << QStringList() << true << "color" << QStringList{"a=1", "color=red"};
        QTest::newRow("my-name is cleaned and closes")
            << "my-name"
            << "5" << QStringList{escape} << true << "myname" << QStringList{"a=1", "myname=5"};
        // Cleaning leaves nothing of "123", so two messages follow one OK: first that characters
        // were removed, then that a name and a value are needed. The dialog stays open with an
        // empty name field.
        QTest::newRow("123 is cleaned away and stays open")
            << "123"
            << "5" << QStringList{escape, enter} << false << "" << QStringList{"a=1"};
        QTest::newRow("empty value stays open") << "b"
                                                << "" << QStringList{enter} << false << "b" << QStringList{"a=1"};
        QTest::newRow("value keeps blanks and markup")
            << "v"
            << " <&\"> " << QStringList() << true << "v" << QStringList{"a=1", "v= <&\"> "};
    }
    void addPropertyByKeyboard()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QStringList, messages);
        QFETCH(bool, closes);
        QFETCH(QString, nameShown);
        QFETCH(QStringList, rows);
        Pane p({"a=1"});
        bool stillOpen = false;
        QString shownName;
        // The callback has to be set up before OnAddProperty(), which does not return until the
        // dialog has ended. It runs while the dialog is up, and its results go out through
        // stillOpen and shownName.
        auto run = WhenModal<CAddPropertyDlg>([&](CAddPropertyDlg* dlg) {
            QCOMPARE(dlg->windowTitle(), QString("Add Property"));
            // The keyboard alone: the name field first, Tab to the value, Enter for OK.
            QCOMPARE(QApplication::focusWidget(), dlg->NameEdit());
            TypeIntoFocus(name);
            KeyIntoFocus(Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), dlg->ValueEdit());
            TypeIntoFocus(value);
            KeyIntoFocus(Qt::Key_Return);
            // An accepted dialog is hidden but still exists at this point, so its visibility tells
            // acceptance from refusal and its name field can still be read, now holding the
            // cleaned text ("my-name" has become "myname").
            stillOpen = dlg->isVisible();
            shownName = dlg->NameEdit()->text();
            // A refused dialog would keep OnAddProperty() waiting, so Escape ends it. The row
            // count then proves that the refused input added nothing.
            if (stillOpen)
                KeyIntoFocus(Qt::Key_Escape);
        });
        p.view->OnAddProperty();
        // If the dialog never came up, the checks inside the callback would not have run at all
        // and the test would pass without them. This line turns that case into a failure.
        QVERIFY(run->reached);
        QVERIFY(!run->leftOpen);
        QCOMPARE(stillOpen, !closes);
        QCOMPARE(shownName, nameShown);
        QCOMPARE(ShownTexts(m_prompt), messages);
        for (const auto& s : m_prompt.m_shown)
            QCOMPARE(s.buttons, MsgButtons::Ok);
        QCOMPARE(p.Rows(), rows);
    }

    // A value holding a character no XML file can hold (pasted: keys cannot type it)
    // is refused where it is entered, with the character named: saved, the file would
    // not open again.
    void unstorableValuesAreRefused()
    {
        // The whole text is compared, so the code point must be named in the four-digit form
        // U+0001.
        const std::string message = "The text holds a character that an XML file cannot hold (U+0001), so it was "
                                    "not taken. Remove it and try again.";
        Pane p({"a=1"});
        bool stillOpen = false;
        auto run = WhenModal<CAddPropertyDlg>([&](CAddPropertyDlg* dlg) {
            TypeIntoFocus("b");
            // A hex escape in a C++ literal takes as many hex digits as follow it. Since y is not
            // one, the text is exactly three characters: x, U+0001, y. Followed by a letter from a
            // to f, the escape would mean something else.
            dlg->ValueEdit()->setText(QString::fromUtf8("x\x01y"));
            // setText() moves no focus, and the keys are still in the name field where "b" was
            // typed. The focus is set by hand so that Return comes from the value field.
            dlg->ValueEdit()->setFocus();
            KeyIntoFocus(Qt::Key_Return);
            stillOpen = dlg->isVisible();
            QCOMPARE(QApplication::focusWidget(), dlg->ValueEdit());
            // The dialog is still running after the refusal, so the value can be corrected in
            // place. The second Return is accepted, and the single message checked below shows
            // that it raised no further complaint.
            dlg->ValueEdit()->setText("xy");
            KeyIntoFocus(Qt::Key_Return);
        });
        p.view->OnAddProperty();
        QVERIFY(run->reached);
        QVERIFY(stillOpen);
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>{message});
        QCOMPARE(p.Rows(), (QStringList{"a=1", "b=xy"}));

        // The same message is expected again from the second way in, the in-place editor. The
        // record is emptied so that the comparison below counts only what the editor raises.
        m_prompt.m_shown.clear();
        p.Click(0);
        QTest::keyClick(p.view, Qt::Key_F2);
        QVERIFY(p.Editor());
        // Return on this text must leave the stored row alone, so "b=xy" and "a=1" are both
        // expected unchanged, with the same message as in the dialog.
        p.Editor()->setText(QString::fromUtf8("new\x01"));
        QTest::keyClick(p.Editor(), Qt::Key_Return);
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>{message});
        QCOMPARE(p.Rows(), (QStringList{"a=1", "b=xy"}));
    }

    void addPropertyCancelAndOverwrite()
    {
        Pane p({"a=1"});
        // Escape cancels: nothing added, nothing asked.
        auto cancelled = WhenModal<CAddPropertyDlg>([](CAddPropertyDlg*) {
            TypeIntoFocus("b");
            KeyIntoFocus(Qt::Key_Tab);
            TypeIntoFocus("2");
            KeyIntoFocus(Qt::Key_Escape);
        });
        p.view->OnAddProperty();
        QVERIFY(cancelled->reached);
        QCOMPARE(p.Rows(), QStringList{"a=1"});
        QVERIFY(m_prompt.m_shown.empty());

        // A name that has a row: the overwrite question; Yes overwrites. Cancel by mouse.
        m_prompt.m_answers = {MsgAnswer::Yes};
        // The queued Yes is used up while OnAddProperty() runs, which is why it was set before the
        // dialog opens.
        auto overwrite = WhenModal<CAddPropertyDlg>([](CAddPropertyDlg*) {
            TypeIntoFocus("a");
            KeyIntoFocus(Qt::Key_Tab);
            TypeIntoFocus("9");
            KeyIntoFocus(Qt::Key_Enter); // the keypad's Enter too
        });
        p.view->OnAddProperty();
        QVERIFY(overwrite->reached);
        // Still one row: the new value replaces the old one under the same name, and no second "a"
        // is added.
        QCOMPARE(p.Rows(), QStringList{"a=9"});
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>{str::kPropertyExists});
        // The keys go back to the list (the window is active again once the dialog is gone).
        QCOMPARE(p.window.focusWidget(), p.view);
    }

    // After a refusal the keys are back in the field still to fill, its text selected,
    // also when OK was clicked with the mouse (the click gave the button the focus).
    void addPropertyRefusalGivesTheKeysBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("field"); // the field with the keys afterwards
        QTest::addColumn<QStringList>("rows");
        const QString escape = str::kEscapeCharsRemoved, enter = str::kEnterNameAndValue;
        // The rows column holds the outcome after the second OK. Here "fix" is typed into the
        // empty value field and gives "b=fix"; in the two rows below it goes into the name field
        // and gives "fix=5".
        QTest::newRow("empty value") << "b"
                                     << "" << QStringList{enter} << "value" << QStringList{"a=1", "b=fix"};
        QTest::newRow("empty name") << ""
                                    << "5" << QStringList{enter} << "name" << QStringList{"a=1", "fix=5"};
        QTest::newRow("name cleaned away")
            << "123"
            << "5" << QStringList{escape, enter} << "name" << QStringList{"a=1", "fix=5"};
    }
    void addPropertyRefusalGivesTheKeysBack()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QStringList, messages);
        QFETCH(QString, field);
        QFETCH(QStringList, rows);
        Pane p({"a=1"});
        // Two rounds in one dialog: the first OK is refused and must put the focus in the field
        // named by the data row, then typing without a click has to fill that field, and the
        // second OK closes the dialog.
        auto run = WhenModal<CAddPropertyDlg>([&](CAddPropertyDlg* dlg) {
            TypeIntoFocus(name);
            KeyIntoFocus(Qt::Key_Tab);
            TypeIntoFocus(value);
            QPushButton* ok = nullptr;
            // The OK button is found by its text, so renaming it leaves ok null and the check
            // below stops the callback before the pointer is used.
            for (QPushButton* b : dlg->findChildren<QPushButton*>()) {
                if (b->text() == QString("OK"))
                    ok = b;
            }
            QVERIFY(ok);
            QTest::mouseClick(ok, Qt::LeftButton);
            QVERIFY(dlg->isVisible());
            QLineEdit* expected = field == "name" ? dlg->NameEdit() : dlg->ValueEdit();
            QCOMPARE(QApplication::focusWidget(), expected);
            QCOMPARE(expected->selectedText(), expected->text());
            TypeIntoFocus("fix");
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        p.view->OnAddProperty();
        QVERIFY(run->reached);
        QVERIFY(!run->leftOpen);
        // The messages come from the first OK alone. For "123" they are the two texts in order,
        // and the second OK adds none.
        QCOMPARE(ShownTexts(m_prompt), messages);
        QCOMPARE(p.Rows(), rows);
    }

    // "Incorrect input!" comes once the parse dialog has closed; the keys stay with the list.
    void parseRefusalLeavesTheKeysWithTheList()
    {
        Pane p({"x=0"});
        auto run = WhenModal<CParsePropertyDlg>([](CParsePropertyDlg*) {
            // The quote is never closed, so there is no complete pair and the input is refused as
            // a whole.
            TypeIntoFocus("a=\"1");
            KeyIntoFocus(Qt::Key_Return);
        });
        p.view->OnParsePropertyString();
        QVERIFY(run->reached);
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>{str::kIncorrectInput});
        // The window's own focusWidget() names the child that holds or will get the focus, even
        // while the window is not active. QApplication::focusWidget() would depend on the
        // activation having come back after the dialog.
        QCOMPARE(p.window.focusWidget(), p.view);
    }

    // --- Parse property string ----------------------------------------------------------

    void parseByKeyboard_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("two pairs") << "color=\"red\" size=\"10\"" << QStringList{"x=0", "color=red", "size=10"}
                                   << QStringList();
        // Parsing is not all or nothing: a="1" is complete and becomes a row, then the bare b
        // raises the message, and the row already added stays.
        QTest::newRow("bad tail keeps the first")
            << "a=\"1\" b" << QStringList{"x=0", "a=1"} << QStringList{str::kIncorrectInput};
        // No answer is queued for this question, and the row keeps its value 0 instead of taking
        // 5.
        QTest::newRow("existing name asks") << "x=\"5\"" << QStringList{"x=0"} << QStringList{str::kPropertyExists};
        QTest::newRow("empty says nothing") << "" << QStringList{"x=0"} << QStringList();
    }
    void parseByKeyboard()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, messages);
        Pane p({"x=0"});
        auto run = WhenModal<CParsePropertyDlg>([&](CParsePropertyDlg* dlg) {
            QCOMPARE(dlg->windowTitle(), QString("Parse property string"));
            QCOMPARE(QApplication::focusWidget(), dlg->StringEdit());
            TypeIntoFocus(typed);
            KeyIntoFocus(Qt::Key_Return); // presses Parse, adds no line
        });
        // This handler returns once the dialog has closed and the string has been worked through,
        // so the rows and messages can be compared right after it.
        p.view->OnParsePropertyString();
        QVERIFY(run->reached);
        QVERIFY(!run->leftOpen);
        QCOMPARE(p.Rows(), rows);
        QCOMPARE(ShownTexts(m_prompt), messages);
    }

    void parseDialogKeys()
    {
        Pane p;
        // Ctrl+Enter starts a new line inside a value; Tab goes on to Parse, Space presses it.
        auto run = WhenModal<CParsePropertyDlg>([](CParsePropertyDlg* dlg) {
            TypeIntoFocus("a=\"x");
            // Plain Return presses Parse in this dialog, so a line break inside a value needs the
            // Ctrl key.
            KeyIntoFocus(Qt::Key_Return, Qt::ControlModifier);
            TypeIntoFocus("y\"");
            QCOMPARE(dlg->StringEdit()->toPlainText(), QString("a=\"x\ny\""));
            KeyIntoFocus(Qt::Key_Tab);
            auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
            // The cast gives null when Tab landed on something other than a push button, so this
            // check has to come before the text is read.
            QVERIFY(button);
            QCOMPARE(button->text(), QString("&Parse"));
            KeyIntoFocus(Qt::Key_Space);
        });
        p.view->ParsePropertyString();
        QVERIFY(run->reached);
        // The line break typed into the string arrives in the stored value unchanged; it does not
        // end the value or split it into two rows.
        QCOMPARE(p.Rows(), QStringList{"a=x\ny"});

        // Escape ends it without parsing (there is no Cancel button).
        auto escaped = WhenModal<CParsePropertyDlg>([](CParsePropertyDlg* dlg) {
            QCOMPARE(dlg->findChildren<QPushButton*>().size(), 1);
            TypeIntoFocus("b=\"2\"");
            KeyIntoFocus(Qt::Key_Escape);
        });
        p.view->ParsePropertyString();
        QVERIFY(escaped->reached);
        QCOMPARE(p.Rows(), QStringList{"a=x\ny"});
        QVERIFY(m_prompt.m_shown.empty());
    }

    // --- in-place value editing ----------------------------------------------------------

    void editorStarts_data()
    {
        // The strings of this column are matched one by one in editorStarts(). A new table row
        // needs a branch there too, otherwise no input is sent at all.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("text"); // in the editor; "" for none opened
        QTest::newRow("double click on Value") << "dblclick-value"
                                               << "second";
        QTest::newRow("double click on Property edits the value") << "dblclick-name"
                                                                  << "second";
        QTest::newRow("double click below the rows") << "dblclick-below"
                                                     << "";
        QTest::newRow("Enter") << "enter"
                               << "second";
        QTest::newRow("keypad Enter") << "keypad-enter"
                                      << "second";
        QTest::newRow("F2") << "f2"
                            << "second";
        QTest::newRow("typing replaces") << "type"
                                         << "x";
        QTest::newRow("Escape opens nothing") << "escape"
                                              << "";
        QTest::newRow("nothing selected") << "unselected-f2"
                                          << "";
    }
    void editorStarts()
    {
        QFETCH(QString, how);
        QFETCH(QString, text);
        Pane p({"a=first", "b=second"});
        // The keys act on the selected row, so row 1 is clicked first. The double clicks bring
        // their own position, and unselected-f2 is the case that must run without a selection.
        if (how != "unselected-f2" && !how.startsWith("dblclick"))
            p.Click(1);
        // The selecting click alone must not open the editor. Otherwise the checks below would not
        // show that the key or double click did it.
        QVERIFY(!p.Editor());
        if (how == "dblclick-value")
            QTest::mouseDClick(p.view->viewport(), Qt::LeftButton, {}, p.CellPoint(1, 1));
        else if (how == "dblclick-name")
            QTest::mouseDClick(p.view->viewport(), Qt::LeftButton, {}, p.CellPoint(1, 0));
        else if (how == "dblclick-below")
            QTest::mouseDClick(p.view->viewport(), Qt::LeftButton, {}, QPoint(20, p.view->viewport()->height() - 5));
        else if (how == "enter")
            QTest::keyClick(p.view, Qt::Key_Return);
        else if (how == "keypad-enter")
            QTest::keyClick(p.view, Qt::Key_Enter, Qt::KeypadModifier);
        else if (how == "f2" || how == "unselected-f2")
            QTest::keyClick(p.view, Qt::Key_F2);
        else if (how == "type")
            QTest::keyClick(p.view, Qt::Key_X);
        else if (how == "escape")
            QTest::keyClick(p.view, Qt::Key_Escape);
        // An empty text in the table means that no editor is expected, so none of the checks on
        // its look and place apply.
        if (text.isEmpty()) {
            QVERIFY(!p.Editor());
            return;
        }
        CInPlaceEdit* editor = p.Editor();
        QVERIFY(editor);
        QCOMPARE(editor->text(), text);
        QVERIFY(editor->hasFocus());
        QCOMPARE(editor->cursorPosition(), int(text.size())); // caret after the text
        QVERIFY(!editor->hasSelectedText());
        QVERIFY(!editor->hasFrame());
        // Over the Value cell of row 1, its text from 6 pixels inside the column, as
        // high as the row.
        const int left = p.view->columnViewportPosition(1);
        // The parent is checked first because geometry() is relative to it. Only inside the
        // viewport can it be compared with the column and row positions, which are viewport
        // coordinates.
        QCOMPARE(editor->parentWidget(), p.view->viewport());
        QCOMPARE(editor->geometry().left(), left);
        // Where the first letter's ink begins (a glyph's own bearing is a pixel or so).
        const QString kept = editor->text();
        // A single W stands in for the row's text while the left margin is measured, and the real
        // text is put back after the measurement.
        editor->setText(QStringLiteral("W"));
        editor->setCursorPosition(0);
        const QImage ink = editor->grab().toImage();
        // Stays at -1 when no dark pixel is found, which fails the range check below. It also ends
        // the outer loop, since the break leaves only the inner one.
        int first = -1;
        // Goes column by column from the left, so the first dark pixel met is the leftmost one.
        // Pixel column 0 is skipped by the x > 0 test.
        for (int x = 0; x < ink.width() && first < 0; ++x)
            for (int y = 0; y < ink.height(); ++y)
                if (qGray(ink.pixel(x, y)) < 128 && x > 0) {
                    // The grabbed image is in device pixels while the margin is in logical ones.
                    // At a ratio of 2, ink found at x = 14 counts as 7.
                    first = qRound(x / ink.devicePixelRatio());
                    break;
                }
        QVERIFY2(first >= 6 && first <= 8, qPrintable(QString::number(first)));
        editor->setText(kept);
        // QRect::right() is left + width - 1, hence the -1: a column starting at 100 and 200 wide
        // ends at 299.
        QCOMPARE(editor->geometry().right(), left + p.view->columnWidth(1) - 1);
        QCOMPARE(editor->geometry().top(), p.view->rowViewportPosition(1));
        QCOMPARE(editor->geometry().height(), p.view->rowHeight(1));
    }

    void enterCommitsEscapeCancels()
    {
        Pane p({"a=first", "b=second"});
        p.Click(0);
        QTest::keyClick(p.view, Qt::Key_F2);
        QVERIFY(p.Editor());
        // The editor opens with the caret after the text, so without Ctrl+A the result would be
        // "firstblue" and not "blue".
        QTest::keyClick(p.Editor(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(p.Editor(), "blue");
        QTest::keyClick(p.Editor(), Qt::Key_Return);
        QCOMPARE(p.Rows(), QStringList({"a=blue", "b=second"}));
        QVERIFY(!p.Editor());
        QVERIFY(p.view->hasFocus());

        // Escape keeps the old value and also leaves the keys on the list.
        QTest::keyClick(p.view, Qt::Key_F2);
        // The text goes on after "blue", so the editor holds "blue and green" when Escape throws
        // it away.
        QTest::keyClicks(p.Editor(), " and green");
        QTest::keyClick(p.Editor(), Qt::Key_Escape);
        QVERIFY(!p.Editor());
        QCOMPARE(p.Rows(), QStringList({"a=blue", "b=second"}));
        QVERIFY(p.view->hasFocus());
        // Text is stored exactly: blanks, quotes, markup.
        QTest::keyClick(p.view, Qt::Key_Space);
        // The Space sent to the list has opened the editor with one blank as its text. The blank
        // typed here comes after it, which is why the expected value starts with two blanks.
        QTest::keyClicks(p.Editor(), " \"<x>\" ");
        QTest::keyClick(p.Editor(), Qt::Key_Return);
        QCOMPARE(p.Rows(), QStringList({"a=  \"<x>\" ", "b=second"}));
        QVERIFY(m_prompt.m_shown.empty());
    }

    void focusLossCommitsOnce()
    {
        Pane p({"a=first"});
        p.Click(0);
        QTest::keyClick(p.view, Qt::Key_F2);
        QTest::keyClicks(p.Editor(), "+more");
        // A click into another widget takes the focus, which stays there.
        QTest::mouseClick(p.other, Qt::LeftButton);
        QCOMPARE(p.Rows(), QStringList{"a=first+more"});
        // Waits with events running, since the editor may go away a little later than the value is
        // written.
        QTRY_VERIFY(!p.Editor());
        QVERIFY(p.other->hasFocus());

        // Emptied, then the focus leaves: the question once; No keeps the value, and
        // the focus stays where it went.
        p.Click(0);
        QTest::keyClick(p.view, Qt::Key_F2);
        QTest::keyClick(p.Editor(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(p.Editor(), Qt::Key_Delete);
        m_prompt.m_answers = {MsgAnswer::No};
        p.other->setFocus();
        // Exactly one entry is expected: leaving the editor and closing it must not each ask the
        // question.
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>{str::kZeroLengthValue});
        QCOMPARE(p.Rows(), QStringList{"a=first+more"});
        QVERIFY(!p.Editor());
        QVERIFY(p.other->hasFocus());
    }

    // The answer travels as an int, a type the data table knows without registration, and is
    // turned back into MsgAnswer where it is queued.
    void zeroLengthQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("value");
        QTest::newRow("Yes empties the value") << int(MsgAnswer::Yes) << "";
        QTest::newRow("No keeps the old value") << int(MsgAnswer::No) << "old";
    }
    void zeroLengthQuestion()
    {
        QFETCH(int, answer);
        QFETCH(QString, value);
        Pane p({"a=old"});
        QTest::mouseDClick(p.view->viewport(), Qt::LeftButton, {}, p.CellPoint(0, 1));
        QVERIFY(p.Editor());
        QTest::keyClick(p.Editor(), Qt::Key_End);
        // Three presses for the three letters of "old". A longer starting value would need more,
        // or the editor would not be empty and no question would come.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(p.Editor(), Qt::Key_Backspace);
        m_prompt.m_answers = {MsgAnswer(answer)};
        QTest::keyClick(p.Editor(), Qt::Key_Return);
        // The count is checked before m_shown[0] is read: a failing QCOMPARE leaves the function,
        // so an empty record is never indexed.
        QCOMPARE(m_prompt.m_shown.size(), size_t(1));
        QCOMPARE(
            m_prompt.m_shown[0].text,
            std::string("Entering a zero-length property value is not recommended!\nStill sure you want to continue?"));
        QCOMPARE(m_prompt.m_shown[0].buttons, MsgButtons::YesNo);
        QCOMPARE(m_prompt.m_shown[0].icon, MsgIcon::None);
        QCOMPARE(QString::fromStdString(p.rows.GetItemText(0, 1)), value);
        QVERIFY(!p.Editor());
        QVERIFY(p.view->hasFocus());
        // A later double click opens a fresh editor with the row's value.
        QTest::mouseDClick(p.view->viewport(), Qt::LeftButton, {}, p.CellPoint(0, 1));
        QVERIFY(p.Editor());
        QCOMPARE(p.Editor()->text(), value);
        QTest::keyClick(p.Editor(), Qt::Key_Escape);
        // Still the one question from before: Escape asks nothing, even in the Yes case where the
        // reopened editor holds an empty text.
        QCOMPARE(m_prompt.m_shown.size(), size_t(1));
    }

    void oneEditorAtATime()
    {
        Pane p({"a=1", "b=2"});
        QTest::mouseDClick(p.view->viewport(), Qt::LeftButton, {}, p.CellPoint(0, 1));
        // Typed after the existing "1", which makes the "10" expected below.
        QTest::keyClicks(p.Editor(), "0");
        // A double click on another row commits the open editor first.
        QTest::mouseDClick(p.view->viewport(), Qt::LeftButton, {}, p.CellPoint(1, 1));
        QCOMPARE(p.Rows(), QStringList({"a=10", "b=2"}));
        // The first editor may remain a child of the view until events have run, so the count is
        // retried until one is left. The 1 is a qsizetype because QCOMPARE wants both sides of the
        // same type.
        QTRY_COMPARE(p.view->findChildren<CInPlaceEdit*>().size(), qsizetype(1));
        QCOMPARE(p.Editor()->text(), QString("2"));
    }

    void rowsGoingAwayCloseTheEditor()
    {
        Pane p({"a=1", "b=2"});
        QTest::mouseDClick(p.view->viewport(), Qt::LeftButton, {}, p.CellPoint(1, 1));
        QTest::keyClicks(p.Editor(), "9");
        // The rows are replaced under the editor (another element's rows): nothing of
        // the edit may land in them.
        p.rows.DeleteAllItems();
        QVERIFY(!p.Editor());
        // The editor stood on row 1 with "29" in it. Two new rows make that index valid again, so
        // a late write would show up as "d=29" in the check below.
        p.view->AddPropertyRow("c", "3");
        p.view->AddPropertyRow("d", "4");
        // Moves the focus back on purpose: losing the focus commits an open editor, so one that
        // had survived would write its text now.
        p.view->setFocus();
        QCOMPARE(p.Rows(), QStringList({"c=3", "d=4"}));
        QVERIFY(m_prompt.m_shown.empty());
    }

    void editorFollowsItsCell()
    {
        Pane p({"a=1", "b=2"});
        QTest::mouseDClick(p.view->viewport(), Qt::LeftButton, {}, p.CellPoint(1, 1));
        QVERIFY(p.Editor());
        // Widening the Property column pushes the Value column to the right, and the open editor
        // has to move with it.
        p.view->horizontalHeader()->resizeSection(0, 200);
        QCOMPARE(p.Editor()->geometry().left(), p.view->columnViewportPosition(1));
        p.window.resize(900, 300);
        // Retried because the layout may hand the new window size to the view only after events
        // have run.
        QTRY_COMPARE(p.Editor()->width(), p.view->columnWidth(1));
    }

    void editorFontIsEightPoints()
    {
        // Eight points in pixels, rounded to the nearest by the +36 before dividing by 72. At 96
        // dpi, (768 + 36) / 72 gives 11; at 120, 996 / 72 gives 13; at 144, 1188 / 72 gives 16.
        QCOMPARE(CInPlaceEdit::EditorFont(96).pixelSize(), 11);
        QCOMPARE(CInPlaceEdit::EditorFont(120).pixelSize(), 13);
        QCOMPARE(CInPlaceEdit::EditorFont(144).pixelSize(), 16);
        const QFont font = CInPlaceEdit::EditorFont(96);
        QCOMPARE(font.styleHint(), QFont::SansSerif);
        QCOMPARE(font.weight(), QFont::Normal);
        QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());
        Pane p({"a=1"});
        QTest::mouseDClick(p.view->viewport(), Qt::LeftButton, {}, p.CellPoint(0, 1));
        // Here the size follows the dpi of the screen the test runs on, so it is worked out with
        // the same formula and not fixed.
        QCOMPARE(p.Editor()->font().pixelSize(), (8 * p.Editor()->logicalDpiY() + 36) / 72);
    }

    // --- the frame's part -----------------------------------------------------------------

    void frameAddsAndParsesFromEitherPane()
    {
        CMainFrame frame;
        frame.show();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        CTreeStore& tree = frame.GetTree();
        const TreeItem root = AddElement(tree, "root", {{"p", "1"}});
        // Selecting the element is what fills the property rows, so this has to come before the
        // frame's commands and before the row count is read.
        tree.SelectItem(root);
        QCOMPARE(frame.GetRows().GetItemCount(), 1);

        // The frame's own handler: the dialog, then the row in the property pane.
        auto added = WhenModal<CAddPropertyDlg>([](CAddPropertyDlg*) {
            TypeIntoFocus("q");
            KeyIntoFocus(Qt::Key_Tab);
            TypeIntoFocus("2");
            KeyIntoFocus(Qt::Key_Return);
        });
        frame.OnAddProperty();
        QVERIFY(added->reached);
        QCOMPARE(frame.GetRows().GetItemText(1, 0) + "=" + frame.GetRows().GetItemText(1, 1), std::string("q=2"));

        // Parse from the property pane (its own handler) and from the tree pane (the frame's).
        for (const CMainFrame::Pane pane : {CMainFrame::Pane::Props, CMainFrame::Pane::Tree}) {
            frame.SetActivePane(pane);
            // Each pane adds a different name. With the same one twice, the second round would
            // raise the overwrite question, and the test ends by checking that nothing was asked.
            const QString pair = pane == CMainFrame::Pane::Props ? "r=\"3\"" : "s=\"4\"";
            auto parsed = WhenModal<CParsePropertyDlg>([pair](CParsePropertyDlg*) {
                TypeIntoFocus(pair);
                KeyIntoFocus(Qt::Key_Return);
            });
            frame.OnCommand(cmd::kParsePropertyString);
            QVERIFY(parsed->reached);
        }
        // The four rows are p from the start, q from the dialog, r parsed from the property pane
        // and s from the tree pane, so s is at index 3.
        QCOMPARE(frame.GetRows().GetItemCount(), 4);
        QCOMPARE(frame.GetRows().GetItemText(3, 0), std::string("s"));
        // The rows reach the record when the selection leaves the element.
        tree.SelectItem(TreeItem());
        // The tree item carries its record as plain integer data, so it is cast back to the
        // record's type before the properties are counted.
        auto* record = reinterpret_cast<CXMLItem*>(tree.GetItemData(root));
        QCOMPARE(record->GetPropertyCount(), 4);
        QVERIFY(m_prompt.m_shown.empty());
    }

    void frameDeletesAllPropertiesFromEitherPane_data()
    {
        QTest::addColumn<int>("pane");
        QTest::addColumn<int>("answer");
        for (const CMainFrame::Pane pane : {CMainFrame::Pane::Tree, CMainFrame::Pane::Props}) {
            const char* name = pane == CMainFrame::Pane::Tree ? "tree pane" : "property pane";
            QTest::newRow(qPrintable(QString(name) + ", Yes")) << int(pane) << int(MsgAnswer::Yes);
            QTest::newRow(qPrintable(QString(name) + ", No")) << int(pane) << int(MsgAnswer::No);
        }
    }
    void frameDeletesAllPropertiesFromEitherPane()
    {
        QFETCH(int, pane);
        QFETCH(int, answer);
        m_prompt.Clear();
        CMainFrame frame;
        frame.show();
        // Exposed is enough here, unlike in the tests that send keys: the command is called
        // directly and needs no active window.
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        CTreeStore& tree = frame.GetTree();
        const TreeItem root = AddElement(tree, "root", {{"p", "1"}, {"q", "2"}});
        tree.SelectItem(root);
        // Building the element must not count as a step to undo, so that after a No the Undo text
        // can be expected bare and after a Yes it names the deletion.
        frame.GetDocument().ClearHistory();
        frame.SetActivePane(CMainFrame::Pane(pane));
        m_prompt.m_answers = {MsgAnswer(answer)};
        frame.OnCommand(cmd::kDeleteAllProperties);

        // One question, the same from both panes; Yes is one step, and the record follows.
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>{str::kDeleteAllPropertiesAsk});
        QCOMPARE(m_prompt.m_shown[0].buttons, MsgButtons::YesNo);
        QCOMPARE(m_prompt.m_shown[0].icon, MsgIcon::Question);
        const bool yes = answer == int(MsgAnswer::Yes);
        QCOMPARE(frame.GetRows().GetItemCount(), yes ? 0 : 2);
        // The record is read while the element is still selected, so the deletion has to reach it
        // at once and may not wait for the selection to leave.
        QCOMPARE(CXMLEditorDoc::GetItemRecord(tree, root)->GetPropertyCount(), yes ? 0 : 2);
        // The Undo action's text is brought up to date first, since it is read right below.
        frame.UpdateActions();
        QCOMPARE(frame.GetAction(cmd::kEditUndo)->text(), QString(yes ? "&Undo Delete all properties" : "&Undo"));
        frame.GetDocument().SetModifiedFlag(false);
    }

    void frameCommitsAnOpenEditorBeforeACommand()
    {
        CMainFrame frame;
        frame.show();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        CTreeStore& tree = frame.GetTree();
        tree.SelectItem(AddElement(tree, "root", {{"p", "1"}}));
        CXMLEditorView* view = frame.GetRightPane();
        // Opens the editor on row 0 with "typed" in place of the stored "1". Nothing is written to
        // the rows until the edit is committed.
        view->BeginValueEdit(0, "typed");
        QVERIFY(view->InPlaceEditor());
        // A toolbar button takes no focus; its command still sees the edited rows.
        frame.OnCommand(cmd::kViewToolbar);
        // The command itself has nothing to do with properties, so the commit comes from the way
        // the frame runs commands, not from this one.
        QVERIFY(!view->InPlaceEditor());
        QCOMPARE(frame.GetRows().GetItemText(0, 1), std::string("typed"));
        frame.OnCommand(cmd::kViewToolbar);
    }

    void closingAsksAboutAnOpenEdit()
    {
        CMainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        CTreeStore& tree = frame.GetTree();
        tree.SelectItem(AddElement(tree, "root", {{"p", "1"}}));
        // With the flag cleared, the open edit is the only change left. The save question below
        // can therefore come only from that edit having been counted.
        frame.GetDocument().SetModifiedFlag(false);
        frame.GetRightPane()->BeginValueEdit(0, "typed");
        m_prompt.m_answers = {MsgAnswer::Cancel};
        QVERIFY(!frame.close());
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>{"Save changes to Untitled?"});
        // Cancel stops the closing but does not take back the edit: it was committed before the
        // question was asked.
        QCOMPARE(frame.GetRows().GetItemText(0, 1), std::string("typed"));
        m_prompt.m_answers = {MsgAnswer::No};
        QVERIFY(frame.close());
    }

    void keysInTheEditorAreTheEditors()
    {
        CMainFrame frame;
        frame.show();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        CTreeStore& tree = frame.GetTree();
        tree.SelectItem(AddElement(tree, "root", {{"p", "1"}, {"q", "2"}}));
        CXMLEditorView* view = frame.GetRightPane();
        frame.SetActivePane(CMainFrame::Pane::Props);
        view->selectRow(0);
        QTest::keyClick(view, Qt::Key_F2);
        QVERIFY(view->InPlaceEditor());
        QTest::keyClicks(view->InPlaceEditor(), "abc");
        // Looks the editor up on each call and names a missing one, so a key that wrongly closed
        // it shows "<closed>" in the failure instead of reading through a null pointer.
        auto text = [view] { return view->InPlaceEditor() ? view->InPlaceEditor()->text() : QString("<closed>"); };
        // Delete, Ctrl+Delete, Shift+Delete and Shift+Insert edit the text; they are not
        // the window's Delete property, Cut or Paste.
        QTest::keyClick(view->InPlaceEditor(), Qt::Key_Left);
        // The editor holds "1abc" with the caret moved to before the c, so Delete takes the c and
        // leaves "1ab".
        QTest::keyClick(view->InPlaceEditor(), Qt::Key_Delete);
        QCOMPARE(text(), QString("1ab"));
        QTest::keyClick(view->InPlaceEditor(), Qt::Key_Home);
        // From the start of the line, Ctrl+Delete removes up to the end of the word, here the
        // whole "1ab".
        QTest::keyClick(view->InPlaceEditor(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(text(), QString());
        QTest::keyClicks(view->InPlaceEditor(), "xy");
        QTest::keyClick(view->InPlaceEditor(), Qt::Key_Home, Qt::ShiftModifier);
        // Shift+Home has selected "xy" back from the end, and Shift+Delete cuts it to the
        // clipboard. The Shift+Insert below needs exactly that content to bring "xy" back.
        QTest::keyClick(view->InPlaceEditor(), Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(text(), QString());
        QTest::keyClick(view->InPlaceEditor(), Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(text(), QString("xy"));
        QTest::keyClick(view->InPlaceEditor(), Qt::Key_Return);
        QVERIFY(m_prompt.m_shown.empty());
        QCOMPARE(frame.GetRows().GetItemText(0, 1), std::string("xy"));
        // Both properties are still there, so none of the Delete keys reached the window's own
        // command.
        QCOMPARE(frame.GetRows().GetItemCount(), 2);
        QCOMPARE(QApplication::focusWidget(), view);
    }

    void contextMenuFollowsTheFramesRule()
    {
        CMainFrame frame;
        CTreeStore& tree = frame.GetTree();
        const TreeItem root = AddElement(tree, "root", {{"p", "1"}});
        const TreeItem text = AddText(tree, "t", root);
        tree.SelectItem(root);
        // The menu is created without a parent, so no widget would delete it. The unique_ptr owns
        // it, and the reset() below frees it before the next one is checked.
        std::unique_ptr<QMenu> menu(frame.GetRightPane()->CreateContextMenu(nullptr));
        // An entry in parentheses stands for a disabled one and "-" for a separator, so one
        // comparison covers the order, the texts and the state of the menu.
        QCOMPARE(MenuEntries(*menu),
                 QStringList({"&Add property...", "(&Delete property)", "-", "&Parse property string..."}));
        tree.SelectItem(text);
        menu.reset(frame.GetRightPane()->CreateContextMenu(nullptr));
        QCOMPARE(MenuEntries(*menu),
                 QStringList({"(&Add property...)", "(&Delete property)", "-", "(&Parse property string...)"}));
        // The rule's table: on the menu, and nothing else.
        const UpdateContext context{tree, frame.GetRows()};
        // Both commands exist in the program but are not on this menu, so the property menu's rule
        // has to answer false for them.
        QVERIFY(!IsPropertyMenuCommandEnabled(cmd::kDeleteItem, context));
        QVERIFY(!IsPropertyMenuCommandEnabled(cmd::kFileNew, context));
    }
};

// Supplies main() with a QApplication and runs the class. The moc file is included after it
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same file.
QTEST_MAIN(TestPropertyCommands)
#include "tst_propertycommands.moc"
