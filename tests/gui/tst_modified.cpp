// What marks the document, in the window, by real events: every command of the command
// table and every way of editing (the menus, the keys, the toolbar, the context menus,
// dragging items and property rows with and without Ctrl, the clipboard, renaming and
// editing values in place, the dialogs). An edit marks the document and its title shows
// the "*"; undo back to the saved state clears both, redo brings them back. What is no
// edit marks nothing, and Save, Save As, New and Open leave the document clean.

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <QtTest>
#include <functional>
#include <memory>
#include <set>

#include "frame/AboutDlg.h"
#include "frame/CommandTable.h"
#include "frame/MainFrame.h"
#include "frame/ProductsDlg.h"
#include "gui/DialogDriver.h"
#include "gui/GuiTestSupport.h"
#include "model/StringTable.h"
#include "props/AddPropertyDlg.h"
#include "props/InPlaceEdit.h"
#include "props/ParsePropertyDlg.h"
#include "props/XMLEditorView.h"
#include "qt/ListRowsModel.h"
#include "qt/QtClipboard.h"
#include "qt/TreeStoreModel.h"
#include "results/ProblemsPane.h"
#include "results/XPathPane.h"
#include "services/Clipboard.h"
#include "support/TestSupport.h"
#include "tree/EditItemDlg.h"
#include "tree/FindDlg.h"
#include "tree/InsertItemDlg.h"
#include "tree/LeftView.h"

using namespace guitest;

namespace {

// A move with buttons held (QTest::mouseMove carries none).
void Move(QWidget* w, QPoint pt, Qt::KeyboardModifiers mods = {})
{
    // Moves name no button of their own, only the ones held, here the left. Sending the event
    // directly delivers it before the call returns, and it needs no real pointer.
    QMouseEvent ev(QEvent::MouseMove, QPointF(pt), QPointF(w->mapToGlobal(pt)), Qt::NoButton, Qt::LeftButton, mods);
    QApplication::sendEvent(w, &ev);
}

// Clicks the dialog's default button (OK, Parse, Close) with the mouse.
void ClickDefault(QDialog* dlg)
{
    for (QPushButton* b : dlg->findChildren<QPushButton*>()) {
        if (b->isDefault()) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    }
    // This ends only the helper: the failure is recorded, but the calling step goes on.
    QFAIL("the dialog has no default button");
}

// What a gesture does to the document.
enum class Effect {
    Edit,    // one undo step: marked, clean after undo, marked after redo
    NoEdit,  // nothing marked, nothing to undo
    Cleans,  // after an edit: clean again (a save, or a new or opened document)
    KeepsIt, // after an edit: still marked (closing cancelled)
};

} // namespace

// Declared ahead because Gesture's function pointer takes a TestModified, while the class in turn
// returns a list of Gestures.
class TestModified;

namespace {

// One row of the gesture table. run is a plain function pointer, so its lambda can't capture
// anything and reaches the window through t. An empty command list marks a gesture that goes
// through no command id, such as a drag; it adds nothing to the coverage check.
struct Gesture {
    const char* name;
    std::vector<int> commands; // the command table's ids this gesture runs
    Effect effect;
    void (*run)(TestModified& t);
};

} // namespace

// Runs each table row against a freshly opened catalogue and judges the result by its Effect. The
// fixture is a protected base, which the table's lambdas can't reach, so the public helpers below
// pass on what they need.
class TestModified : public QObject, protected FrameFixture {
    Q_OBJECT

public:
    // catalog [version=1] > (book [empty= id=b1 lang=en] > title > "XML & You", book [id=b2])
    TreeItem Root() { return Tree().GetRootItem(); }
    // Looked up by position at each call, not remembered. Once a gesture has moved or removed a
    // book, the same n may give another item or none.
    TreeItem Book(int n) { return Tree().GetChildAt(Root(), n); }
    TreeItem Title() { return Tree().GetChildItem(Book(0)); }
    TreeItem Text() { return Tree().GetChildItem(Title()); }

    CTreeStore& Tree() { return Frame().GetTree(); }
    CLeftView* Left() { return Frame().GetLeftPane(); }
    CXMLEditorView* Right() { return Frame().GetRightPane(); }
    QWidget* TreePort() { return Left()->viewport(); }
    QWidget* ListPort() { return Right()->viewport(); }
    // The item has to have a row on show, so its ancestors must be expanded before a point is
    // asked for.
    QPoint At(TreeItem item) { return RowPoint(Left(), Left()->Model()->indexFor(item)); }
    QPoint RowOf(int row) { return RowPoint(Right(), Right()->Model()->index(row, 0)); }
    // A point of the list's viewport over a tree row (the list holds the mouse).
    QPoint ListPointOver(TreeItem item) { return ListPort()->mapFrom(&Frame(), TreePort()->mapTo(&Frame(), At(item))); }
    CMainFrame& Win() { return Frame(); }
    CScriptedPrompt& Prompts() { return m_prompt; }
    std::string PathOf(const char* name) const { return Path(name); }

    // Goes round several times because handling one event may post others, which a single pass
    // could leave waiting.
    void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // The keys go to the pane with the focus, through the window's shortcuts.
    void Key(QWidget* pane, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The shortcut of a disabled action does not fire, so the enabled states are brought up to
        // date with the current selection before the key is sent.
        Frame().UpdateActions();
        QTest::keyClick(pane, key, mods);
        Settle();
    }
    void Focus(QWidget* pane)
    {
        // A widget has the keyboard focus only while its window is active, so the frame comes
        // first. The wait allows for activation arriving late.
        ActivateFrame();
        pane->setFocus();
        QTRY_VERIFY(pane->hasFocus());
    }
    void ClickRow(TreeItem item)
    {
        QTest::mouseClick(TreePort(), Qt::LeftButton, {}, At(item));
        Settle();
        // Later steps act on the selection, so a click that missed its row is reported here and
        // not as a puzzling result further on.
        QCOMPARE(Tree().GetSelectedItem(), item);
    }
    // A command of the main menu, clicked there.
    void ClickMenu(const char* title, int id)
    {
        // Opens the popup by a click on the bar and then clicks the entry's own rectangle, so the
        // menu is used as a user would use it. The title must equal the bar entry's text exactly.
        QMenuBar* bar = Frame().menuBar();
        QAction* top = nullptr;
        for (QAction* a : bar->actions()) {
            if (a->text() == QString::fromUtf8(title))
                top = a;
        }
        QVERIFY(top && top->menu());
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
        QMenu* popup = top->menu();
        QTRY_VERIFY(popup->isVisible());
        QAction* action = Frame().GetAction(id);
        // Asked only once the menu is open. A click on a greyed entry would do nothing, and the
        // gesture would then fail for an unclear reason.
        QVERIFY(action->isEnabled());
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(action).center());
        Settle();
    }
    void ClickToolButton(int id)
    {
        Frame().UpdateActions();
        // The toolbar gives no widget for an action it does not hold, so the check below covers
        // both a missing button and a greyed one.
        QWidget* button = Frame().GetToolBar()->widgetForAction(Frame().GetAction(id));
        QVERIFY(button && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    }
    // A context menu's entry, clicked once the menu is open. The tree pane's menu opens
    // on a right click at pt of its viewport; the property pane's on the context-menu
    // event the platform sends for it.
    void ClickContextMenu(QWidget* viewport, QPoint pt, const char* entry)
    {
        // Set up before the menu is opened, since opening it may not return until the menu has
        // closed. The zero timer runs in whichever event loop comes next. It refers to the local
        // flag, so it has to fire before this function ends.
        bool clicked = false;
        QTimer::singleShot(0, [&clicked, entry] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction* a : menu->actions()) {
                if (a->text() == QString::fromUtf8(entry) && a->isEnabled()) {
                    // Set before the click, because the chosen command may open a dialog and keep
                    // the click from returning until that is answered.
                    clicked = true;
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                    return;
                }
            }
            // The entry is absent or greyed. Closing the menu lets the waiting call return, and
            // the check of the flag at the end then names the entry.
            menu->close();
        });
        if (viewport == TreePort()) {
            QTest::mouseClick(viewport, Qt::RightButton, {}, pt);
        } else {
            QContextMenuEvent event(QContextMenuEvent::Mouse, pt, viewport->mapToGlobal(pt));
            QApplication::sendEvent(viewport, &event);
        }
        Settle();
        QVERIFY2(clicked, entry);
    }
    // Press on a row of the source's list, move far enough to start, then to the target
    // row of the tree, and let go there.
    void DragRowsOnto(TreeItem target, Qt::KeyboardModifiers mods)
    {
        // The press carries no modifiers; they come with the moves and the release. One pixel
        // beyond the start distance is enough to turn the press into a drag, which is verified
        // before the pointer goes on to the tree.
        const QPoint start = RowOf(0);
        QTest::mousePress(ListPort(), Qt::LeftButton, {}, start);
        Move(ListPort(), start + QPoint(0, QApplication::startDragDistance() + 1), mods);
        QVERIFY(Right()->IsDragging());
        Move(ListPort(), ListPointOver(target), mods);
        QTest::mouseRelease(ListPort(), Qt::LeftButton, mods, ListPointOver(target));
        Settle();
    }
    void DragItemOnto(TreeItem source, TreeItem target, Qt::KeyboardModifiers mods)
    {
        // Unlike the row drag, the press carries the modifiers too. All events go to the tree's
        // viewport, since source and target both lie in it.
        const QPoint start = At(source);
        QTest::mousePress(TreePort(), Qt::LeftButton, mods, start);
        Move(TreePort(), start + QPoint(0, QApplication::startDragDistance() + 1), mods);
        QVERIFY(Left()->IsDragging());
        Move(TreePort(), At(target), mods);
        QTest::mouseRelease(TreePort(), Qt::LeftButton, mods, At(target));
        Settle();
    }
    // The first book's rows shown, its first row ("empty") selected by a click.
    void SelectFirstRow()
    {
        ClickRow(Book(0));
        QTest::mouseClick(ListPort(), Qt::LeftButton, {}, RowOf(0));
        Settle();
        QVERIFY(Frame().GetRows().IsSelected(0));
    }
    // A modal dialog answered from the inside; fails the gesture when none came.
    template <class Dialog> std::shared_ptr<DialogRun> When(std::function<void(Dialog*)> steps)
    {
        // Has to be called before the gesture that opens the dialog, as that call may return only
        // after the dialog is closed. Callers keep the result and look afterwards at whether the
        // dialog was reached and whether it was left open.
        return WhenModalOpens<Dialog>(&Frame(), std::move(steps));
    }

private:
    // Declared before the scope that is built on it. Members are destroyed in reverse order, so
    // the scope goes first.
    CQtClipboard m_clipboard;
    std::unique_ptr<CClipboardScope> m_clipboardScope;
    std::string m_saved; // the bytes of the file as opened

    // The bytes a save would write now.
    std::string Saved()
    {
        // Writes into memory, so looking at the document neither touches the file nor counts as a
        // save. Comparing bytes also catches changes that the modified flag would miss.
        CStringSink sink;
        Frame().GetDocument().SaveTree(sink);
        return sink.m_bytes;
    }
    // What the window manager shows: Qt puts the "*" where the title has "[*]".
    QString ShownTitle() { return Frame().windowHandle()->title(); }
    // Flag and window title are checked together, so neither can lag behind the other. The title
    // is spelled out for catalog.xml; a gesture that ends with another document can't use this
    // check.
    void VerifyMarked(bool marked)
    {
        QCOMPARE(Frame().GetDocument().IsModified(), marked);
        QCOMPARE(ShownTitle(), marked ? QString("catalog.xml* - Veltrin") : QString("catalog.xml - Veltrin"));
    }
    // An edit that marks the document, before a gesture that saves or drops it.
    void EditFirst()
    {
        // Gives the second book a "lang" property through the pane, without a dialog. It is also
        // the step that the Undo and Redo gesture takes back, and it leaves the second book
        // selected.
        ClickRow(Book(1));
        Right()->AddPropertyRow("lang", "de");
        VerifyMarked(true);
    }

    // Only declared here: the table's lambdas call members of this class, so the table has to
    // follow the complete class.
    static const std::vector<Gesture>& Gestures();

private slots:
    void initTestCase()
    {
        // Done once for the whole run. The clipboard scope is a member, so it lasts through all
        // gestures and not just through this function.
        IsolatePrompts();
        m_clipboardScope = std::make_unique<CClipboardScope>(m_clipboard);
    }
    void init()
    {
        // Runs before each table row, so a gesture can't inherit answers, selection or undo steps
        // from the one before it.
        m_prompt.Clear();
        // The saved catalogue with a comment in its second book, for Uncomment.
        QByteArray catalog = kSavedCatalog;
        // Gives the otherwise empty second book one child, a comment holding an isbn element. If
        // this pattern no longer occurred in the saved catalogue, replace would change nothing and
        // Uncomment would find no item.
        catalog.replace("<book id=\"b2\"></book>\r\n\r\n",
                        "<book id=\"b2\">\r\n        <!--<isbn></isbn>-->\r\n    </book>\r\n");
        WriteBytes(File("catalog.xml"), catalog);
        WriteBytes(File("other.xml"), "<other/>");
        ShowFrame(QSize(900, 500));
        QVERIFY(Frame().OpenDocumentFile(Path("catalog.xml")));
        // Opened from the root down, so that both books, the title and its text have rows to
        // click. The second book stays closed, and a gesture that needs its comment opens it.
        Tree().Expand(Root(), TreeExpand::Expand);
        Tree().Expand(Book(0), TreeExpand::Expand);
        Tree().Expand(Title(), TreeExpand::Expand);
        Settle();
        // The reference for the whole gesture, taken after the tree was expanded. An Edit has to
        // differ from it and come back to it on undo; a NoEdit must still equal it.
        m_saved = Saved();
        VerifyMarked(false);
        Focus(Left());
    }
    void cleanup() { CloseFrame(); }

    void everyCommandHasAGesture()
    {
        // Collects the ids named by all gestures and looks up each command of the table. A command
        // added there without a gesture here fails by its number.
        std::set<int> covered;
        for (const Gesture& g : Gestures())
            covered.insert(g.commands.begin(), g.commands.end());
        for (const CommandInfo& c : Commands())
            QVERIFY2(covered.count(c.id), qPrintable(QString("command %1 has no gesture").arg(c.id)));
        // These context-menu commands are asked for by name, in addition to the loop over the
        // command table.
        for (const int id : {int(cmd::kCopyToClipboard), int(cmd::kPasteFromClipboard), int(cmd::kEditItem)})
            QVERIFY2(covered.count(id), qPrintable(QString("context command %1 has no gesture").arg(id)));
    }

    void gesture_data()
    {
        // The row holds just a position in the table, because a column's type must be known to
        // Qt's type system and Gesture is not registered with it. The gesture's name becomes the
        // row's name.
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < Gestures().size(); ++i)
            QTest::newRow(Gestures()[i].name) << int(i);
    }
    void gesture()
    {
        QFETCH(int, index);
        const Gesture& g = Gestures()[size_t(index)];
        // Only the Edit case uses this number, and that case has no preparing edit, so it counts
        // the steps there were before the gesture itself.
        const int stepsBefore = Frame().GetUndoHistory().Count();
        // These two effects say something about a changed document, so there has to be a change
        // first.
        if (g.effect == Effect::Cleans || g.effect == Effect::KeepsIt)
            EditFirst();
        g.run(*this);
        // A failed check inside the gesture leaves only its lambda or helper. Without this return
        // the checks below would add follow-on failures about a half-done gesture.
        if (QTest::currentTestFailed())
            return;
        switch (g.effect) {
        case Effect::Edit: {
            QVERIFY(Saved() != m_saved);
            VerifyMarked(true);
            // A gesture that changes two elements, such as dragging a property from one book to
            // the other, must still be one step. Otherwise the single undo below would bring back
            // half of it.
            QCOMPARE(Frame().GetUndoHistory().Count(), stepsBefore + 1); // one gesture, one step
            // The gesture may have left the focus in the property pane or in an editor. Undo and
            // redo are then sent from the tree, through the window's shortcuts.
            Focus(Left());
            Key(Left(), Qt::Key_Z, Qt::ControlModifier);
            // Undo must restore the exact bytes, not just clear the mark. Redo must then change
            // them again and bring the mark back.
            QCOMPARE(Saved(), m_saved);
            VerifyMarked(false);
            Key(Left(), Qt::Key_Y, Qt::ControlModifier);
            QVERIFY(Saved() != m_saved);
            VerifyMarked(true);
            break;
        }
        case Effect::NoEdit:
            QCOMPARE(Saved(), m_saved);
            VerifyMarked(false);
            // Catches a gesture that records an undo step although the document stays the same.
            QVERIFY(!Frame().GetUndoHistory().CanUndo());
            break;
        case Effect::Cleans:
            // Neither bytes nor full title are compared here, since the document may now be a new
            // one, another file or the same one under a new name.
            QCOMPARE(Frame().GetDocument().IsModified(), false);
            QVERIFY(!Frame().isWindowModified());
            break;
        case Effect::KeepsIt:
            // Cancelling must leave the window open as well as the edit unsaved.
            QVERIFY(Frame().isVisible());
            VerifyMarked(true);
            break;
        }
    }
};

namespace {

// The rows do not depend on each other, as init opens the catalogue anew for each. Within a row,
// answers and dialog steps are laid down before the click or key that needs them, since that call
// may not return until it has been answered.
const std::vector<Gesture> kGestures = {
    // --- the item commands ---
    {"Insert item: the Ins key and its dialog",
     {cmd::kInsertItem},
     Effect::Edit,
     [](TestModified& t) {
         // The selected second book is where the insertion starts. Only the name is typed; the
         // value field stays as the dialog offers it.
         t.ClickRow(t.Book(1));
         const auto run = t.When<CInsertItemDlg>([](CInsertItemDlg* dlg) {
             QTest::keyClicks(dlg->NameEdit(), "novel");
             ClickDefault(dlg);
         });
         t.Key(t.Left(), Qt::Key_Insert);
         QVERIFY(run->reached && !run->leftOpen);
     }},
    {"Insert item: the toolbar and a value only",
     {cmd::kInsertItem},
     Effect::Edit,
     [](TestModified& t) {
         // The other half of the dialog: the name is left alone and only a value is typed, which
         // must also make a single undo step.
         t.ClickRow(t.Book(1));
         const auto run = t.When<CInsertItemDlg>([](CInsertItemDlg* dlg) {
             QTest::keyClicks(dlg->ValueEdit(), "loose text");
             ClickDefault(dlg);
         });
         t.ClickToolButton(cmd::kInsertItem);
         QVERIFY(run->reached && !run->leftOpen);
     }},
    {"Delete item: the tree's context menu",
     {cmd::kDeleteItem},
     Effect::Edit,
     [](TestModified& t) {
         // The answer waits before the menu opens. The check afterwards shows that exactly one
         // question came up, and which one.
         t.Prompts().m_answers = {MsgAnswer::Yes};
         t.ClickContextMenu(t.TreePort(), t.At(t.Book(1)), str::kCtxDeleteItem);
         QCOMPARE(t.Prompts().Texts(), std::vector<std::string>{str::kDeleteItemAsk});
     }},
    {"Delete item: the Actions menu",
     {cmd::kDeleteItem},
     Effect::Edit,
     [](TestModified& t) {
         // Deletes the title's text and not an element, and acts on the selection made by the
         // click instead of on a row under the pointer.
         t.ClickRow(t.Text());
         t.Prompts().m_answers = {MsgAnswer::Yes};
         t.ClickMenu(str::kMenuActions, cmd::kDeleteItem);
     }},
    {"Insert comment: Ctrl+Shift+C and its dialog",
     {cmd::kInsertComment},
     Effect::Edit,
     [](TestModified& t) {
         t.ClickRow(t.Book(1));
         // Inserting a comment asks through the item editing dialog, not through the one for
         // inserting items, so that is the type to wait for.
         const auto run = t.When<CEditItemDlg>([](CEditItemDlg* dlg) {
             QTest::keyClicks(dlg->TextEdit(), "a note");
             ClickDefault(dlg);
         });
         t.Key(t.Left(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
         QVERIFY(run->reached && !run->leftOpen);
     }},
    {"Comment out: the Actions menu",
     {cmd::kCommentOut},
     Effect::Edit,
     [](TestModified& t) {
         t.ClickRow(t.Book(0));
         t.ClickMenu(str::kMenuActions, cmd::kCommentOut);
         // The whole first book, with its properties and title, must now be one markup item in the
         // same place, child 0 of the root.
         QVERIFY(t.Tree().IsMarkupItem(t.Tree().GetChildAt(t.Root(), 0)));
     }},
    {"Uncomment: the context menu",
     {cmd::kUncomment},
     Effect::Edit,
     [](TestModified& t) {
         // The comment has a row to click only when its book is open, and init leaves this book
         // closed.
         t.Tree().Expand(t.Book(1), TreeExpand::Expand);
         const TreeItem comment = t.Tree().GetChildItem(t.Book(1));
         t.ClickContextMenu(t.TreePort(), t.At(comment), str::kCtxUncomment);
         // The child is looked up again, as the comment's own handle need not outlive the change.
         // An isbn element now stands in its place.
         QCOMPARE(t.Tree().GetItemText(t.Tree().GetChildItem(t.Book(1))), std::string_view("isbn"));
     }},
    {"Comment out: Ctrl+/",
     {cmd::kToggleComment},
     Effect::Edit,
     [](TestModified& t) {
         // The same result as the menu command, reached through the toggle's key. On an element
         // the toggle comments out.
         t.ClickRow(t.Book(0));
         t.Key(t.Left(), Qt::Key_Slash, Qt::ControlModifier);
         QVERIFY(t.Tree().IsMarkupItem(t.Tree().GetChildAt(t.Root(), 0)));
     }},
    {"Edit item: the context menu and its dialog",
     {cmd::kEditItem},
     Effect::Edit,
     [](TestModified& t) {
         const auto run = t.When<CEditItemDlg>([](CEditItemDlg* dlg) {
             // The dialog opens with all of its text selected, so typing replaces the old text
             // without clearing it first.
             QTest::keyClicks(dlg->TextEdit(), "Other text");
             ClickDefault(dlg);
         });
         t.ClickContextMenu(t.TreePort(), t.At(t.Text()), str::kCtxEditItem);
         QVERIFY(run->reached && !run->leftOpen);
     }},
    {"Rename in place: F2, typed, Enter",
     {},
     Effect::Edit,
     [](TestModified& t) {
         t.ClickRow(t.Book(1));
         t.Key(t.Left(), Qt::Key_F2);
         // The editor is found through the keyboard focus, so F2 must have opened it and put the
         // focus there as well.
         auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
         QVERIFY(editor);
         // Selects the old name, so that the result is "volume" and not a mixture with "book".
         editor->selectAll();
         QTest::keyClicks(editor, "volume");
         QTest::keyClick(editor, Qt::Key_Return);
         QTRY_COMPARE(t.Tree().GetItemText(t.Book(1)), std::string_view("volume"));
     }},
    {"Move item up: the toolbar",
     {cmd::kMoveItemUp},
     Effect::Edit,
     [](TestModified& t) {
         // The second book can move up past the first. The row for moving down starts from the
         // first book, which has room below it.
         t.ClickRow(t.Book(1));
         t.ClickToolButton(cmd::kMoveItemUp);
     }},
    {"Move item down: the Actions menu",
     {cmd::kMoveItemDown},
     Effect::Edit,
     [](TestModified& t) {
         t.ClickRow(t.Book(0));
         t.ClickMenu(str::kMenuActions, cmd::kMoveItemDown);
     }},
    {"Cut and Paste: Ctrl+X, Ctrl+V",
     {cmd::kEditCut, cmd::kEditPaste},
     Effect::Edit,
     [](TestModified& t) {
         // Cutting alone changes nothing, as a row further down verifies. The paste does the move,
         // so both keys together leave one undo step, and the root goes from two children to one.
         t.ClickRow(t.Book(1));
         t.Key(t.Left(), Qt::Key_X, Qt::ControlModifier);
         t.ClickRow(t.Title());
         t.Key(t.Left(), Qt::Key_V, Qt::ControlModifier);
         QCOMPARE(t.Tree().GetChildCount(t.Root()), 1);
     }},
    {"Copy and Paste: the Edit menu",
     {cmd::kEditCopy, cmd::kEditPaste},
     Effect::Edit,
     [](TestModified& t) {
         // The copy goes into the first book. Copying records no step, so the paste accounts for
         // the single one expected.
         t.ClickRow(t.Book(1));
         t.ClickMenu(str::kMenuEdit, cmd::kEditCopy);
         t.ClickRow(t.Book(0));
         t.ClickMenu(str::kMenuEdit, cmd::kEditPaste);
     }},
    {"Paste from clipboard: the context menu, onto an element",
     {cmd::kPasteFromClipboard},
     Effect::Edit,
     [](TestModified& t) {
         // Pasted onto an element, the clipboard text becomes its name: "book" turns into
         // "volume".
         QGuiApplication::clipboard()->setText("volume");
         t.ClickContextMenu(t.TreePort(), t.At(t.Book(1)), str::kCtxPasteFromClipboard);
         QCOMPARE(t.Tree().GetItemText(t.Book(1)), std::string_view("volume"));
     }},
    {"Paste from clipboard: the context menu, onto a text item",
     {cmd::kPasteFromClipboard},
     Effect::Edit,
     [](TestModified& t) {
         // Text with a line break, which could not be an element's name, is accepted on a text
         // item.
         QGuiApplication::clipboard()->setText("two\nlines");
         t.ClickContextMenu(t.TreePort(), t.At(t.Text()), str::kCtxPasteFromClipboard);
     }},
    {"Drag an item onto an element",
     {},
     Effect::Edit,
     [](TestModified& t) {
         // A move: the second book ends up under the title, so the root keeps one child. With
         // Ctrl, in the next row, the original stays and the count remains 2.
         t.DragItemOnto(t.Book(1), t.Title(), {});
         QCOMPARE(t.Tree().GetChildCount(t.Root()), 1);
     }},
    {"Drag an item onto an element with Ctrl: a copy",
     {},
     Effect::Edit,
     [](TestModified& t) {
         t.DragItemOnto(t.Book(1), t.Title(), Qt::ControlModifier);
         QCOMPARE(t.Tree().GetChildCount(t.Root()), 2);
     }},
    // --- the property commands ---
    {"Drag property rows onto an element",
     {},
     Effect::Edit,
     [](TestModified& t) {
         // The first book starts with three rows, empty, id and lang. Moving the selected one away
         // leaves 2, and source and target must change within one undo step.
         t.SelectFirstRow();
         t.DragRowsOnto(t.Book(1), {});
         QCOMPARE(t.Win().GetRows().GetItemCount(), 2);
     }},
    {"Drag property rows onto an element with Ctrl: a copy",
     {},
     Effect::Edit,
     [](TestModified& t) {
         t.SelectFirstRow();
         // The modifier turns the move into a copy, so the source keeps its three rows and undo
         // has only the second book to restore.
         t.DragRowsOnto(t.Book(1), Qt::ControlModifier);
         QCOMPARE(t.Win().GetRows().GetItemCount(), 3); // the rows stay: only the target changed
     }},
    {"Add property: the Actions menu and its dialog",
     {cmd::kAddProperty},
     Effect::Edit,
     [](TestModified& t) {
         t.ClickRow(t.Book(1));
         // The second book has just an id, so the name "lang" is free and no question comes up.
         const auto run = t.When<CAddPropertyDlg>([](CAddPropertyDlg* dlg) {
             QTest::keyClicks(dlg->NameEdit(), "lang");
             QTest::keyClicks(dlg->ValueEdit(), "de");
             ClickDefault(dlg);
         });
         t.ClickMenu(str::kMenuActions, cmd::kAddProperty);
         QVERIFY(run->reached && !run->leftOpen);
     }},
    {"Add property: the tree's context menu, overwriting",
     {cmd::kAddProperty},
     Effect::Edit,
     [](TestModified& t) {
         t.ClickRow(t.Book(1));
         // The book already has an "id", so the pane asks before overwriting it. Yes gives the
         // property the value b9 in place of b2.
         t.Prompts().m_answers = {MsgAnswer::Yes};
         const auto run = t.When<CAddPropertyDlg>([](CAddPropertyDlg* dlg) {
             QTest::keyClicks(dlg->NameEdit(), "id");
             QTest::keyClicks(dlg->ValueEdit(), "b9");
             ClickDefault(dlg);
         });
         t.ClickContextMenu(t.TreePort(), t.At(t.Book(1)), str::kMenuAddProperty);
         QVERIFY(run->reached && !run->leftOpen);
         QCOMPARE(t.Prompts().Texts(), std::vector<std::string>{str::kPropertyExists});
     }},
    {"Delete property: Ctrl+Del in the property pane",
     {cmd::kDeleteProperty},
     Effect::Edit,
     [](TestModified& t) {
         // The key goes to the property pane, with the row to delete selected there first.
         t.SelectFirstRow();
         t.Prompts().m_answers = {MsgAnswer::Yes};
         t.Key(t.Right(), Qt::Key_Delete, Qt::ControlModifier);
         QCOMPARE(t.Prompts().Texts(), std::vector<std::string>{str::kDeletePropertyAsk});
     }},
    {"Delete property: the property pane's context menu",
     {cmd::kDeleteProperty},
     Effect::Edit,
     [](TestModified& t) {
         // Here the menu opens over the selected row itself, where the neighbouring gesture uses
         // the key.
         t.SelectFirstRow();
         t.Prompts().m_answers = {MsgAnswer::Yes};
         t.ClickContextMenu(t.ListPort(), t.RowOf(0), str::kMenuDeleteProperty);
     }},
    {"Delete all properties: the tree's context menu",
     {cmd::kDeleteAllProperties},
     Effect::Edit,
     [](TestModified& t) {
         t.ClickRow(t.Book(0));
         t.Prompts().m_answers = {MsgAnswer::Yes};
         t.ClickContextMenu(t.TreePort(), t.At(t.Book(0)), str::kCtxDeleteAllProperties);
         // All three rows go after a single Yes, and one undo has to bring all of them back.
         QCOMPARE(t.Win().GetRows().GetItemCount(), 0);
     }},
    {"Delete all properties: the Actions menu",
     {cmd::kDeleteAllProperties},
     Effect::Edit,
     [](TestModified& t) {
         // The smallest case that is still an edit: the second book has one property to lose.
         t.ClickRow(t.Book(1));
         t.Prompts().m_answers = {MsgAnswer::Yes};
         t.ClickMenu(str::kMenuActions, cmd::kDeleteAllProperties);
     }},
    {"Parse property string: the property pane's context menu and its dialog",
     {cmd::kParsePropertyString},
     Effect::Edit,
     [](TestModified& t) {
         t.ClickRow(t.Book(1));
         t.Focus(t.Right());
         const auto run = t.When<CParsePropertyDlg>([](CParsePropertyDlg* dlg) {
             QTest::keyClicks(dlg->StringEdit(), "a=\"1\" b=\"2\"");
             ClickDefault(dlg);
         });
         // A point near the lower edge, below the book's only row, so the menu opens over the
         // empty part of the list and not on a property.
         t.ClickContextMenu(t.ListPort(), QPoint(20, t.ListPort()->height() - 5), str::kCtxParsePropertyString);
         QVERIFY(run->reached && !run->leftOpen);
         // The id that was there plus the parsed a and b.
         QCOMPARE(t.Win().GetRows().GetItemCount(), 3);
     }},
    {"Parse property string: the Actions menu",
     {cmd::kParsePropertyString},
     Effect::Edit,
     [](TestModified& t) {
         t.ClickRow(t.Book(1));
         const auto run = t.When<CParsePropertyDlg>([](CParsePropertyDlg* dlg) {
             // A string with a single property, sent through the main menu with the tree's
             // selection as the target.
             QTest::keyClicks(dlg->StringEdit(), "c=\"3\"");
             ClickDefault(dlg);
         });
         t.ClickMenu(str::kMenuActions, cmd::kParsePropertyString);
         QVERIFY(run->reached && !run->leftOpen);
     }},
    {"A value edited in place: Enter, typed, Enter",
     {},
     Effect::Edit,
     [](TestModified& t) {
         // Row 0 is "empty", whose value is an empty string, so what is typed is the whole new
         // value. Column 1 holds the values.
         t.SelectFirstRow();
         t.Focus(t.Right());
         t.Key(t.Right(), Qt::Key_Return);
         QVERIFY(t.Right()->InPlaceEditor());
         QTest::keyClicks(t.Right()->InPlaceEditor(), "full");
         QTest::keyClick(t.Right()->InPlaceEditor(), Qt::Key_Return);
         QCOMPARE(t.Win().GetRows().GetItemText(0, 1), std::string("full"));
     }},
    {"A value edited in place: typing starts it, a click in the tree ends it",
     {},
     Effect::Edit,
     [](TestModified& t) {
         t.SelectFirstRow();
         t.Focus(t.Right());
         // The first character typed must both open the editor and count as input, as no key was
         // pressed beforehand to start the edit.
         QTest::keyClicks(t.Right(), "x");
         QVERIFY(t.Right()->InPlaceEditor());
         // The clicked book is the one already selected, so the click does no more than take the
         // focus away. Leaving the editor must store the value and not drop it.
         QTest::mouseClick(t.TreePort(), Qt::LeftButton, {}, t.At(t.Book(0)));
         t.Settle();
         QVERIFY(!t.Right()->InPlaceEditor());
     }},
    // --- what is no edit ---
    {"Expand all and Collapse all: the Actions menu",
     {cmd::kExpandAll, cmd::kCollapseAll},
     Effect::NoEdit,
     [](TestModified& t) {
         // Collapsing comes first, since init has opened most of the tree and expanding would have
         // little to do.
         t.ClickMenu(str::kMenuActions, cmd::kCollapseAll);
         t.ClickMenu(str::kMenuActions, cmd::kExpandAll);
     }},
    {"Selecting, opening and closing with the mouse and the keys",
     {},
     Effect::NoEdit,
     [](TestModified& t) {
         t.ClickRow(t.Book(0));
         t.Key(t.Left(), Qt::Key_Left);
         // Left has closed the first book, and the asterisk opens everything below it again.
         // Without that the text item would have no row for the next click.
         t.Key(t.Left(), Qt::Key_Asterisk);
         t.ClickRow(t.Text());
         t.SelectFirstRow();
     }},
    {"Copy and Cut without a paste: Ctrl+C, Ctrl+X",
     {cmd::kEditCopy, cmd::kEditCut},
     Effect::NoEdit,
     [](TestModified& t) {
         t.ClickRow(t.Book(1));
         t.Key(t.Left(), Qt::Key_C, Qt::ControlModifier);
         // A cut that is never pasted must leave its item in the tree and record no step.
         t.Key(t.Left(), Qt::Key_X, Qt::ControlModifier);
     }},
    {"Copy to clipboard: the context menu",
     {cmd::kCopyToClipboard},
     Effect::NoEdit,
     [](TestModified& t) {
         t.ClickContextMenu(t.TreePort(), t.At(t.Book(1)), str::kCtxCopyToClipboard);
         // What reaches the system clipboard from an element is its label.
         QCOMPARE(QGuiApplication::clipboard()->text(), QString("book"));
     }},
    {"Paste from clipboard of the label it has",
     {cmd::kPasteFromClipboard},
     Effect::NoEdit,
     [](TestModified& t) {
         // The text equals the label the item already has. Writing it again must neither mark the
         // document nor leave an undo step.
         QGuiApplication::clipboard()->setText("book");
         t.ClickContextMenu(t.TreePort(), t.At(t.Book(1)), str::kCtxPasteFromClipboard);
     }},
    {"Paste from clipboard of an empty text onto a text item",
     {cmd::kPasteFromClipboard},
     Effect::NoEdit,
     [](TestModified& t) {
         // An empty clipboard text is refused with a message, and the item keeps its label.
         QGuiApplication::clipboard()->setText("");
         t.ClickContextMenu(t.TreePort(), t.At(t.Text()), str::kCtxPasteFromClipboard);
         QCOMPARE(t.Prompts().Texts(), std::vector<std::string>{str::kClipboardHoldsNoText});
         QCOMPARE(t.Tree().GetItemText(t.Text()), std::string_view("XML & You"));
     }},
    {"Edit item emptied: refused, then cancelled",
     {cmd::kEditItem},
     Effect::NoEdit,
     [](TestModified& t) {
         // This inner lambda may capture t because When takes a std::function; only the table's
         // outer lambdas have to be free of captures.
         const auto run = t.When<CEditItemDlg>([&t](CEditItemDlg* dlg) {
             QTest::keyClick(dlg->TextEdit(), Qt::Key_Delete); // all of it was selected
             ClickDefault(dlg);
             // OK on an empty text must show the message and keep the dialog open, so that Escape
             // is still needed to leave it.
             QVERIFY(dlg->isVisible());
             QCOMPARE(t.Prompts().Texts(), std::vector<std::string>{str::kEmptyNamesNotAllowed});
             QTest::keyClick(dlg, Qt::Key_Escape);
         });
         t.ClickContextMenu(t.TreePort(), t.At(t.Text()), str::kCtxEditItem);
         QVERIFY(run->reached && !run->leftOpen);
         QCOMPARE(t.Tree().GetItemText(t.Text()), std::string_view("XML & You"));
     }},
    {"Dialogs cancelled: Insert item, Add property",
     {cmd::kInsertItem, cmd::kAddProperty},
     Effect::NoEdit,
     [](TestModified& t) {
         t.ClickRow(t.Book(1));
         auto run = t.When<CInsertItemDlg>([](CInsertItemDlg* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); });
         t.Key(t.Left(), Qt::Key_Insert);
         QVERIFY(run->reached);
         // The holder is used again for the second dialog, so its check concerns only that one.
         // The first was verified before.
         run = t.When<CAddPropertyDlg>([](CAddPropertyDlg* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); });
         t.ClickMenu(str::kMenuActions, cmd::kAddProperty);
         QVERIFY(run->reached);
     }},
    {"A value edit ended with the value it had",
     {},
     Effect::NoEdit,
     [](TestModified& t) {
         t.ClickRow(t.Book(1));
         QTest::mouseClick(t.ListPort(), Qt::LeftButton, {}, t.RowOf(0));
         t.Focus(t.Right());
         // The editor is opened and confirmed without typing. The value stays "b2", and an
         // unchanged value must not become an undo step.
         t.Key(t.Right(), Qt::Key_Return);
         QVERIFY(t.Right()->InPlaceEditor());
         QTest::keyClick(t.Right()->InPlaceEditor(), Qt::Key_Return);
         QCOMPARE(t.Win().GetRows().GetItemText(0, 1), std::string("b2"));
     }},
    {"Find: Ctrl+F, a search, Close",
     {cmd::kFind},
     Effect::NoEdit,
     [](TestModified& t) {
         t.Key(t.Left(), Qt::Key_F, Qt::ControlModifier);
         // This dialog doesn't block its caller, so the steps simply follow the key and there is
         // no need for When.
         CFindDlg* find = t.Win().GetFindDialog();
         QTRY_VERIFY(find->isVisible());
         QTest::keyClicks(find->FindEdit(), "title");
         // The default button runs the search. Its hit moves the selection to the title, which is
         // a change of view and not of the document.
         ClickDefault(find);
         QCOMPARE(t.Tree().GetSelectedItem(), t.Title());
         find->reject();
     }},
    {"Next and previous pane: F6, Shift+F6",
     {cmd::kNextPane, cmd::kPrevPane},
     Effect::NoEdit,
     [](TestModified& t) {
         t.Key(t.Left(), Qt::Key_F6);
         // Each key has to move the focus before the next one is sent, as the second goes to the
         // pane that should have it by then.
         QTRY_VERIFY(t.Right()->hasFocus());
         t.Key(t.Right(), Qt::Key_F6, Qt::ShiftModifier);
         QTRY_VERIFY(t.Left()->hasFocus());
     }},
    {"The toolbar and the status bar hidden and shown: the View menu",
     {cmd::kViewToolbar, cmd::kViewStatusBar},
     Effect::NoEdit,
     [](TestModified& t) {
         // Two rounds return both bars to the state they began in.
         for (int i = 0; i < 2; ++i) {
             t.ClickMenu(str::kMenuView, cmd::kViewToolbar);
             t.ClickMenu(str::kMenuView, cmd::kViewStatusBar);
         }
     }},
    {"About and Other products: the Help menu",
     {cmd::kAppAbout, cmd::kOtherProducts},
     Effect::NoEdit,
     [](TestModified& t) {
         // About is left by its default button and the products dialog by Escape, so both ways of
         // closing are used.
         auto run = t.When<CAboutDlg>([](CAboutDlg* dlg) { ClickDefault(dlg); });
         t.ClickMenu(str::kMenuHelp, cmd::kAppAbout);
         QVERIFY(run->reached && !run->leftOpen);
         run = t.When<CProductsDlg>([](CProductsDlg* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); });
         t.ClickMenu(str::kMenuHelp, cmd::kOtherProducts);
         QVERIFY(run->reached && !run->leftOpen);
     }},
    {"Find by XPath, its hits stepped through, Copy XPath, the pane hidden: keys and menus",
     {cmd::kFindXPath, cmd::kNextHit, cmd::kPreviousHit, cmd::kCopyXPath, cmd::kViewXPathPane},
     Effect::NoEdit,
     [](TestModified& t) {
         t.Key(t.Left(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
         CXPathPane* pane = t.Win().GetXPathPane();
         QTRY_VERIFY(pane->ExpressionBox()->hasFocus());
         QTest::keyClicks(pane->ExpressionBox(), "//book");
         QTest::keyClick(pane->ExpressionBox(), Qt::Key_Return);
         // Both books match the expression, and the search may still be running when the key call
         // returns.
         QTRY_COMPARE(pane->HitCount(), 2);
         t.Key(t.Left(), Qt::Key_F3);
         t.Key(t.Left(), Qt::Key_F3, Qt::ShiftModifier);
         t.ClickMenu(str::kMenuEdit, cmd::kCopyXPath);
         // The copied path tells where the steps forward and back ended, on the second book.
         QCOMPARE(QApplication::clipboard()->text(), QString("/catalog/book[2]"));
         t.ClickMenu(str::kMenuView, cmd::kViewXPathPane);
         QVERIFY(!pane->isVisible());
     }},
    {"Choose schema, Validate, the problems stepped through, the document's schema, the pane hidden: keys and "
     "menus",
     {cmd::kChooseSchema, cmd::kValidate, cmd::kNextProblem, cmd::kPreviousProblem, cmd::kUseDocumentSchema,
      cmd::kViewProblemsPane},
     Effect::NoEdit,
     [](TestModified& t) {
         // A schema that allows the books' ids only: the catalogue's version, the first
         // book's empty and lang are not allowed.
         WriteBytes(QString::fromStdString(t.PathOf("catalog.xsd")),
                    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"catalog\">"
                    "<xs:complexType><xs:sequence><xs:element name=\"book\" maxOccurs=\"unbounded\">"
                    "<xs:complexType><xs:sequence><xs:element name=\"title\" minOccurs=\"0\"/></xs:sequence>"
                    "<xs:attribute name=\"id\"/></xs:complexType></xs:element></xs:sequence></xs:complexType>"
                    "</xs:element></xs:schema>");
         // The file chooser is answered with the schema just written.
         t.Prompts().m_paths = {t.PathOf("catalog.xsd")};
         t.ClickMenu(str::kMenuActions, cmd::kChooseSchema);
         CProblemsPane* pane = t.Win().GetProblemsPane();
         // One problem each for the root's version and the first book's empty and lang. The count
         // is waited for, as validating may go on after the menu click has returned.
         QTRY_COMPARE(pane->ProblemCount(), 3);
         t.Focus(t.Left()); // the window active again after the menu
         // Connected only after the first validation has finished, so the two signals counted
         // belong to the run started by F7.
         QSignalSpy runs(pane, &CProblemsPane::runningChanged);
         t.Key(t.Left(), Qt::Key_F7);
         QCOMPARE(runs.size(), 2); // began and ended
         QCOMPARE(pane->StatusText(), QString("3 problems"));
         t.Key(t.Left(), Qt::Key_F8);
         t.Key(t.Left(), Qt::Key_F8);
         // The first F8 goes to the root's version and the second to the first book's empty.
         // Shift+F8 then steps back to version.
         QCOMPARE(QString::fromStdString(t.Win().SelectionPath()), QString("/catalog/book[1]/@empty"));
         t.Key(t.Left(), Qt::Key_F8, Qt::ShiftModifier);
         QCOMPARE(QString::fromStdString(t.Win().SelectionPath()), QString("/catalog/@version"));
         t.ClickMenu(str::kMenuActions, cmd::kUseDocumentSchema);
         // Going back to the document's own schema must also clear the problems found with the
         // chosen one.
         QCOMPARE(pane->ProblemCount(), 0);
         t.ClickMenu(str::kMenuView, cmd::kViewProblemsPane);
         QVERIFY(!pane->isVisible());
     }},
    {"Undo and Redo with nothing to undo: the toolbar is greyed, the keys do nothing",
     {cmd::kEditUndo, cmd::kEditRedo},
     Effect::NoEdit,
     [](TestModified& t) {
         // The window was just opened, so there is nothing to undo. The keys are sent all the same
         // and must not change or mark anything.
         t.Win().UpdateActions();
         QVERIFY(!t.Win().GetAction(cmd::kEditUndo)->isEnabled());
         QVERIFY(!t.Win().GetAction(cmd::kEditRedo)->isEnabled());
         t.Key(t.Left(), Qt::Key_Z, Qt::ControlModifier);
         t.Key(t.Left(), Qt::Key_Y, Qt::ControlModifier);
     }},
    // --- the document's life, after an edit ---
    {"Save: Ctrl+S",
     {cmd::kFileSave},
     Effect::Cleans,
     [](TestModified& t) {
         t.Key(t.Left(), Qt::Key_S, Qt::ControlModifier);
         // The document already has a file, so saving asks for neither a name nor a confirmation.
         QVERIFY(t.Prompts().Texts().empty());
         // The saved state is the clean one: undo leaves it, redo comes back to it.
         t.Key(t.Left(), Qt::Key_Z, Qt::ControlModifier);
         QVERIFY(t.Win().GetDocument().IsModified());
         // Redo returns to the saved state, so the document must count as clean again although two
         // commands have run since the save.
         t.Key(t.Left(), Qt::Key_Y, Qt::ControlModifier);
     }},
    {"Save As: the File menu and a new name",
     {cmd::kFileSaveAs},
     Effect::Cleans,
     [](TestModified& t) {
         t.Prompts().m_paths = {t.PathOf("copy.xml")};
         t.ClickMenu(str::kMenuFile, cmd::kFileSaveAs);
         // The document has taken its new name, which is why the Cleans check does not compare the
         // title.
         QCOMPARE(t.Win().GetDocument().GetTitle(), std::string("copy.xml"));
     }},
    {"New: Ctrl+N, the changes dropped",
     {cmd::kFileNew},
     Effect::Cleans,
     [](TestModified& t) {
         // No drops the edit made beforehand. The question must name the old document, and the old
         // undo steps must be gone, as they would not fit the new one.
         t.Prompts().m_answers = {MsgAnswer::No};
         t.Key(t.Left(), Qt::Key_N, Qt::ControlModifier);
         QCOMPARE(t.Prompts().Texts(), std::vector<std::string>{"Save changes to catalog.xml?"});
         QVERIFY(!t.Win().GetUndoHistory().CanUndo());
     }},
    {"Open: the toolbar, the changes dropped",
     {cmd::kFileOpen},
     Effect::Cleans,
     [](TestModified& t) {
         // Two replies are needed: the file to open, and No to saving the edit that is given up.
         t.Prompts().m_paths = {t.PathOf("other.xml")};
         t.Prompts().m_answers = {MsgAnswer::No};
         t.ClickToolButton(cmd::kFileOpen);
         QCOMPARE(t.Win().GetDocument().GetTitle(), std::string("other.xml"));
         QVERIFY(!t.Win().GetUndoHistory().CanUndo());
     }},
    {"Exit: Ctrl+Q, cancelled",
     {cmd::kAppExit},
     Effect::KeepsIt,
     [](TestModified& t) {
         // Cancel at the save question has to stop the exit, so the window and the unsaved edit
         // are both still there afterwards.
         t.Prompts().m_answers = {MsgAnswer::Cancel};
         t.Key(t.Left(), Qt::Key_Q, Qt::ControlModifier);
         QCOMPARE(t.Prompts().Texts(), std::vector<std::string>{"Save changes to catalog.xml?"});
     }},
    {"Undo and Redo: the Edit menu and the toolbar",
     {cmd::kEditUndo, cmd::kEditRedo},
     Effect::KeepsIt,
     [](TestModified& t) {
         // Undo takes back the property added beforehand, which reaches the state of the file and
         // clears the mark. Redo from the toolbar restores it, so the gesture ends with the
         // document marked, as it began.
         t.ClickMenu(str::kMenuEdit, cmd::kEditUndo);
         QVERIFY(!t.Win().GetDocument().IsModified());
         t.ClickToolButton(cmd::kEditRedo);
     }},
};

} // namespace

// Defined after the table, which itself needs the complete class. The reference stays valid
// throughout, as the table is a constant that lives as long as the program.
const std::vector<Gesture>& TestModified::Gestures()
{
    return kGestures;
}

// Supplies main with a QApplication. The class is defined in this source file, so its generated
// code has to be included below.
QTEST_MAIN(TestModified)
#include "tst_modified.moc"
