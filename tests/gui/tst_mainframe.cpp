// The main window: its chrome (toolbar, status bar, splitter, menus, keys), the
// document's life (open, save, save as, new, close, drop, recent files), the title
// with its modified marker and the question before changes are dropped.

#include <QDropEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "app/EditorApp.h"
#include "frame/CommandTable.h"
#include "frame/LoadProgress.h"
#include "frame/MainFrame.h"
#include "frame/WindowLayout.h"
#include "gui/GuiTestSupport.h"
#include "model/StringTable.h"
#include "props/XMLEditorView.h"
#include "qt/TreeStoreModel.h"
#include "results/BottomPanes.h"
#include "results/ProblemsPane.h"
#include "results/XPathPane.h"
#include "services/Prompt.h"
#include "store/ListRows.h"
#include "support/TreeDump.h"
#include "tree/FindDlg.h"
#include "tree/LeftView.h"

using namespace guitest;

namespace {

// One empty element in the form the editor itself saves, line ends included; the fresh.xml test
// expects the same shape.
const QByteArray kOther = "<other></other>\r\n\r\n";

// The file dialogs' kinds: the document's own first (it gives the default suffix).
const std::string kFilter = "XML Document (*.xml *.xsd *.xsl *.xslt *.svg *.xhtml *.rss *.atom *.plist *.config "
                            "*.csproj *.vbproj *.vcxproj *.props *.targets *.nuspec *.resx *.xaml *.wsdl *.kml "
                            "*.gpx *.opml *.xul *.ui *.qrc);;All files (*)";

// Every message box throws, as a step of a command might.
class CThrowingPrompt : public CScriptedPrompt {
public:
    // The exception carries the box's text. It leaves from the middle of whichever command asked,
    // so that command's clean-up has to work during unwinding.
    MsgAnswer MessageBox(std::string_view text, MsgButtons, MsgIcon) override
    {
        throw std::runtime_error(std::string(text));
    }
};

// Turns an action into text for comparison: "&New|Ctrl+N" with a shortcut, the label alone without
// one, "-" for a separator. Just the first shortcut is given; the keys test covers the others.
QString ActionEntry(const QAction* action)
{
    if (action->isSeparator())
        return QStringLiteral("-");
    QString entry = action->text();
    // PortableText spells key names the same on every platform and in every language, so the
    // expected lists can be fixed strings.
    if (!action->shortcut().isEmpty())
        entry += QLatin1Char('|') + action->shortcut().toString(QKeySequence::PortableText);
    return entry;
}

} // namespace

// The fixture owns the frame and a folder for the test's files. File() gives a path in that folder
// as QString for Qt calls, and Path() the same as std::string for the editor's own.
class TestMainFrame : public QObject, protected FrameFixture {
    Q_OBJECT

    TreeItem Child(TreeItem parent, int row) { return Frame().GetTree().GetChildAt(parent, row); }

    // Opens catalog.xml with the root expanded, as a user sees it after a click.
    void OpenCatalog()
    {
        // A failed check returns from this helper only, so the calling test runs on, though it is
        // marked as failed.
        QVERIFY(Frame().OpenDocumentFile(Path("catalog.xml")));
        Frame().GetTree().Expand(Frame().GetTree().GetRootItem(), TreeExpand::Expand);
    }

private slots:
    void initTestCase() { IsolatePrompts(); }
    void init()
    {
        // Tests rename, overwrite and delete these files, so both are written afresh each time.
        // The stored layout has to go before ShowFrame, because a window already built would have
        // its sizes by then.
        m_prompt.Clear();
        WriteBytes(File("catalog.xml"), kSavedCatalog);
        WriteBytes(File("other.xml"), kOther);
        // Every test starts with the first window's layout, whatever the last one closed with.
        QSettings("Quenmark", "Veltrin").remove(CWindowLayout::kSection);
        ShowFrame();
    }
    // Runs after a failed test too, so no window is carried into the next one.
    void cleanup() { CloseFrame(); }

    void chrome()
    {
        QVERIFY(Frame().GetLeftPane());
        QVERIFY(Frame().GetRightPane());
        QCOMPARE(Frame().GetSplitter()->widget(0), Frame().GetLeftPane());
        QCOMPARE(Frame().GetSplitter()->widget(1), Frame().GetRightPane());
        // The splitter gets its sizes when the layout runs, so the value is awaited.
        QTRY_COMPARE(Frame().GetSplitter()->sizes().at(0), 400);
        Frame().resize(1200, 700);
        QTRY_COMPARE(Frame().GetSplitter()->sizes().at(0), 400); // the property pane takes the rest

        // The Find dialog exists from the start, hidden.
        QVERIFY(Frame().GetFindDialog());
        QVERIFY(!Frame().GetFindDialog()->isVisible());

        // The labels come in the order in which they were added to the status bar, so this one
        // list fixes both texts and order.
        QStringList labels;
        for (const QLabel* label : Frame().statusBar()->findChildren<QLabel*>())
            labels << label->text();
        // The message, the selection's path (none yet), the problems' count (hidden until
        // a validation), the lock keys.
        QCOMPARE(labels, QStringList({"Ready", "", "", "CAP", "NUM", "SCRL"}));
        QVERIFY(Frame().GetProblemCount()->isHidden());
        // The bottom panes are below the two panes, as tabs, hidden until asked for.
        QCOMPARE(Frame().GetBottomSplitter()->widget(0), Frame().GetSplitter());
        QCOMPARE(Frame().GetBottomSplitter()->widget(1), static_cast<QWidget*>(Frame().GetBottomPanes()));
        QVERIFY(Frame().GetBottomPanes()->isHidden());
        QVERIFY(Frame().GetXPathPane()->isHidden());
        QVERIFY(Frame().GetProblemsPane()->isHidden());
    }

    void toolbarButtonsInOrder()
    {
        const QToolBar* bar = Frame().GetToolBar();
        QCOMPARE(bar->iconSize(), QSize(32, 32));
        // Buttons are compared by the command id kept in each action's data, with 0 for a
        // separator, so the groups are checked along with the order.
        QList<int> ids;
        for (const QAction* action : bar->actions())
            ids << (action->isSeparator() ? 0 : action->data().toInt());
        QCOMPARE(ids, QList<int>({57600, 57601, 57603, 0,     57635, 57634, 57637, 0,     57643, 57644,
                                  0,     32775, 32772, 32774, 32771, 0,     32785, 32786, 0,     182}));
        for (const QAction* action : bar->actions()) {
            // An icon object can exist without its picture having loaded, so a pixmap is asked for
            // at the bar's own size.
            if (!action->isSeparator())
                QVERIFY2(!action->icon().pixmap(32, 32).isNull(), qPrintable(action->text()));
        }
    }

    // The rows mix commands with a tip, commands whose tip is suppressed, and "Collapse all",
    // which has no toolbar button and so is checked by its action alone.
    void promptsAndToolTips_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("tip"); // empty: no tool tip at all
        QTest::newRow("New") << 57600 << "Create a new document"
                             << "New";
        QTest::newRow("Insert item") << 32775 << "Insert new item as child of the selected node"
                                     << "Insert new item";
        QTest::newRow("Move item down") << 32786 << "Move selected tree view item down"
                                        << "Move item down";
        QTest::newRow("Collapse all") << 32783 << "Collapse all tree view items"
                                      << "Colapse all";
        QTest::newRow("Add property") << 32772 << "Add a new property to the selected item"
                                      << "";
        QTest::newRow("Delete property") << 32771 << "Delete the selected property"
                                         << "";
        QTest::newRow("Other products") << 182 << ""
                                        << "";
    }
    void promptsAndToolTips()
    {
        QFETCH(int, id);
        QFETCH(QString, status);
        QFETCH(QString, tip);
        QAction* action = Frame().GetAction(id);
        QVERIFY(action);
        QCOMPARE(action->statusTip(), status);
        // QAction::toolTip() falls back on the action's text when no tip is set, so it cannot show
        // that a tip is missing. Such rows are left to the button check below.
        if (!tip.isEmpty())
            QCOMPARE(action->toolTip(), tip);
        // widgetForAction gives null for an action that is not on the bar, such as 32783.
        if (QWidget* button = Frame().GetToolBar()->widgetForAction(action)) {
            // A tool-tip request on a button without a tip is swallowed.
            QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), button->mapToGlobal(QPoint(4, 4)));
            // A tip left over from earlier must not be taken for the answer to this request.
            QToolTip::hideText();
            QApplication::sendEvent(button, &help);
            // No visible tip counts as an empty text, so one comparison serves buttons with and
            // without a tip.
            QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), tip);
            QToolTip::hideText();
        }
    }

    void statusBarShowsThePromptWhilePointing()
    {
        QWidget* button = Frame().GetToolBar()->widgetForAction(Frame().GetAction(cmd::kFileOpen));
        QVERIFY(button);
        // The mouse only moves over the button, without a click, and the prompt appears once the
        // hover has been handled, hence the retry.
        QTest::mouseMove(button);
        QTRY_COMPARE(Frame().statusBar()->currentMessage(), QString("Open an existing document"));
    }

    void menus()
    {
        // Each menu becomes one line, its title followed by its entries, so a wrong, missing or
        // misplaced entry shows in the comparison.
        QStringList shown;
        for (const QMenu* menu : Frame().GetMenus()) {
            QStringList entries;
            for (const QAction* action : menu->actions())
                entries << ActionEntry(action);
            shown << menu->title() + ": " + entries.join(", ");
        }
        // "Comment out" and "Uncomment" carry their key in the label after a tab, which menus draw
        // in the shortcut column. That is why they show no "|": the one key is shown on two
        // entries but bound to a single command.
        QCOMPARE(shown, QStringList({
                            "&File: &New|Ctrl+N, &Open...|Ctrl+O, &Save|Ctrl+S, Save &As..., -, E&xit",
                            "&Edit: &Undo|Ctrl+Z, &Redo|Ctrl+Y, -, Find...|Ctrl+F, -, Cu&t|Ctrl+X, &Copy|Ctrl+C, "
                            "&Paste|Ctrl+V, -, Find by XPath...|Ctrl+Shift+F, Copy &XPath",
                            "&View: &Toolbar, &Status Bar, &XPath Pane, &Problems Pane",
                            "&Actions: &Add property..., &Delete property, Delete all properties, "
                            "Parse property string..., -, Delete item, Insert item, -, "
                            "Insert comment...|Ctrl+Shift+C, Comment out\tCtrl+/, Uncomment\tCtrl+/, -, Expand all, "
                            "Collapse all, Move item up, Move item down, -, &Validate|F7, Choose &schema..., "
                            "Use the d&ocument's schema",
                            "&Help: &Other great products..., -, &About Veltrin...",
                        }));
        // The bar holds five menus, as many as the list above, so none is on it that GetMenus()
        // leaves out.
        QCOMPARE(Frame().menuBar()->actions().size(), 5);
    }

    void keys()
    {
        std::map<QString, int> bound;
        for (const QAction* action : Frame().actions()) {
            // All of an action's shortcuts are walked, as several commands have more than one:
            // Ctrl+Z and Alt+Backspace both give 57643.
            for (const QKeySequence& key : action->shortcuts()) {
                const QString name = key.toString(QKeySequence::PortableText);
                // Qt treats a key bound to two enabled actions as ambiguous and triggers neither,
                // so a duplicate would silently disable both.
                QVERIFY2(!bound.count(name), qPrintable(name + " is bound twice"));
                bound[name] = action->data().toInt();
            }
        }
        // The XPath pane (show it, or hide it from inside; step through its list), and
        // validation (the Problems pane shown; step through its list).
        const std::map<QString, int> expected{
            {"Ctrl+C", 57634},    {"Ctrl+F", 32780},       {"Ctrl+N", 57600},        {"Ctrl+O", 57601},
            {"Ctrl+S", 57603},    {"Ctrl+V", 57637},       {"Alt+Backspace", 57643}, {"Ctrl+Del", 32771},
            {"Shift+Del", 57635}, {"F6", 57680},           {"Shift+F6", 57681},      {"Ins", 32775},
            {"Ctrl+Ins", 57634},  {"Shift+Ins", 57637},    {"Ctrl+X", 57635},        {"Ctrl+Z", 57643},
            {"Ctrl+Q", 57665},    {"Ctrl+Y", 57644},       {"Ctrl+Shift+Z", 57644},  {"Ctrl+Shift+S", 57604},
            {"Alt+Up", 32785},    {"Alt+Down", 32786},     {"Ctrl+Shift+F", 32800},  {"F3", 32802},
            {"Shift+F3", 32803},  {"Ctrl+Shift+C", 32787}, {"Ctrl+/", 32790},        {"F7", 32805},
            {"F8", 32808},        {"Shift+F8", 32809},
        };
        // Whole maps are compared, so a key added without being listed fails just as a lost one
        // does.
        QCOMPARE(bound, expected);
    }

    // The keys a desktop editor answers besides those of the menus, pressed where the
    // focus is: Delete in either pane, Save As, moving an item up and down.
    void editorKeys_data()
    {
        // Each row presses one key with a given pane focused and book selected, then gives the
        // labels, the property names and the questions expected.
        QTest::addColumn<QString>("pane"); // the pane with the focus
        QTest::addColumn<int>("book");     // the book selected, 0 or 1
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("tree"); // the tree's labels afterwards
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("asked");
        // Children stand in parentheses after their parent, so the first book holds a title with a
        // text and the second book is empty.
        const QString unchanged = "catalog(book(title(XML & You)),book)";
        const QStringList b1Rows{"empty", "id", "lang"};
        const int none = Qt::NoModifier;
        // With the first book gone the caret moves to the second, so the list shows that one's
        // single property, id.
        QTest::newRow("Delete in the tree deletes the item")
            << "tree" << 0 << int(Qt::Key_Delete) << none << "catalog(book)" << QStringList{"id"}
            << QStringList{str::kDeleteItemAsk};
        // Row 1 is selected before the key is pressed. In the first book that is id, which leaves
        // empty and lang.
        QTest::newRow("Delete in the list deletes the property")
            << "props" << 0 << int(Qt::Key_Delete) << none << unchanged << QStringList{"empty", "lang"}
            << QStringList{str::kDeletePropertyAsk};
        QTest::newRow("Alt+Down moves the item down")
            << "tree" << 0 << int(Qt::Key_Down) << int(Qt::AltModifier) << "catalog(book,book(title(XML & You)))"
            << b1Rows << QStringList();
        // The second book moves above the first, which gives the same labels as the row before.
        // The single id in the list shows which of the two is selected.
        QTest::newRow("Alt+Up moves the item up")
            << "props" << 1 << int(Qt::Key_Up) << int(Qt::AltModifier) << "catalog(book,book(title(XML & You)))"
            << QStringList{"id"} << QStringList();
        QTest::newRow("Ctrl+Shift+S saves as")
            << "tree" << 0 << int(Qt::Key_S) << int(Qt::ControlModifier | Qt::ShiftModifier) << unchanged << b1Rows
            << QStringList();
    }
    void editorKeys()
    {
        QFETCH(QString, pane);
        QFETCH(int, book);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QString, tree);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, asked);
        OpenCatalog();
        const TreeItem selected = Child(Frame().GetTree().GetRootItem(), book);
        Frame().GetTree().SelectItem(selected);
        Frame().GetRows().SetSelected(1, true);
        QWidget* focus = pane == "tree" ? static_cast<QWidget*>(Frame().GetLeftPane()) : Frame().GetRightPane();
        // A widget gets the keyboard focus only in an active window, so the frame is activated
        // first.
        ActivateFrame();
        focus->setFocus();
        QTRY_VERIFY(focus->hasFocus());
        // The answers must be in place before the key is pressed, since the command asks while it
        // handles the key. Rows that expect no question leave them unused.
        m_prompt.m_answers = {MsgAnswer::Yes};
        m_prompt.m_paths = {Path("copy.xml")};
        QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(mods));
        QCOMPARE(QString::fromStdString(DumpLabels(Frame().GetTree())), tree);
        // Checks the questions by text and number, so a command that should run without asking is
        // caught if it asks.
        QCOMPARE(ShownTexts(m_prompt), asked);
        QStringList names;
        for (int r = 0; r < Frame().GetRows().GetItemCount(); ++r)
            names << QString::fromStdString(Frame().GetRows().GetItemText(r, 0));
        QCOMPARE(names, rows);
        // Save As is the one row that uses S. In the others the file dialog must not have been
        // opened at all.
        if (key == Qt::Key_S) {
            QCOMPARE(m_prompt.m_fileFilters, std::vector<std::string>{kFilter});
            QCOMPARE(ReadBytes(File("copy.xml")), kSavedCatalog);
        } else {
            QVERIFY(m_prompt.m_fileFilters.empty());
        }
        // A moved item stays selected.
        if (mods == Qt::AltModifier)
            QCOMPARE(Frame().GetTree().GetSelectedItem(), selected);
    }

    void titleFollowsTheDocument()
    {
        // "[*]" is Qt's placeholder for the modified marker. windowTitle() returns it unchanged,
        // so the title reads the same before and after an edit and isWindowModified() carries the
        // difference.
        QCOMPARE(Frame().windowTitle(), QString("Untitled[*] - Veltrin"));
        QVERIFY(!Frame().isWindowModified());
        OpenCatalog();
        QCOMPARE(Frame().windowTitle(), QString("catalog.xml[*] - Veltrin"));
        QVERIFY(!Frame().isWindowModified());
        RenameAsEdit(Frame().GetDocument(), Frame().GetTree().GetRootItem(), "library");
        QVERIFY(Frame().isWindowModified());
    }

    void loadingAndSelectingDoNotMarkModified()
    {
        OpenCatalog();
        CTreeStore& tree = Frame().GetTree();
        const TreeItem book = Child(tree.GetRootItem(), 0);
        QTest::mouseClick(Frame().GetLeftPane()->viewport(), Qt::LeftButton, {},
                          RowPoint(Frame().GetLeftPane(), Frame().GetLeftPane()->Model()->indexFor(book)));
        QCOMPARE(tree.GetSelectedItem(), book);
        QCOMPARE(Frame().GetRows().GetItemCount(), 3);
        // Leaving book and coming back stores its rows and lists them again. As they are
        // unchanged, that must not count as an edit.
        tree.SelectItem(Child(tree.GetRootItem(), 1));
        tree.SelectItem(book);
        QVERIFY(!Frame().GetDocument().IsModified());
        // Every change to the rows is an edit.
        Frame().GetRightPane()->AddPropertyRow("year", "2001");
        QVERIFY(Frame().GetDocument().IsModified());
    }

    void openSelectRenameSave()
    {
        OpenCatalog();
        ActivateFrame();
        CLeftView* pane = Frame().GetLeftPane();
        const TreeItem book = Child(Frame().GetTree().GetRootItem(), 0);
        QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, RowPoint(pane, pane->Model()->indexFor(book)));
        QCOMPARE(Frame().GetRows().GetItemCount(), 3);
        // Byte order puts empty before id and lang, so it is row 0 and lang is row 2, the row
        // edited further down.
        QCOMPARE(Frame().GetRows().GetItemText(0, 0), std::string("empty")); // kept, empty value and all

        // The new name goes through the in-place editor, which covers the whole route from key to
        // label, title and modified marker.
        QTest::keyClick(pane, Qt::Key_F2);
        QLineEdit* editor = pane->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, "volume");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(Frame().GetTree().GetItemText(book), std::string_view("volume"));
        QTRY_COMPARE(Frame().windowTitle(), QString("catalog.xml[*] - Veltrin"));
        QVERIFY(Frame().isWindowModified());

        // A row edited and not yet stored is saved too.
        Frame().GetRows().SetItemText(2, 1, "fr");
        // Ctrl+S is a shortcut and reaches its command only while the window is active, which is
        // made sure of again after the in-place edit.
        ActivateFrame();
        QTest::keyClick(&Frame(), Qt::Key_S, Qt::ControlModifier);
        // The selection has not left the element, yet lang is "fr" in the file: saving first
        // stores the listed rows in the record. The ampersand in the text is escaped again on
        // writing.
        QCOMPARE(ReadBytes(File("catalog.xml")), QByteArray("<catalog version=\"1\">\r\n"
                                                            "    <volume empty=\"\" id=\"b1\" lang=\"fr\">\r\n"
                                                            "        <title>XML &amp; You</title>\r\n"
                                                            "    </volume>\r\n"
                                                            "    <book id=\"b2\"></book>\r\n"
                                                            "\r\n"
                                                            "</catalog>\r\n"));
        QVERIFY(!Frame().isWindowModified());
        QVERIFY(m_prompt.m_shown.empty());
    }

    void saveAsAsksForThePathAndKeepsTheBytes()
    {
        OpenCatalog();
        m_prompt.m_paths = {Path("copy.xml")};
        Frame().OnCommand(cmd::kFileSaveAs);
        QCOMPARE(m_prompt.m_fileFilters, std::vector<std::string>{kFilter});
        // Nothing was edited, so loading and saving must give back the same bytes.
        QCOMPARE(ReadBytes(File("copy.xml")), kSavedCatalog);
        // From here on the document belongs to the new path, so a plain Save would go to copy.xml.
        QCOMPARE(Frame().windowTitle(), QString("copy.xml[*] - Veltrin"));
        QCOMPARE(Frame().GetDocument().GetPathName(), Path("copy.xml"));
    }

    void openAsksForAFile()
    {
        m_prompt.m_paths = {Path("other.xml")};
        Frame().OnCommand(cmd::kFileOpen);
        QCOMPARE(m_prompt.m_fileFilters, std::vector<std::string>{kFilter});
        QCOMPARE(DumpTree(Frame().GetTree()), std::string("other\n"));
        // Cancelling the file dialog changes nothing.
        Frame().OnCommand(cmd::kFileOpen);
        // The one queued path was used up by the first Open, so this dialog came back without a
        // file.
        QCOMPARE(DumpTree(Frame().GetTree()), std::string("other\n"));
        // The dialog starts in the open document's folder, also after New (the last file's).
        QCOMPARE(m_prompt.m_openFolders.back(), m_files.path().toStdString());
        // A file in another folder is opened directly, not through the dialog, to show that the
        // start folder follows the document and not the last dialog.
        QDir(m_files.path()).mkdir("sub");
        WriteBytes(File("sub/deep.xml"), kOther);
        QVERIFY(Frame().OpenDocumentFile(Path("sub/deep.xml")));
        Frame().OnCommand(cmd::kFileOpen);
        QCOMPARE(m_prompt.m_openFolders.back(), Path("sub"));
        // The new document has no path of its own, so the folder has to be remembered from the
        // file before it.
        Frame().OnCommand(cmd::kFileNew);
        Frame().OnCommand(cmd::kFileOpen);
        QCOMPARE(m_prompt.m_openFolders.back(), Path("sub"));
    }

    void questionBeforeChangesAreDropped_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("answer");
        // Four ways to lose the document times three answers make twelve rows.
        for (const char* action : {"New", "Open", "Drop", "Close"}) {
            QTest::newRow(qPrintable(QString(action) + ", Yes")) << action << int(MsgAnswer::Yes);
            QTest::newRow(qPrintable(QString(action) + ", No")) << action << int(MsgAnswer::No);
            QTest::newRow(qPrintable(QString(action) + ", Cancel")) << action << int(MsgAnswer::Cancel);
        }
    }
    void questionBeforeChangesAreDropped()
    {
        QFETCH(QString, action);
        QFETCH(int, answer);
        OpenCatalog();
        CTreeStore& tree = Frame().GetTree();
        // Changing the root's name marks the document and also makes a save visible on disk, where
        // the file then starts with "<library".
        RenameAsEdit(Frame().GetDocument(), tree.GetRootItem(), "library");
        m_prompt.m_answers = {MsgAnswer(answer)};
        if (action == "New") {
            Frame().OnCommand(cmd::kFileNew);
        } else if (action == "Open") {
            m_prompt.m_paths = {Path("other.xml")};
            Frame().OnCommand(cmd::kFileOpen);
        } else if (action == "Drop") {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(File("other.xml"))});
            // Qt delivers a drop only to a widget that accepted the drag first, so the enter event
            // is sent and checked before the drop. Both go straight to the frame.
            QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&Frame(), &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&Frame(), &drop);
            QVERIFY(drop.isAccepted());
            // Opening may start after the drop event has returned, so the question is awaited. The
            // checks below would otherwise run too early.
            QTRY_VERIFY(!m_prompt.m_shown.empty());
        } else {
            Frame().OnCommand(cmd::kAppExit);
        }

        // Exactly one question may come, whichever way the document is about to be replaced.
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>{"Save changes to catalog.xml?"});
        QCOMPARE(m_prompt.m_shown[0].buttons, MsgButtons::YesNoCancel);
        QCOMPARE(m_prompt.m_shown[0].icon, MsgIcon::Warning);
        const bool saved = ReadBytes(File("catalog.xml")).startsWith("<library");
        // Only Yes may write the file. After No and Cancel the old text must still be on disk.
        QCOMPARE(saved, answer == int(MsgAnswer::Yes));
        if (answer == int(MsgAnswer::Cancel)) {
            // Everything stays as it was.
            QVERIFY(Frame().isVisible());
            QCOMPARE(tree.GetItemText(tree.GetRootItem()), std::string_view("library"));
            QVERIFY(Frame().GetDocument().IsModified());
            QCOMPARE(Frame().windowTitle(), QString("catalog.xml[*] - Veltrin"));
            return;
        }
        if (action == "New") {
            QCOMPARE(tree.GetCount(), size_t(0));
            QCOMPARE(Frame().windowTitle(), QString("Untitled[*] - Veltrin"));
        } else if (action == "Close") {
            QVERIFY(!Frame().isVisible());
            QCOMPARE(tree.GetCount(), size_t(0)); // the records are freed with the tree
        } else {
            QCOMPARE(DumpTree(tree), std::string("other\n"));
            QCOMPARE(Frame().windowTitle(), QString("other.xml[*] - Veltrin"));
        }
        // After No the changes are dropped and after Yes they are saved, so in both cases what is
        // open now counts as unmodified.
        QVERIFY(!Frame().GetDocument().IsModified());
    }

    void untitledDocumentIsSavedAs()
    {
        InsertAsEdit(Frame().GetDocument(), "fresh");
        QVERIFY(Frame().GetDocument().IsModified());
        // Yes, then the file dialog is cancelled: New does not go on.
        m_prompt.m_answers = {MsgAnswer::Yes};
        // No path is queued, so the file dialog that follows Yes is cancelled. The save has then
        // not happened, and New must stop or the text would be lost.
        Frame().OnCommand(cmd::kFileNew);
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>{"Save changes to Untitled?"});
        QCOMPARE(m_prompt.m_fileFilters.size(), size_t(1));
        QCOMPARE(DumpTree(Frame().GetTree()), std::string("fresh\n"));
        // Yes, and a path: saved there, then the new document.
        m_prompt.Clear();
        m_prompt.m_answers = {MsgAnswer::Yes};
        m_prompt.m_paths = {Path("fresh.xml")};
        Frame().OnCommand(cmd::kFileNew);
        // New went on only after this file was written, so the old content is here and the tree is
        // empty.
        QCOMPARE(ReadBytes(File("fresh.xml")), QByteArray("<fresh></fresh>\r\n\r\n"));
        QCOMPARE(Frame().GetTree().GetCount(), size_t(0));
        QCOMPARE(Frame().windowTitle(), QString("Untitled[*] - Veltrin"));
    }

    // A file with a second name (a hard link) is saved into itself: both names show
    // the new text and it stays one file, with nothing left beside it (Ctrl+S).
    void saveKeepsTheFilesOtherNames()
    {
        // Makes a second directory entry for the same file, so both names lead to one inode.
        QCOMPARE(::link(QFile::encodeName(File("catalog.xml")).constData(),
                        QFile::encodeName(File("alias.xml")).constData()),
                 0);
        struct stat before {};
        // The inode is noted before the save, to be compared afterwards.
        QCOMPARE(::stat(QFile::encodeName(File("catalog.xml")).constData(), &before), 0);
        OpenCatalog();
        RenameAsEdit(Frame().GetDocument(), Frame().GetTree().GetRootItem(), "library");
        QVERIFY(Frame().isWindowModified());
        ActivateFrame();
        QTest::keyClick(&Frame(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(m_prompt.m_shown.empty());
        QVERIFY(!Frame().isWindowModified());
        const QByteArray saved = ReadBytes(File("catalog.xml"));
        QVERIFY(saved.startsWith("<library version=\"1\">"));
        QCOMPARE(ReadBytes(File("alias.xml")), saved);
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(File("catalog.xml")).constData(), &after), 0);
        // Writing a new file and renaming it over the old one would give another inode and leave
        // alias.xml with the old text. The same inode and a link count of 2 show that the content
        // was replaced in place.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_nlink, nlink_t(2));
        QCOMPARE(QDir(m_files.path()).entryList({"catalog.xml*"}, QDir::Files | QDir::Hidden),
                 QStringList{"catalog.xml"});      // no temporary beside it
        QVERIFY(QFile::remove(File("alias.xml"))); // the next test's catalog.xml stands alone
    }

    void failedSaveKeepsTheDocument()
    {
        OpenCatalog();
        RenameAsEdit(Frame().GetDocument(), Frame().GetTree().GetRootItem(), "library");
        QVERIFY(QFile::remove(File("catalog.xml")));
        // A folder cannot be opened for writing as a file, so the save that follows Yes is bound
        // to fail, whatever rights the test runs with.
        QVERIFY(QDir(m_files.path()).mkdir("catalog.xml")); // the path is now a folder
        m_prompt.m_answers = {MsgAnswer::Yes};
        Frame().OnCommand(cmd::kFileNew);
        QCOMPARE(m_prompt.m_shown.size(), size_t(2)); // the question, then the save's failure
        QCOMPARE(m_prompt.m_shown[1].icon, MsgIcon::Error);
        // New was given up because the save failed, so the edited tree is still there and still
        // marked as modified.
        QCOMPARE(Frame().GetTree().GetItemText(Frame().GetTree().GetRootItem()), std::string_view("library"));
        QVERIFY(Frame().GetDocument().IsModified());
        // The folder has to go, or the next init() could not write its catalog.xml under that
        // name.
        QVERIFY(QDir(m_files.path()).rmdir("catalog.xml"));
    }

    // A save whose step throws (here the prompt that reports its failure) leaves no
    // saving state behind: the commands, the status bar and the cursor are back, and
    // the window closes.
    void saveThatThrowsLeavesTheWindowClosable()
    {
        AddElement(Frame().GetTree(), "fresh");
        {
            CThrowingPrompt throwing;
            // The scope puts the throwing prompt in place for this block only. After it the
            // fixture's prompt answers again, which the last check relies on.
            CPromptScope scope(throwing);
            // The folder "missing" does not exist, so the save fails and tries to report it. The
            // report throws, and the exception must pass through DoSave to the caller.
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, Frame().DoSave(Path("missing/fresh.xml")));
        }
        QVERIFY(Frame().IsCommandEnabled(cmd::kFileSave));
        QVERIFY(!Frame().GetLoadProgress()->IsActive());
        QCOMPARE(Frame().cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(Frame().statusBar()->findChildren<QLabel*>().constFirst()->text(), QString("Ready"));
        // With the flag cleared, closing has nothing to ask about, so a refusal to close could
        // only come from a saving state left behind.
        Frame().GetDocument().SetModifiedFlag(false);
        QVERIFY(Frame().close());
        QVERIFY(m_prompt.m_shown.empty());
    }

    // A file that cannot be loaded leaves the document open before as it was, with
    // its own name (a later Save writes there, never over the file that failed); over
    // an untitled one, an empty untitled document.
    void fileThatCannotBeLoadedKeepsTheDocumentOpenBefore_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // empty: no file at all
        QTest::addColumn<bool>("catalogOpen");
        // This row needs bad.xml to be absent and so must stay first: the rows after it write that
        // file, and nothing in this test removes it.
        QTest::newRow("missing") << QByteArray() << true;
        // The tag b is still open when a is closed, which makes the text break off as not
        // well-formed after some elements have already been read.
        QTest::newRow("not well-formed") << QByteArray("<a><b></a>") << true;
        QTest::newRow("not well-formed, at start-up") << QByteArray("<a><b></a>") << false;
    }
    void fileThatCannotBeLoadedKeepsTheDocumentOpenBefore()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, catalogOpen);
        if (catalogOpen)
            OpenCatalog();
        // Taken before the failed load, with or without a document open, so the same comparison
        // serves all rows.
        const std::string before = DumpTree(Frame().GetTree());
        if (!bytes.isEmpty())
            WriteBytes(File("bad.xml"), bytes);
        // As at start-up with FILE on the command line.
        CEditorApp::OpenStartupFile(Frame(), Path("bad.xml"));
        QCOMPARE(m_prompt.m_shown.size(), size_t(1)); // the loader's own message
        QCOMPARE(DumpTree(Frame().GetTree()), before);
        // Five items are the catalog, its two books, the title and the title's text.
        QCOMPARE(Frame().GetTree().GetCount(), catalogOpen ? size_t(5) : size_t(0));
        // The path is checked as well as the tree: had it moved on to bad.xml, the next Save would
        // write the old document over that file.
        QCOMPARE(Frame().GetDocument().GetPathName(), catalogOpen ? Path("catalog.xml") : std::string());
        QCOMPARE(Frame().windowTitle(),
                 catalogOpen ? QString("catalog.xml[*] - Veltrin") : QString("Untitled[*] - Veltrin"));
        QVERIFY(!Frame().GetDocument().IsModified());
        if (!bytes.isEmpty())
            QCOMPARE(ReadBytes(File("bad.xml")), bytes);
    }

    void recentFiles()
    {
        QSettings settings(str::kOrganization, str::kAppTitle);
        // The stored list is removed before the new frame is made, so that the frame starts
        // without recent files.
        settings.remove("Recent File List");
        m_frame = std::make_unique<CMainFrame>();
        QVERIFY(Frame().OpenDocumentFile(Path("catalog.xml")));
        QVERIFY(Frame().OpenDocumentFile(Path("other.xml")));
        // Reads the menu anew on each call, because the entries change with every file opened.
        auto fileMenu = [this] {
            QStringList entries;
            for (const QAction* action : Frame().GetMenus().front()->actions())
                entries << ActionEntry(action);
            return entries;
        };
        const QString other = "&1 " + File("other.xml");
        const QString catalog = "&2 " + File("catalog.xml");
        // The newest file comes first. The recent files stand between two separators, and the "&"
        // before the number makes the digit the entry's access key.
        QCOMPARE(fileMenu(), QStringList({"&New|Ctrl+N", "&Open...|Ctrl+O", "&Save|Ctrl+S", "Save &As...", "-", other,
                                          catalog, "-", "E&xit"}));
        QCOMPARE(settings.value("Recent File List/File1").toString(), File("other.xml"));
        QCOMPARE(settings.value("Recent File List/File2").toString(), File("catalog.xml"));

        // Choosing an entry opens it and moves it up.
        Frame().GetMenus().front()->actions().at(6)->trigger();
        QCOMPARE(Frame().windowTitle(), QString("catalog.xml[*] - Veltrin"));
        // Positions 0 to 4 hold the four file commands and a separator, so the recent files start
        // at 5. Entry 6 was catalog.xml, which has now changed places with other.xml.
        QCOMPARE(fileMenu().mid(5, 2), QStringList({"&1 " + File("catalog.xml"), "&2 " + File("other.xml")}));

        // An entry whose file is gone is reported and leaves the list.
        QVERIFY(QFile::remove(File("other.xml")));
        // Position 6 is now other.xml, the file just removed.
        Frame().GetMenus().front()->actions().at(6)->trigger();
        QCOMPARE(m_prompt.m_shown.size(), size_t(1));
        // With one file left, the separator before Exit moves up into the second place.
        QCOMPARE(fileMenu().mid(5, 2), QStringList({"&1 " + File("catalog.xml"), "-"}));
        // The frame saves its list through a settings object of its own, so this one has to read
        // the stored values again.
        settings.sync();
        QVERIFY(!settings.contains("Recent File List/File2"));

        // At most four, newest first, kept for the next start.
        for (const char* name : {"r1.xml", "r2.xml", "r3.xml", "r4.xml", "r5.xml"}) {
            WriteBytes(File(name), kOther);
            QVERIFY(Frame().OpenDocumentFile(Path(name)));
        }
        // A fresh list is loaded from the settings instead of asking the frame, as the next start
        // would do. Five more files were opened, so r1.xml and catalog.xml have dropped out.
        CRecentFileList list;
        list.Load();
        QCOMPARE(list.Files(),
                 (std::vector<std::string>{Path("r5.xml"), Path("r4.xml"), Path("r3.xml"), Path("r2.xml")}));
    }

    void viewMenuTogglesTheBars()
    {
        QAction* toolbar = Frame().GetAction(cmd::kViewToolbar);
        QAction* status = Frame().GetAction(cmd::kViewStatusBar);
        QVERIFY(toolbar->isCheckable() && toolbar->isChecked());
        QVERIFY(status->isCheckable() && status->isChecked());
        // trigger() does what a click on the menu entry does, so it flips the check mark and the
        // bar together.
        toolbar->trigger();
        QVERIFY(!Frame().GetToolBar()->isVisible());
        QVERIFY(!toolbar->isChecked());
        status->trigger();
        QVERIFY(!Frame().statusBar()->isVisible());
        QVERIFY(!status->isChecked());
        // Both are switched back on, to show that hiding a bar can be undone through the same
        // action.
        toolbar->trigger();
        status->trigger();
        QVERIFY(Frame().GetToolBar()->isVisible() && toolbar->isChecked());
        QVERIFY(Frame().statusBar()->isVisible() && status->isChecked());
    }
};

QTEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
