// The item commands, Find and both clipboards in the main window, driven by keys,
// clicks and the dialogs' own controls, with scripted answers to the message boxes.

#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <stdexcept>

#include "frame/CommandTable.h"
#include "frame/MainFrame.h"
#include "gui/DialogDriver.h"
#include "gui/GuiTestSupport.h"
#include "model/StringTable.h"
#include "qt/QtClipboard.h"
#include "qt/TreeStoreModel.h"
#include "services/Clipboard.h"
#include "services/Prompt.h"
#include "support/TreeDump.h"
#include "tree/EditItemDlg.h"
#include "tree/FindDlg.h"
#include "tree/InsertItemDlg.h"
#include "tree/LeftView.h"

using namespace guitest;

namespace {

// Throws at the store's first report of an expansion while it lives.
class CThrowOnExpand : public ITreeObserver {
public:
    // Registration lasts exactly as long as the object, so a block's closing brace ends the
    // throwing. The store is held by reference and must outlive it.
    explicit CThrowOnExpand(CTreeStore& tree) : m_tree(tree) { m_tree.AddObserver(this); }
    ~CThrowOnExpand() override { m_tree.RemoveObserver(this); }
    // Ignores both arguments, so a collapse throws just as an expansion does. The exception starts
    // inside the store's notification and has to travel out through whatever command caused it.
    void OnExpandChanged(TreeItem, bool) override { throw std::runtime_error("expanding failed"); }

private:
    CTreeStore& m_tree;
};

} // namespace

// QtTest runs each private slot as a test, once per row where a _data slot of the same name
// exists. init() and cleanup() surround each run, so no run sees the tree another has changed; the
// prompt, the clipboard and the two temporary folders are shared by all of them.
class TestItemCommands : public QObject {
    Q_OBJECT
    QTemporaryDir m_settings;
    QTemporaryDir m_files;
    // Stands in for the message boxes: it records the texts shown and gives the answers queued in
    // m_answers. Being shared, it is cleared by init(), and again within a test where earlier
    // messages must not count.
    CScriptedPrompt m_prompt;
    CQtClipboard m_clipboard;
    // Both scopes are declared after the objects they are given. Members are destroyed in reverse
    // order, so the scopes end while the prompt and the clipboard still exist.
    std::unique_ptr<CPromptScope> m_scope;
    std::unique_ptr<CClipboardScope> m_clipboardScope;
    std::unique_ptr<CMainFrame> m_frame;
    // Handles into the tree of the current m_frame, assigned anew by init(). They mean nothing
    // once that frame is gone.
    TreeItem m_root, m_book, m_title, m_text, m_shelf;

    CMainFrame& Frame() { return *m_frame; }
    CTreeStore& Tree() { return m_frame->GetTree(); }
    CLeftView& Left() { return *m_frame->GetLeftPane(); }
    // Looked up afresh at each use, because a QModelIndex must not be kept across moves, removals
    // or resets of the model, whereas the TreeItem handle still finds its item after a move.
    QModelIndex Index(TreeItem item) { return Left().Model()->indexFor(item); }
    // The window has to be active before the pane is given the keys, since a widget has the
    // application's focus only in an active window. A failing QVERIFY returns from this helper
    // alone; the caller goes on, with the failure recorded.
    void Activate()
    {
        Frame().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Frame()));
        Frame().SetActivePane(CMainFrame::Pane::Tree);
    }
    // Sends the key to the tree view itself, whichever widget has the focus.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(&Left(), key, mods); }

private slots:
    void initTestCase()
    {
        // Settings, prompt and clipboard are all replaced before init() builds the first frame, so
        // no frame is ever made with the user's own.
        IsolateSettings(m_settings);
        m_scope = std::make_unique<CPromptScope>(m_prompt);
        m_clipboardScope = std::make_unique<CClipboardScope>(m_clipboard);
    }
    // catalog > (book [id=1] > (title > "XML & You"), shelf)
    void init()
    {
        m_prompt.Clear();
        m_frame = std::make_unique<CMainFrame>();
        m_frame->show();
        m_root = AddElement(Tree(), "catalog");
        m_book = AddElement(Tree(), "book", {{"id", "1"}}, m_root);
        m_title = AddElement(Tree(), "title", {}, m_book);
        m_text = AddText(Tree(), "XML & You", m_title);
        m_shelf = AddElement(Tree(), "shelf", {}, m_root);
        // Only the root is opened: book and shelf have visible rows, while title and the text stay
        // hidden. The Find and expansion tests start from this state.
        Tree().Expand(m_root, TreeExpand::Expand);
        // Cleared after the tree is built, so that a later IsModified() speaks for the command
        // under test and not for this setup.
        Frame().GetDocument().SetModifiedFlag(false);
        Activate();
    }
    void cleanup()
    {
        Frame().GetDocument().SetModifiedFlag(false);
        // Destroyed here and not left to init(): assigning a new frame there would construct it
        // while the old one was still alive.
        m_frame.reset();
    }

    void insertDialogCases_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("added"); // the new subtree under shelf, as DumpTree shows it there
        QTest::newRow("name and value") << "book"
                                        << "Hello" << QStringList() << "    book\n      \"Hello\"\n";
        // With no name there is no element, and the value itself becomes a text item directly
        // under shelf, hence the four spaces of depth two.
        QTest::newRow("value only") << ""
                                    << "Hello" << QStringList() << "    \"Hello\"\n";
        // The digit and the space are dropped from "9 lives", leaving "lives", and the user is
        // told once.
        QTest::newRow("name cleaned") << "9 lives"
                                      << "" << QStringList{str::kEscapeCharsRemoved} << "    lives\n";
        // Nothing of "99" survives the cleaning, so the item is inserted as if only the value had
        // been given. The message still appears.
        QTest::newRow("name cleaned away") << "99"
                                           << "x" << QStringList{str::kEscapeCharsRemoved} << "    \"x\"\n";
        // The dump writes the line break as it is, so the second line of the value starts without
        // any indent.
        QTest::newRow("multi-line value")
            << "n"
            << "line one\nline two" << QStringList() << "    n\n      \"line one\nline two\"\n";
    }
    void insertDialogCases()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QStringList, messages);
        QFETCH(QString, added);
        Tree().SelectItem(m_shelf);
        // The steps inside the dialog are handed over before Insert is pressed, because that key
        // press opens the dialog; the code after it examines the finished result.
        WhenOpen<CInsertItemDlg>([name, value](CInsertItemDlg& dlg) {
            QCOMPARE(dlg.windowTitle(), QString("Insert new item"));
            QTest::keyClicks(dlg.NameEdit(), name);
            QTest::keyClick(dlg.NameEdit(), Qt::Key_Tab);
            // An empty value splits into one empty string, so nothing is typed and Return is not
            // pressed. "line one\nline two" gives two parts with one Return between them.
            const QStringList lines = value.split('\n');
            for (int i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    QTest::keyClick(dlg.ValueEdit(), Qt::Key_Return); // a new line, not OK
                QTest::keyClicks(dlg.ValueEdit(), lines[i]);
            }
            // Shows that Return in the value field did not close the dialog before OK is clicked.
            QVERIFY(dlg.isVisible());
            QTest::mouseClick(Button(dlg, "OK"), Qt::LeftButton);
        });
        Key(Qt::Key_Insert);
        QCOMPARE(ShownTexts(m_prompt), messages);
        const std::string dump = DumpTree(Tree());
        const std::string prefix = "catalog\n  book [id=1]\n    title\n      \"XML & You\"\n  shelf\n";
        // Searching backwards from position 0 can match only there, so this is a test for "starts
        // with". It also has to come before substr, which throws if the dump is shorter than the
        // prefix. As shelf is the last item, all that is inserted under it follows the prefix.
        QVERIFY(dump.rfind(prefix, 0) == 0);
        QCOMPARE(QString::fromStdString(dump.substr(prefix.size())), added);
        // The parent stays selected, not the new item, so a further Insert would go to the same
        // place.
        QCOMPARE(Tree().GetSelectedItem(), m_shelf);
        QVERIFY(Frame().GetDocument().IsModified());
    }

    void insertDialogRefusesEmptyFieldsAndStaysOpen()
    {
        Tree().SelectItem(m_shelf);
        WhenOpen<CInsertItemDlg>([this](CInsertItemDlg& dlg) {
            QTest::keyClick(dlg.NameEdit(), Qt::Key_Return); // the default button
            QVERIFY(dlg.isVisible());
            // The message is already recorded at this point, within the key press, and the dialog
            // is still open behind it.
            QCOMPARE(m_prompt.Texts(), std::vector<std::string>{str::kTypeNameOrValue});
            // The refused dialog has to be closed by the test, since only then can the insert
            // command end.
            QTest::keyClick(dlg.NameEdit(), Qt::Key_Escape);
        });
        Key(Qt::Key_Insert);
        QVERIFY(!Tree().ItemHasChildren(m_shelf));
    }

    void insertIntoAnEmptyTreeNeedsAName()
    {
        // Drops the tree from init(), leaving no root, the one case where a value without a name
        // is refused.
        Frame().GetDocument().ClearTree();
        WhenOpen<CInsertItemDlg>([this](CInsertItemDlg& dlg) {
            QTest::keyClicks(dlg.ValueEdit(), "just text");
            QTest::mouseClick(Button(dlg, "OK"), Qt::LeftButton);
            QVERIFY(dlg.isVisible());
            QCOMPARE(m_prompt.Texts(), std::vector<std::string>{str::kTopLevelNeedsName});
            // Only the name is typed after the refusal. The value entered before is still in its
            // field, as the text under root in the dump shows.
            QTest::keyClicks(dlg.NameEdit(), "root");
            QTest::mouseClick(Button(dlg, "OK"), Qt::LeftButton);
        });
        Frame().OnCommand(cmd::kInsertItem);
        QCOMPARE(DumpTree(Tree()), std::string("root\n  \"just text\"\n"));
        // With a root, nothing selected: a second top-level item is not offered.
        Tree().SelectItem({});
        QVERIFY(!Frame().IsCommandEnabled(cmd::kInsertItem));
    }

    void editItemRefusesAnEmptyText()
    {
        // Opens the ancestors so that the text item has a visible row before it is edited.
        Tree().Expand(m_book, TreeExpand::Expand);
        Tree().Expand(m_title, TreeExpand::Expand);
        Tree().SelectItem(m_text);
        WhenOpen<CEditItemDlg>([this](CEditItemDlg& dlg) {
            QCOMPARE(dlg.TextEdit()->toPlainText(), QString("XML & You"));
            QTest::keyClick(dlg.TextEdit(), Qt::Key_Delete); // all of it was selected
            // Buttons are looked up by their full text, mnemonic included: this dialog's is "&OK",
            // the insert dialog's plain "OK".
            QTest::mouseClick(Button(dlg, "&OK"), Qt::LeftButton);
            QVERIFY(dlg.isVisible());
            QCOMPARE(m_prompt.Texts(), std::vector<std::string>{str::kEmptyNamesNotAllowed});
            QTest::keyClicks(dlg.TextEdit(), "New text");
            QTest::mouseClick(Button(dlg, "&OK"), Qt::LeftButton);
        });
        // From the context menu's last entry.
        std::unique_ptr<QMenu> menu(Left().CreateContextMenu(nullptr));
        QAction* edit = menu->actions().last();
        QCOMPARE(edit->text(), QString("Edit item"));
        edit->trigger();
        QCOMPARE(Tree().GetItemText(m_text), std::string_view("New text"));
    }

    // After a refusal the keys are back in the field to correct, its text selected, also
    // when OK was clicked with the mouse (the click gave the button the focus).
    void refusalGivesTheKeysBackToTheField_data()
    {
        QTest::addColumn<QString>("dialog"); // "edit", "insert", "insert at the top"
        QTest::addColumn<QString>("name");   // typed into the first field (Edit item: replacing the text)
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("field"); // the field with the keys afterwards
        QTest::addColumn<QString>("after"); // the tree once the typed correction is taken
        const QString escape = str::kEscapeCharsRemoved;
        QTest::newRow("Edit item, text emptied") << "edit"
                                                 << ""
                                                 << "" << QStringList{str::kEmptyNamesNotAllowed} << "text"
                                                 << "catalog(book(title(fixed)),shelf)";
        QTest::newRow("Insert item, both empty") << "insert"
                                                 << ""
                                                 << "" << QStringList{str::kTypeNameOrValue} << "name"
                                                 << "catalog(book(title(XML & You)),shelf(fixed))";
        // Two messages in this order: the cleaning empties the name, and then, the value being
        // empty too, the insertion is refused.
        QTest::newRow("Insert item, name cleaned away") << "insert"
                                                        << "99"
                                                        << "" << QStringList{escape, str::kTypeNameOrValue} << "name"
                                                        << "catalog(book(title(XML & You)),shelf(fixed))";
        // The value "v" outlives the refusal, so typing "fixed" as the name gives fixed(v).
        QTest::newRow("Insert item at the top, value only") << "insert at the top"
                                                            << ""
                                                            << "v" << QStringList{str::kTopLevelNeedsName} << "name"
                                                            << "fixed(v)";
    }
    void refusalGivesTheKeysBackToTheField()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QStringList, messages);
        QFETCH(QString, field);
        QFETCH(QString, after);
        // Gives the field that should have the focus. The edit dialog has a single text field, so
        // the "field" column matters only for the insert dialog. The cast gives both arms of the
        // conditional the same type.
        auto fieldOf = [field](QDialog* dlg) -> QWidget* {
            if (auto* edit = qobject_cast<CEditItemDlg*>(dlg))
                return edit->TextEdit();
            auto* insert = qobject_cast<CInsertItemDlg*>(dlg);
            return field == "name" ? static_cast<QWidget*>(insert->NameEdit()) : insert->ValueEdit();
        };
        // An empty field counts as selected, since both sides are then empty; the rows with
        // emptied fields depend on this. It suits single-line texts only, because
        // QTextCursor::selectedText() returns line breaks as paragraph separators.
        auto selectedAll = [](QWidget* w) {
            if (auto* line = qobject_cast<QLineEdit*>(w))
                return line->selectedText() == line->text();
            auto* text = qobject_cast<QPlainTextEdit*>(w);
            return text->textCursor().selectedText() == text->toPlainText();
        };
        const char* ok = dialog == "edit" ? "&OK" : "OK";
        // Keys go to whatever has the focus, not to a named field, so the typed correction arrives
        // only if the refusal really moved the focus back. Capturing by reference is possible
        // because the dialog opens and closes while this function is still running.
        auto run = WhenModal<QDialog>([&](QDialog* dlg) {
            if (dialog == "edit") {
                KeyIntoFocus(Qt::Key_Delete); // the whole text is selected
            } else {
                TypeIntoFocus(name);
                KeyIntoFocus(Qt::Key_Tab);
                TypeIntoFocus(value);
            }
            QTest::mouseClick(Button(*dlg, ok), Qt::LeftButton);
            QVERIFY(dlg->isVisible());
            QCOMPARE(QApplication::focusWidget(), fieldOf(dlg));
            QVERIFY(selectedAll(fieldOf(dlg)));
            // Replaces the selected text. Had "99" or the old text merely regained the cursor,
            // "fixed" would be added to it and the final tree would differ.
            TypeIntoFocus("fixed");
            QTest::mouseClick(Button(*dlg, ok), Qt::LeftButton);
        });
        if (dialog == "edit") {
            Tree().Expand(m_book, TreeExpand::Expand);
            Tree().Expand(m_title, TreeExpand::Expand);
            Tree().SelectItem(m_text);
            Left().EditSelectedItem();
        } else {
            if (dialog == "insert at the top")
                Frame().GetDocument().ClearTree();
            else
                Tree().SelectItem(m_shelf);
            Key(Qt::Key_Insert);
        }
        // A failed check inside the lambda leaves only the lambda, and a dialog that never opened
        // would run no checks at all. These two flags bring both cases out here.
        QVERIFY(run->reached);
        QVERIFY(!run->leftOpen);
        QCOMPARE(ShownTexts(m_prompt), messages);
        QCOMPARE(QString::fromStdString(DumpLabels(Tree())), after);
    }

    void deleteAsksAndTakesTheSubtree()
    {
        Tree().SelectItem(m_book);
        // Queued before the command, which asks its question while it runs.
        m_prompt.m_answers = {MsgAnswer::Yes};
        Frame().OnCommand(cmd::kDeleteItem);
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>{str::kDeleteItemAsk});
        QCOMPARE(DumpTree(Tree()), std::string("catalog\n  shelf\n"));
        // With book gone, the current row passes to its neighbour, shelf.
        QCOMPARE(Left().currentIndex(), Index(m_shelf));
    }

    void findDialogDefaultsAndSuccessivePresses()
    {
        Tree().SelectItem(m_root);
        QTest::keyClick(&Frame(), Qt::Key_F, Qt::ControlModifier);
        CFindDlg* dlg = Frame().GetFindDialog();
        // The Find dialog does not hold up the caller: the key press returns, and the test waits
        // for the window and then drives it directly.
        QTRY_VERIFY(dlg->isVisible());
        QCOMPARE(dlg->windowTitle(), QString("Find"));
        // Finds a button by its exact text, mnemonic included, and reports false when no button
        // bears it.
        auto checked = [dlg](const char* text) {
            for (QAbstractButton* b : dlg->findChildren<QAbstractButton*>()) {
                if (b->text() == QString::fromUtf8(text))
                    return b->isChecked();
            }
            return false;
        };
        QVERIFY(checked(str::kFindDown));
        QVERIFY(!checked(str::kFindUp));
        QVERIFY(checked(str::kFindItemNames) && checked(str::kFindItemValues) && checked(str::kFindProperties));
        QVERIFY(!checked(str::kFindMatchCase) && !checked(str::kFindWholeWords));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dlg->FindEdit()));
        // Lower case on purpose: it matches "XML & You" because Match case is off.
        QTest::keyClicks(dlg->FindEdit(), "you");
        // Hidden hit: the ancestors open, the hit is selected and current in the view.
        QTest::keyClick(dlg->FindEdit(), Qt::Key_Return);
        QCOMPARE(Tree().GetSelectedItem(), m_text);
        QVERIFY(Left().isExpanded(Index(m_book)) && Left().isExpanded(Index(m_title)));
        QTRY_COMPARE(Left().currentIndex(), Index(m_text));
        QVERIFY(dlg->isVisible());
        QVERIFY(m_prompt.Texts().empty());
        // The search goes on from the hit. No later item holds "you", so the message comes and the
        // selection stays where it was.
        QTest::keyClick(dlg->FindEdit(), Qt::Key_Return);
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>{str::kTextNotFound});
        QCOMPARE(Tree().GetSelectedItem(), m_text);
        // Close hides it; the options stay for the next showing.
        QTest::keyClick(dlg->FindEdit(), Qt::Key_Escape);
        QVERIFY(!dlg->isVisible());
        Frame().OnCommand(cmd::kFind);
        // The same pointer is used after closing and reopening, since the frame keeps one Find
        // dialog and with it the typed text.
        QCOMPARE(dlg->FindEdit()->text(), QString("you"));
    }

    void keypadStarExpandsTheSelectedSubtree()
    {
        Tree().SelectItem(m_book);
        // The keypad modifier is what tells this key from the star on the main keyboard.
        QTest::keyClick(&Left(), Qt::Key_Asterisk, Qt::KeypadModifier);
        QVERIFY(Tree().IsExpanded(m_book) && Tree().IsExpanded(m_title));
        QVERIFY(Left().isExpanded(Index(m_book)) && Left().isExpanded(Index(m_title)));
        QVERIFY(!Tree().IsExpanded(m_shelf));
    }

    void expandAndCollapseAllReachTheView()
    {
        Frame().OnCommand(cmd::kExpandAll);
        QVERIFY(Left().isExpanded(Index(m_book)) && Left().isExpanded(Index(m_title)));
        Left().viewport()->repaint();
        // visualRect() is valid only for an index whose ancestors are all expanded, so this shows
        // that the deepest item has got a row.
        QVERIFY(Left().visualRect(Index(m_text)).isValid());
        Frame().OnCommand(cmd::kCollapseAll);
        QVERIFY(!Left().isExpanded(Index(m_root)));
        QVERIFY(!Tree().IsExpanded(m_book));
        // Opening the root again shows its children collapsed.
        Left().expand(Index(m_root));
        QVERIFY(Tree().IsExpanded(m_root));
        QVERIFY(!Left().isExpanded(Index(m_book)));
    }

    // A step that throws half-way (here an observer of the store) leaves nothing behind:
    // no wait cursor, a pane that paints, a model out of its reset, and a view that
    // follows the store's expansions again.
    void expandAndCollapseAllLeaveNothingBehindAThrow_data()
    {
        QTest::addColumn<int>("command");
        QTest::newRow("Expand all") << int(cmd::kExpandAll);
        QTest::newRow("Collapse all") << int(cmd::kCollapseAll);
    }
    void expandAndCollapseAllLeaveNothingBehindAThrow()
    {
        QFETCH(int, command);
        // Opens the whole tree first, so that the collapse has more than the root to work through
        // when it is interrupted.
        if (command == cmd::kCollapseAll)
            Frame().OnCommand(cmd::kExpandAll);
        // The two spies are compared with each other, not with a fixed number: each reset begun
        // must have ended, and a command that resets nothing passes with 0 and 0.
        QSignalSpy resetBegun(Left().Model(), &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy resetEnded(Left().Model(), &QAbstractItemModel::modelReset);
        {
            // The inner block removes the throwing observer before the checks, so the commands run
            // further down can succeed.
            CThrowOnExpand thrower(Tree());
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, Frame().OnCommand(command));
        }
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QVERIFY(Left().updatesEnabled());
        QCOMPARE(resetEnded.size(), resetBegun.size());
        // Expanding all and then collapsing book through the store alone shows that the view still
        // listens: the root stays open and book closes.
        Frame().OnCommand(cmd::kExpandAll);
        Tree().Expand(m_book, TreeExpand::Collapse);
        QVERIFY(Left().isExpanded(Index(m_root)) && !Left().isExpanded(Index(m_book)));
    }

    void cutAndPasteWithKeysThenPasteIsGreyed()
    {
        Tree().SelectItem(m_book);
        Key(Qt::Key_X, Qt::ControlModifier);
        Tree().SelectItem(m_shelf);
        // The enabled state of the actions is refreshed on request here, both before and after the
        // paste.
        Frame().UpdateActions();
        QVERIFY(Frame().GetAction(cmd::kEditPaste)->isEnabled());
        Key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(DumpTree(Tree()),
                 std::string("catalog\n  shelf\n    book [id=1]\n      title\n        \"XML & You\"\n"));
        Frame().UpdateActions();
        QVERIFY(!Frame().GetAction(cmd::kEditPaste)->isEnabled());
        // The view shows the moved row under shelf.
        Left().expand(Index(m_shelf));
        QCOMPARE(Left().model()->rowCount(Index(m_shelf)), 1);
        // The handle taken before the cut still names the item, which was moved and not rebuilt
        // from a copy.
        QCOMPARE(Left().model()->index(0, 0, Index(m_shelf)), Index(m_book));
    }

    // The cut item is drawn faded, picture and text, as file managers show a cut file,
    // while it is remembered; a copied item is not, nor the cut one once pasted.
    void cutItemIsDrawnFaded()
    {
        // The darkest pixel of an item's row, not selected: its text's, where not faded.
        const auto darkest = [this](TreeItem item) {
            QCoreApplication::processEvents();
            const QImage image = Left().viewport()->grab().toImage();
            const qreal ratio = image.devicePixelRatio();
            const QRect row = Left().visualRect(Index(item));
            int lightness = 255;
            for (int y = int(row.top() * ratio); y < int((row.bottom() + 1) * ratio); ++y) {
                for (int x = int(row.left() * ratio); x < int((row.right() + 1) * ratio); ++x)
                    lightness = std::min(lightness, image.pixelColor(x, y).lightness());
            }
            return lightness;
        };
        // Measured before anything is cut, as the reference for the rest. It must lie below 80 so
        // that the fading threshold, 60 higher and thus at most 139, stays well below white at
        // 255.
        const int plain = darkest(m_book);
        QVERIFY2(plain < 80, qPrintable(QString::number(plain)));
        const auto faded = [&](TreeItem item) { return darkest(item) > plain + 60; };
        QTest::mouseClick(Left().viewport(), Qt::LeftButton, {}, RowPoint(&Left(), Index(m_book)));
        Key(Qt::Key_X, Qt::ControlModifier);
        // Takes the selection off book, whose highlight would otherwise change the pixels being
        // measured.
        QTest::mouseClick(Left().viewport(), Qt::LeftButton, {}, RowPoint(&Left(), Index(m_shelf)));
        QVERIFY2(faded(m_book), qPrintable(QString::number(darkest(m_book))));
        QVERIFY(!faded(m_root));
        // Copy forgets the cut: nothing is faded.
        Key(Qt::Key_C, Qt::ControlModifier);
        QVERIFY(!faded(m_book));
        QTest::mouseClick(Left().viewport(), Qt::LeftButton, {}, RowPoint(&Left(), Index(m_book)));
        Key(Qt::Key_X, Qt::ControlModifier);
        QTest::mouseClick(Left().viewport(), Qt::LeftButton, {}, RowPoint(&Left(), Index(m_shelf)));
        QVERIFY(faded(m_book));
        // Pasted, it stands in its new place as any other item does.
        Key(Qt::Key_V, Qt::ControlModifier);
        // Book needs a visible row in its new place before its pixels can be read.
        Left().expand(Index(m_shelf));
        QVERIFY(!faded(m_book));
    }

    void moveDownShowsTheRowMovedAndSelected()
    {
        Tree().SelectItem(m_book);
        // Opened before the move so that the check below means something: after moving, the row is
        // shown closed.
        Tree().Expand(m_book, TreeExpand::Expand);
        Frame().OnCommand(cmd::kMoveItemDown);
        QCOMPARE(Tree().GetRow(m_book), 1);
        QCOMPARE(Left().model()->index(1, 0, Index(m_root)), Index(m_book));
        QCOMPARE(Left().currentIndex(), Index(m_book));
        QVERIFY(!Left().isExpanded(Index(m_book)));
        QCOMPARE(Frame().GetRows().GetItemCount(), 1); // the same properties
        QVERIFY(Frame().GetDocument().IsModified());
    }

    void textClipboardWithTheSystemClipboard()
    {
        Tree().SelectItem(m_book);
        std::unique_ptr<QMenu> menu(Left().CreateContextMenu(nullptr));
        menu->actions().at(0)->trigger(); // Copy to clipboard
        // Read from the system clipboard itself, not through the program's own clipboard object.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("book"));
        QGuiApplication::clipboard()->setText("new name");
        Tree().SelectItem(m_shelf);
        // The menu is built anew after the clipboard and the selection have changed, so that its
        // entries reflect the present state.
        menu.reset(Left().CreateContextMenu(nullptr));
        QVERIFY(menu->actions().at(1)->isEnabled());
        menu->actions().at(1)->trigger(); // Paste from clipboard: the name rule applies
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>{str::kEscapeCharsRemoved});
        // Pasting renames the selected element, and the space in "new name" is dropped as it would
        // be for a typed name.
        QCOMPARE(Tree().GetItemText(m_shelf), std::string_view("newname"));
    }

    // An empty document is not saved; the message speaks of the file on disk only
    // where there is one (Ctrl+S, as a user saves).
    void savingAnEmptyDocumentLeavesTheFile_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("message");
        QTest::newRow("its file") << "file" << str::kNothingToSave;
        QTest::newRow("untitled") << "untitled" << str::kNothingToSaveNoFile;
        QTest::newRow("its file gone") << "gone" << str::kNothingToSaveNoFile;
    }
    void savingAnEmptyDocumentLeavesTheFile()
    {
        QFETCH(QString, document);
        QFETCH(QString, message);
        const QString path = m_files.filePath("kept.xml");
        // Written again for each row, since they share one path and the last row deletes the file.
        WriteBytes(path, "<kept></kept>\r\n\r\n");
        if (document == "untitled") {
            Frame().OnCommand(cmd::kFileNew);
        } else {
            QVERIFY(Frame().OpenDocumentFile(path.toStdString()));
            Frame().GetDocument().ClearTree();
            // Removed only after opening, so the document still has its path while the file is no
            // longer there.
            if (document == "gone")
                QVERIFY(QFile::remove(path));
        }
        // Forgets whatever opening or starting a document may have shown, leaving only the message
        // from saving to compare.
        m_prompt.Clear();
        Activate();
        QTest::keyClick(&Frame(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>{message.toStdString()});
        QVERIFY(m_prompt.m_fileFilters.empty()); // no Save As dialog either
        if (document != "gone")
            QCOMPARE(ReadBytes(path), QByteArray("<kept></kept>\r\n\r\n"));
        // Nor is a document of comments alone, which no parser would read back.
        if (document == "file") {
            Frame().GetDocument().InsertMarkup({}, InsertPos::AtLast(), TreeKind::Comment, "alone");
            m_prompt.Clear();
            QTest::keyClick(&Frame(), Qt::Key_S, Qt::ControlModifier);
            QCOMPARE(m_prompt.Texts(), std::vector<std::string>{str::kNothingToSave});
            QCOMPARE(ReadBytes(path), QByteArray("<kept></kept>\r\n\r\n"));
        }
    }

    // A file nested 100,000 levels deep: the view opens at most kMaxViewDepth levels,
    // so it never lays out (recursively) more than that; every command still works.
    void deepChainInTheWindow()
    {
        TreeItem deepest;
        {
            // Groups the 100,000 insertions into one update. The block ends before events are
            // processed, so the view meets the finished chain.
            CTreeStore::UpdateGuard batch(Tree());
            deepest = m_shelf;
            for (int i = 0; i < 100000; ++i)
                deepest = AddElement(Tree(), i == 99999 ? "needle" : "d", {}, deepest);
        }
        QCoreApplication::processEvents();
        Frame().OnCommand(cmd::kExpandAll);
        Left().viewport()->repaint();
        QVERIFY(Left().isExpanded(Index(m_shelf)));
        // Find reaches the deepest item: selected, its properties shown, the view's
        // current row its deepest open ancestor.
        Tree().SelectItem(m_root);
        CFindDlg* dlg = Frame().GetFindDialog();
        dlg->FindEdit()->setText("needle");
        dlg->accept();
        QCOMPARE(Tree().GetSelectedItem(), deepest);
        QVERIFY(Left().currentIndex().isValid());
        QVERIFY(m_prompt.Texts().empty());
        Left().viewport()->repaint();
        QTest::keyClick(&Left(), Qt::Key_Asterisk, Qt::KeypadModifier);
        Frame().OnCommand(cmd::kCollapseAll);
        QVERIFY(!Left().isExpanded(Index(m_shelf)));
        // Copy the chain under book, move shelf up, delete the copy.
        Tree().SelectItem(Tree().GetChildItem(m_shelf));
        Frame().OnCommand(cmd::kEditCopy);
        Tree().SelectItem(m_book);
        Frame().OnCommand(cmd::kEditPaste);
        // The five items of init(), which are catalog, book, title, the text and shelf, plus the
        // chain and its copy: 200,005.
        QCOMPARE(Tree().GetCount(), size_t(5 + 2 * 100000));
        Tree().SelectItem(m_shelf);
        Frame().OnCommand(cmd::kMoveItemUp);
        QCOMPARE(Tree().GetRow(m_shelf), 0);
        Tree().SelectItem(m_book);
        m_prompt.m_answers = {MsgAnswer::Yes};
        Frame().OnCommand(cmd::kDeleteItem);
        // The deleted subtree is kept, detached, by its undo step until the history goes.
        QCOMPARE(Tree().GetCount(), size_t(5 + 2 * 100000));
        Frame().GetDocument().ClearHistory();
        // Deleting book took book, title, the text and the copied chain, 100,003 items. From
        // 200,005 that leaves 100,002: catalog, shelf and the original chain.
        QCOMPARE(Tree().GetCount(), size_t(2 + 100000));
        Left().viewport()->repaint();
    }

    void addPropertyFromTheTreePaneRunsThePropertyCommand()
    {
        // The frame connects the tree pane's Add property to the property pane's.
        Tree().SelectItem(m_shelf);
        bool ran = false;
        // Puts a flag in place of the frame's own connection, so ran becomes true only if the
        // frame passes the command through the tree pane.
        Left().SetAddPropertyCommand([&ran] { ran = true; });
        Frame().OnCommand(cmd::kAddProperty);
        QVERIFY(ran);
    }
};

// Supplies main() with a QApplication and runs the slots. The .moc file is included below because
// the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestItemCommands)
#include "tst_itemcommands.moc"
