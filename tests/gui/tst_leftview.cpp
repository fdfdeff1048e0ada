// The tree pane on its own: images, the caret kept in step with the view, the rows
// moved between records and the property rows, renaming in place under the name
// rule, the mouse buttons, the context menu's rules and the write-back faults.

#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QWindow>
#include <QtTest>
#include <memory>

#include "frame/UpdateRules.h"
#include "gui/GuiTestSupport.h"
#include "model/StringTable.h"
#include "qt/QtClipboard.h"
#include "qt/QtUndoHistory.h"
#include "qt/TreeStoreModel.h"
#include "services/Prompt.h"
#include "store/ListRows.h"
#include "support/TreeDump.h"
#include "tree/LeftView.h"

using namespace guitest;

namespace {

// A document with its store, rows and undo history, and the pane over them.
struct Pane {
    // Members are built from top to bottom, so tree has to stand above doc, which takes it in its
    // initializer.
    CTreeStore tree;
    CListRows rows;
    CXMLEditorDoc doc{tree};
    CQtUndoHistory history;
    // Held by pointer so that the constructor can set up the document first, and the destructor
    // can drop the pane before it touches the document.
    std::unique_ptr<CLeftView> view;

    Pane()
    {
        doc.SetUndoHistory(&history);
        view = std::make_unique<CLeftView>(tree, doc, rows);
        // A fixed size gives the rows real rectangles, which the clicks below are aimed at.
        view->resize(400, 300);
        // The frame's rules, as the frame gives them.
        view->SetMenuRule([this](int id) {
            // The context is built anew on each call, so a rule asked later sees the selection,
            // the rows and the clipboard of that moment. A test may therefore fill the clipboard
            // after the pane exists.
            return IsTreeMenuCommandEnabled(id,
                                            UpdateContext{tree, rows, view->RemembersItem(), CQtClipboard().HasText()});
        });
    }
    ~Pane()
    {
        // The pane goes first, while the tree, rows and document it was given still stand. The
        // history is declared after doc and so is destroyed before it; detaching it here keeps the
        // document from holding a pointer to a dead object.
        view.reset();
        doc.ClearHistory();
        doc.SetUndoHistory(nullptr);
    }

    QModelIndex Index(TreeItem item) const { return view->Model()->indexFor(item); }
    void Click(TreeItem item, QPoint offset = {})
    {
        // visualRect answers in viewport coordinates, so the click goes to the viewport and not to
        // the view. The row must be visible: for an item under a collapsed parent the rectangle is
        // empty.
        const QRect rect = view->visualRect(Index(item));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center() + offset);
    }
    // Gives each row as name=value/image, so that one comparison covers the order, the texts and
    // the picture number: A with value 1 and picture 0 reads "A=1/0".
    QStringList Rows() const
    {
        QStringList out;
        for (int r = 0; r < rows.GetItemCount(); ++r)
            out << QString::fromStdString(rows.GetItemText(r, 0) + "=" + rows.GetItemText(r, 1) + "/" +
                                          std::to_string(rows.GetItemImage(r)));
        return out;
    }
};

// catalog > (book [b=2 A=1 a=3] > "XML & You", shelf, box [href Type VALUE hrefs])
struct Catalog : Pane {
    TreeItem catalog, book, text, shelf, box;
    Catalog()
    {
        catalog = AddElement(tree, "catalog", {{"version", "1"}});
        // The order b, A, a is not byte order, so a list that shows A, a, b has been sorted on the
        // way.
        book = AddElement(tree, "book", {{"b", "2"}, {"A", "1"}, {"a", "3"}}, catalog);
        text = AddText(tree, "XML & You", book);
        shelf = AddElement(tree, "shelf", {}, catalog);
        // These names exercise the choice of picture: href gets 1, Type 2 and VALUE 3, capitals
        // and all, while hrefs, one letter longer than href, stays at the plain 0.
        box = AddElement(tree, "box", {{"href", "h"}, {"Type", "t"}, {"VALUE", "v"}, {"hrefs", "s"}}, catalog);
        // Both parents are opened so that book, its text and the others have rows to click on.
        tree.Expand(catalog, TreeExpand::Expand);
        tree.Expand(book, TreeExpand::Expand);
        // Whatever building the tree did to the flag is wiped, so a later IsModified() speaks of
        // the test's own steps.
        doc.SetModifiedFlag(false);
        view->show();
    }
};

// Types text as keys; characters beyond ASCII arrive as key events with their text.
void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        // keyClick takes a plain char, which serves for ASCII. A letter such as U+00E9 is sent as
        // an unknown key that carries its text, and the line edit inserts that text.
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &press);
        }
    }
}

// Sends F2 to the view and looks for the line edit that in-place editing creates as its
// descendant. The result is null when no editor opened, so callers check it before use.
QLineEdit* OpenEditor(CLeftView& view)
{
    QTest::keyClick(&view, Qt::Key_F2);
    return view.findChild<QLineEdit*>();
}

} // namespace

// The fixture's m_prompt stands in for the message boxes: it hands out the answers queued in
// m_answers and records in m_shown what was asked. A test that expects a question queues its
// answer beforehand.
class TestLeftView : public QObject, protected PromptFixture {
    Q_OBJECT

private slots:
    void initTestCase() { IsolatePrompts(); }
    // Runs before each test and each data row, so counts of shown messages start from zero.
    void init() { m_prompt.Clear(); }

    void imagesAreTheThreePictures()
    {
        Catalog p;
        for (TreeItem item : {p.catalog, p.text}) {
            const QIcon icon = qvariant_cast<QIcon>(p.Index(item).data(Qt::DecorationRole));
            QVERIFY(!icon.isNull());
            QVERIFY(!icon.pixmap(16, 16).isNull()); // the picture itself loaded
        }
        QVERIFY(p.view->uniformRowHeights());
        QVERIFY(p.view->isHeaderHidden());
    }

    void selectingShowsPropertiesInByteOrderAndStoresThemBack()
    {
        Catalog p;
        // A real click, so the path from the mouse through the view to the store's selection is
        // covered as well.
        p.Click(p.book);
        QCOMPARE(p.tree.GetSelectedItem(), p.book);
        // Byte order puts capitals before small letters: A is 0x41, a is 0x61 and b is 0x62.
        QCOMPARE(p.Rows(), QStringList({"A=1/0", "a=3/0", "b=2/0"}));
        QVERIFY(!p.doc.IsModified()); // showing properties is not an edit

        // An edit in the rows reaches the record when the selection leaves the element,
        // and so marks the document.
        p.rows.SetItemText(1, 1, "changed");
        // Row 1 is the property a, so its value goes from 3 to "changed". Selecting box takes the
        // selection off book, and that is the moment book's rows are written to its record.
        p.Click(p.box);
        QVERIFY(p.doc.IsModified());
        QCOMPARE(p.Rows(), QStringList({"Type=t/2", "VALUE=v/3", "href=h/1", "hrefs=s/0"}));
        QCOMPARE(DumpTree(p.tree), std::string("catalog [version=1]\n"
                                               "  book [A=1 a=changed b=2]\n"
                                               "    \"XML & You\"\n"
                                               "  shelf\n"
                                               "  box [Type=t VALUE=v href=h hrefs=s]\n"));

        // A text item and nothing selected leave the rows empty.
        p.Click(p.text);
        QCOMPARE(p.rows.GetItemCount(), 0);
        p.Click(p.box);
        // A null handle takes the selection away altogether.
        p.tree.SelectItem({});
        QCOMPARE(p.rows.GetItemCount(), 0);
    }

    void emptyValuedPropertiesSurviveSelection()
    {
        // A file may give a property an empty value; showing and leaving the element
        // must not lose it.
        Pane p;
        const TreeItem a = AddElement(p.tree, "a", {{"empty", ""}, {"id", "x"}});
        const TreeItem b = AddElement(p.tree, "b", {}, a);
        p.view->show();
        p.tree.SelectItem(a);
        QCOMPARE(p.Rows(), QStringList({"empty=/0", "id=x/0"}));
        // Leaving a writes its rows back. The dump must still list the property named empty, which
        // would be gone if the write-back skipped rows without a value.
        p.tree.SelectItem(b);
        QCOMPARE(DumpTree(p.tree), std::string("a [empty= id=x]\n  b\n"));
    }

    void writeBackNeverTouchesAFreedRecord()
    {
        // Run under the address sanitizer: every path that frees the selected element's
        // record while its rows are shown.
        Catalog p;
        p.Click(p.book);
        QCOMPARE(p.rows.GetItemCount(), 3);
        // Book is still selected with three rows on show. If the pane stored those rows once the
        // records were gone, it would write into freed memory.
        p.doc.ClearTree(); // New, Open and Close do this
        QCOMPARE(p.rows.GetItemCount(), 0);
        QVERIFY(!p.tree.GetSelectedItem());

        // Deleting the selected subtree: records first, then the items; the caret moves on.
        const TreeItem root = AddElement(p.tree, "r");
        // Two siblings with different properties, so that rows of x written to y by mistake would
        // show up in the dump.
        const TreeItem x = AddElement(p.tree, "x", {{"k", "1"}}, root);
        const TreeItem y = AddElement(p.tree, "y", {{"m", "2"}}, root);
        p.tree.SelectItem(x);
        // This frees the record but leaves the item in the tree, a state in which a write-back has
        // an item and nowhere to store.
        p.doc.DeleteItemRecords(x);
        p.view->StoreItemProperties(x); // zero data: nothing happens
        // Removing the selected item moves the caret to its sibling y. That change of selection
        // comes while the rows of x are still listed, so the write-back meets an item without a
        // record.
        QVERIFY(p.tree.DeleteItem(x));
        QCOMPARE(p.tree.GetSelectedItem(), y);
        QCOMPARE(p.Rows(), QStringList({"m=2/0"}));
        // The wait lets the event loop run, in case the view's own current index follows the store
        // a little later.
        QTRY_COMPARE(p.view->currentIndex(), p.Index(y));
        p.view->StoreItemProperties(x); // stale handle: nothing happens
        QCOMPARE(DumpTree(p.tree), std::string("r\n  y [m=2]\n"));
    }

    void viewAndCaretStayInStep()
    {
        Catalog p;
        // From the store to the view first; the arrow keys then test the way back. Shelf has no
        // children, so Down goes to its next sibling, box, and Up returns.
        p.tree.SelectItem(p.shelf);
        QCOMPARE(p.view->currentIndex(), p.Index(p.shelf));
        QVERIFY(p.view->selectionModel()->isSelected(p.Index(p.shelf)));
        QTest::keyClick(p.view.get(), Qt::Key_Down);
        QCOMPARE(p.tree.GetSelectedItem(), p.box);
        QTest::keyClick(p.view.get(), Qt::Key_Up);
        QCOMPARE(p.tree.GetSelectedItem(), p.shelf);

        // Expanding goes both ways too.
        p.tree.Expand(p.book, TreeExpand::Collapse);
        // The store was collapsed and the view must follow; the next two lines go from the view to
        // the store.
        QVERIFY(!p.view->isExpanded(p.Index(p.book)));
        p.view->expand(p.Index(p.book));
        QVERIFY(p.tree.IsExpanded(p.book));
    }

    void leftPressAnywhereOnTheRowSelectsIt()
    {
        Catalog p;
        // In the indentation, left of the picture and the label.
        const QRect rect = p.view->visualRect(p.Index(p.text));
        // Two pixels from the left edge is well inside the indentation, because the text item lies
        // two levels below the root. The height comes from the row's own rectangle.
        QTest::mouseClick(p.view->viewport(), Qt::LeftButton, {}, QPoint(2, rect.center().y()));
        QCOMPARE(p.tree.GetSelectedItem(), p.text);
    }

    void rightPressSelectsTheItemUnderIt()
    {
        Catalog p;
        p.tree.SelectItem(p.catalog);
        // Only the press: the release would open the menu.
        QTest::mousePress(p.view->viewport(), Qt::RightButton, {}, RowPoint(p.view.get(), p.Index(p.shelf)));
        // The store and the view are both checked, since a press could move the one without the
        // other.
        QCOMPARE(p.tree.GetSelectedItem(), p.shelf);
        QCOMPARE(p.view->currentIndex(), p.Index(p.shelf));
    }

    // Each row gives the typed text, the label that results and the messages expected in order.
    // Characters that the name rule refuses are dropped with one message; a name with nothing left
    // becomes "A" with another.
    void rename_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("messages");
        const QString escape = str::kEscapeCharsRemoved;
        const QString empty = str::kEmptyNameNotAllowed;
        QTest::newRow("valid") << "volume_2"
                               << "volume_2" << QStringList();
        // The leading digit and the space both go, which leaves "stitem", yet there is one message
        // and not one per character.
        QTest::newRow("1st item") << "1st item"
                                  << "stitem" << QStringList{escape};
        // All three digits are dropped, so the empty-name message follows the first one and the
        // label falls back to "A".
        QTest::newRow("123") << "123"
                             << "A" << QStringList{escape, empty};
        QTest::newRow("empty") << ""
                               << "A" << QStringList{empty};
        QTest::newRow("xsl:template") << "xsl:template"
                                      << "xsltemplate" << QStringList{escape};
        // The two bytes are the UTF-8 form of one accented letter. The rule keeps it, so it is not
        // limited to ASCII letters.
        QTest::newRow("accented") << QString::fromUtf8("caf\xc3\xa9") << QString::fromUtf8("caf\xc3\xa9")
                                  << QStringList();
    }
    void rename()
    {
        QFETCH(QString, typed);
        QFETCH(QString, label);
        QFETCH(QStringList, messages);
        Catalog p;
        p.Click(p.book);
        QLineEdit* editor = OpenEditor(*p.view);
        QVERIFY(editor);
        QCOMPARE(editor->text(), QString("book"));
        // The old name is cleared first, so what is committed is exactly what the data row types.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        TypeText(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // Return commits the edit, but the new label may arrive through the event loop, hence the
        // retry. The messages are read after it, once the rename has run its course.
        QTRY_COMPARE(QString::fromStdString(std::string(p.tree.GetItemText(p.book))), label);
        QStringList shown;
        for (const auto& s : m_prompt.m_shown) {
            shown << QString::fromStdString(s.text);
            QCOMPARE(s.buttons, MsgButtons::Ok);
        }
        QCOMPARE(shown, messages);
        // Only the label changes; the record stays. Renaming is an edit.
        QVERIFY(CXMLEditorDoc::GetItemRecord(p.tree, p.book) != nullptr);
        // Every data row ends in a label other than "book", including the fallback "A", so the
        // document must be marked in each of them.
        QCOMPARE(p.doc.IsModified(), label != "book");
    }

    void escapeCancelsRenamingSilently()
    {
        Catalog p;
        p.Click(p.book);
        QLineEdit* editor = OpenEditor(*p.view);
        QVERIFY(editor);
        // Committed, this text would break the name rule and bring up a message, so silence shows
        // that Escape threw it away.
        QTest::keyClicks(editor, "1 2 3");
        QTest::keyClick(editor, Qt::Key_Escape);
        // A closed editor may live on hidden until the event loop deletes it, so being gone and
        // being invisible both count.
        QTRY_VERIFY(!p.view->findChild<QLineEdit*>() || !p.view->findChild<QLineEdit*>()->isVisible());
        QTest::qWait(20); // a queued edit report would arrive by now
        QCOMPARE(p.tree.GetItemText(p.book), std::string_view("book"));
        QVERIFY(m_prompt.m_shown.empty());
        QVERIFY(!p.doc.IsModified());
    }

    void textItemsAreNotRenamedInPlace()
    {
        Catalog p;
        p.Click(p.text);
        QTest::keyClick(p.view.get(), Qt::Key_F2);
        // Gives an editor that opens through the event loop time to appear before its absence is
        // checked.
        QTest::qWait(20);
        QVERIFY(!p.view->findChild<QLineEdit*>());
    }

    void slowClickRenamesOnlyTheSelectedItem()
    {
        Catalog p;
        // Another item is selected beforehand, so the click on shelf changes the selection and
        // does not land on an item already selected.
        p.tree.SelectItem(p.catalog);
        // The first click selects; it does not start an edit, however long one waits.
        p.Click(p.shelf);
        // The wait outlasts the double-click interval, after which a slow click would have opened
        // the editor.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QVERIFY(!p.view->findChild<QLineEdit*>());
        // A second, slow click on the selected item does.
        p.Click(p.shelf);
        QTRY_VERIFY(p.view->findChild<QLineEdit*>() != nullptr);
    }

    // A click on the selected element renames it once the double-click interval has
    // passed without a second click; a double click, or a second click however it comes,
    // leaves no editor open.
    void slowClickWaitsForTheDoubleClickInterval_data()
    {
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<bool>("renames");
        QTest::newRow("one click") << "one" << true;
        QTest::newRow("a double click") << "double" << false;
        QTest::newRow("two clicks not taken for a double click") << "two" << false;
    }
    void slowClickWaitsForTheDoubleClickInterval()
    {
        QFETCH(QString, clicks);
        QFETCH(bool, renames);
        Catalog p;
        p.tree.SelectItem(p.shelf);
        // The double-click case sends its events through the native window, which has to be on
        // screen by then.
        QVERIFY(QTest::qWaitForWindowExposed(p.view.get()));
        const QPoint pt = RowPoint(p.view.get(), p.Index(p.shelf));
        if (clicks == "double") {
            // Through the window, which makes the second press a double click.
            QWindow* window = p.view->window()->windowHandle();
            // The pane is its own top-level window here, so the point is mapped from the viewport
            // to the view to become a window position.
            QTest::mouseDClick(window, Qt::LeftButton, {}, p.view->viewport()->mapTo(p.view.get(), pt));
        } else {
            // Events sent straight to a widget arrive as plain presses. A second click made this
            // way is therefore not turned into a double click, which is the third data row's case.
            QTest::mouseClick(p.view->viewport(), Qt::LeftButton, {}, pt);
            if (clicks == "two")
                QTest::mouseClick(p.view->viewport(), Qt::LeftButton, {}, pt);
        }
        // Visibility is tested as well, because a closed editor can remain a child for a while.
        const auto editorOpen = [&p] {
            const QLineEdit* editor = p.view->findChild<QLineEdit*>();
            return editor && editor->isVisible();
        };
        if (renames) {
            QTRY_VERIFY(editorOpen());
            QCOMPARE(p.view->findChild<QLineEdit*>()->text(), QString("shelf"));
        } else {
            // Waits 300 ms past the interval, so that a rename merely delayed would be caught.
            QTest::qWait(QApplication::doubleClickInterval() + 300);
            QVERIFY(!editorOpen());
        }
        QCOMPARE(p.tree.GetItemText(p.shelf), std::string_view("shelf"));
    }

    void contextMenu_data()
    {
        // An entry in brackets is one the menu rule has switched off, and "-" is a separator.
        // Paste depends on the clipboard text and "Delete all properties" on rows being listed, so
        // the data rows vary both.
        QTest::addColumn<QString>("select"); // "", "book" (rows), "shelf" (no rows), "text", "comment"
        QTest::addColumn<bool>("clipboardText");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("nothing selected")
            << "" << false << QStringList{"(&Copy to clipboard)", "(&Paste from clipboard)",  "-",
                                          "(&Add property...)",   "(Delete a&ll properties)", "-",
                                          "(&Delete item)",       "(&Insert item)",           "-",
                                          "(Insert co&mment...)", "(Comment ou&t)",           "(&Uncomment)"};
        QTest::newRow("element with properties")
            << "book" << true << QStringList{"&Copy to clipboard", "&Paste from clipboard",  "-",
                                             "&Add property...",   "Delete a&ll properties", "-",
                                             "&Delete item",       "&Insert item",           "-",
                                             "Insert co&mment...", "Comment ou&t",           "(&Uncomment)"};
        QTest::newRow("element without properties") << "shelf" << false
                                                    << QStringList{"&Copy to clipboard",
                                                                   "(&Paste from clipboard)",
                                                                   "-",
                                                                   "&Add property...",
                                                                   "(Delete a&ll properties)",
                                                                   "-",
                                                                   "&Delete item",
                                                                   "&Insert item",
                                                                   "-",
                                                                   "Insert co&mment...",
                                                                   "Comment ou&t",
                                                                   "(&Uncomment)"};
        // An item that is not an element takes neither properties nor children, so those entries
        // are off. A separator and "Edit item" are added, which makes 14 actions where an element
        // has 12.
        QTest::newRow("text item") << "text" << true
                                   << QStringList{"&Copy to clipboard",
                                                  "&Paste from clipboard",
                                                  "-",
                                                  "(&Add property...)",
                                                  "(Delete a&ll properties)",
                                                  "-",
                                                  "&Delete item",
                                                  "(&Insert item)",
                                                  "-",
                                                  "Insert co&mment...",
                                                  "Comment ou&t",
                                                  "(&Uncomment)",
                                                  "-",
                                                  "Edit item"};
        // Here the last pair swaps: a comment can be uncommented but not commented out again.
        QTest::newRow("comment") << "comment" << false
                                 << QStringList{"&Copy to clipboard",
                                                "(&Paste from clipboard)",
                                                "-",
                                                "(&Add property...)",
                                                "(Delete a&ll properties)",
                                                "-",
                                                "&Delete item",
                                                "(&Insert item)",
                                                "-",
                                                "Insert co&mment...",
                                                "(Comment ou&t)",
                                                "&Uncomment",
                                                "-",
                                                "Edit item"};
    }
    void contextMenu()
    {
        QFETCH(QString, select);
        QFETCH(bool, clipboardText);
        QFETCH(QStringList, entries);
        Catalog p;
        // The comment is added in every data row, and before the selection is set, so that an
        // effect of the insertion on the caret cannot reach the check.
        const TreeItem comment = p.doc.InsertMarkup(p.catalog, InsertPos::AtLast(), TreeKind::Comment, "c");
        const std::map<QString, TreeItem> items{
            {"", {}}, {"book", p.book}, {"shelf", p.shelf}, {"text", p.text}, {"comment", comment}};
        p.tree.SelectItem(items.at(select));
        if (clipboardText)
            QGuiApplication::clipboard()->setText("some text");
        else
            QGuiApplication::clipboard()->clear();
        // The menu is built without being opened. It has no parent, so the unique_ptr must delete
        // it.
        std::unique_ptr<QMenu> menu(p.view->CreateContextMenu(nullptr));
        QCOMPARE(MenuEntries(*menu), entries);
        // The ids are the commands'.
        QCOMPARE(menu->actions().at(3)->data().toInt(), 32772);
        QCOMPARE(menu->actions().at(4)->data().toInt(), 32773);
    }

    void rightReleaseAndMenuKeysOpenTheMenu()
    {
        Catalog p;
        p.view->setFocus();
        // Opening the menu holds the caller until it closes. The queued call runs inside that
        // wait, checks the menu and closes it, so it must be queued before the event that opens
        // the menu, or the test would hang there.
        auto expectMenu = [](int actions) {
            QTimer::singleShot(0, [actions] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                QVERIFY(menu);
                QCOMPARE(menu->actions().size(), actions);
                menu->close();
            });
        };
        const QPoint shelf = RowPoint(p.view.get(), p.Index(p.shelf));
        expectMenu(12);
        QTest::mousePress(p.view->viewport(), Qt::RightButton, {}, shelf);
        QTest::mouseRelease(p.view->viewport(), Qt::RightButton, {}, shelf);
        // No popup may be left: the menu was opened and closed within the release.
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(p.tree.GetSelectedItem(), p.shelf);
        p.tree.SelectItem(p.text);
        expectMenu(14); // with Edit item
        // The keys have no mouse position to go by; the 14 actions show that the menu belongs to
        // the selected text item.
        QTest::keyClick(p.view.get(), Qt::Key_F10, Qt::ShiftModifier);
        expectMenu(14);
        QTest::keyClick(p.view.get(), Qt::Key_Menu);
        QVERIFY(!QApplication::activePopupWidget());
    }

    void deleteAllPropertiesAsksFirst()
    {
        Catalog p;
        p.Click(p.book);
        // No comes first: the rows and the modified flag must come through untouched, so the later
        // changes can be put down to Yes.
        m_prompt.m_answers = {MsgAnswer::No};
        p.view->OnDeleteAllProperties();
        QCOMPARE(p.rows.GetItemCount(), 3);
        QVERIFY(!p.doc.IsModified());
        m_prompt.m_answers = {MsgAnswer::Yes};
        p.view->OnDeleteAllProperties();
        QCOMPARE(p.rows.GetItemCount(), 0);
        QCOMPARE(m_prompt.m_shown.size(), size_t(2));
        QCOMPARE(m_prompt.m_shown[0].text, std::string(str::kDeleteAllPropertiesAsk));
        QCOMPARE(m_prompt.m_shown[0].buttons, MsgButtons::YesNo);
        QCOMPARE(m_prompt.m_shown[0].icon, MsgIcon::Question);
        QVERIFY(p.doc.IsModified());
        // Leaving book stores its now empty row list, which is what takes the properties off the
        // record.
        p.Click(p.shelf);
        // The first line has 20 characters with its line break and "  book" with its own has 7,
        // which makes 27. The break right after book shows that no property list follows.
        QCOMPARE(DumpTree(p.tree).substr(0, 27), std::string("catalog [version=1]\n  book\n"));
    }

    void rememberedItemsAreForgottenWithTheirRecords()
    {
        Catalog p;
        p.view->m_hCopiedItem = p.text; // below book
        p.doc.DeleteItemRecords(p.book);
        // Text goes with its parent, so the check below shows that the remembered handle is
        // dropped for items under the deleted one too.
        p.tree.DeleteItem(p.book);
        QVERIFY(!p.view->m_hCopiedItem);
        p.view->m_hCutItem = p.shelf;
        p.view->m_hCopiedItem = {};
        // The cut item alone is enough to count as remembered, as the copied one has just been
        // cleared.
        QVERIFY(p.view->RemembersItem());
        p.doc.ClearTree();
        QVERIFY(!p.view->m_hCutItem);
        QVERIFY(!p.view->RemembersItem());
    }
};

// The macro supplies main() with an application object. The moc include below is needed because
// the class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestLeftView)
#include "tst_leftview.moc"
