// Command routing and enabling: the one set of update rules, evaluated when a menu
// opens, when idle and before a command runs; keys obeying the rules; F6 and
// Shift+F6 switching the active pane, which picks the handler but not the effect.

#include <QDialog>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>
#include <QtTest>
#include <memory>

#include "frame/CommandTable.h"
#include "frame/MainFrame.h"
#include "frame/UpdateRules.h"
#include "gui/GuiTestSupport.h"
#include "model/StringTable.h"
#include "props/InPlaceEdit.h"
#include "props/XMLEditorView.h"
#include "qt/ListRowsModel.h"
#include "services/Prompt.h"
#include "store/ListRows.h"
#include "tree/LeftView.h"

using namespace guitest;

namespace {

// The commands of the menus and the toolbar, with short names for the tables.
const std::vector<std::pair<int, const char*>> kMenuCommands = {
    {57600, "New"},
    {57601, "Open"},
    {57603, "Save"},
    {57604, "SaveAs"},
    {57665, "Exit"},
    {32780, "Find"},
    {57635, "Cut"},
    {57634, "Copy"},
    {57637, "Paste"},
    {59392, "Toolbar"},
    {59393, "StatusBar"},
    {32772, "AddProperty"},
    {32771, "DeleteProperty"},
    {32773, "DeleteAllProperties"},
    {32784, "Parse"},
    {32774, "DeleteItem"},
    {32775, "InsertItem"},
    {32787, "InsertComment"},
    {32788, "CommentOut"},
    {32789, "Uncomment"},
    {32782, "ExpandAll"},
    {32783, "CollapseAll"},
    {32785, "MoveUp"},
    {32786, "MoveDown"},
    {182, "OtherProducts"},
    {57664, "About"},
    {32800, "FindXPath"},
    {32801, "CopyXPath"},
    {32804, "XPathPane"},
    {32805, "Validate"},
    {32806, "ChooseSchema"},
    {32807, "DocumentSchema"},
    {32810, "ProblemsPane"},
};
// These names are checked from two sides: Enabled() leaves them out of its result, and rules()
// then requires each to be enabled. They count as enabled whatever is selected, but not while a
// file loads: rulesWhileLoading() shows New, Open, Save, SaveAs and Find turned off then. Spell a
// name exactly as in kMenuCommands, because rules() looks it up there and uses the result at once.
const QStringList kAlways = {"New",       "Open",          "Save",  "SaveAs",    "Exit",      "Find",        "Toolbar",
                             "StatusBar", "OtherProducts", "About", "FindXPath", "XPathPane", "ProblemsPane"};
// Commands whose work is not built yet: none is left.
const QStringList kNotBuilt = {};

// <!DOCTYPE root>, root > (first [p=1], "text", middle > <!--comment-->, last)
struct Doc {
    // The tree must be declared before doc, which is constructed from a reference to it. Members
    // are initialised in this order and destroyed in the reverse one, so the document never
    // outlives its tree.
    CTreeStore tree;
    CListRows rows;
    TreeItem doctype, root, first, text, middle, comment, last;
    CXMLEditorDoc doc{tree};
    // Items are added in document order, and each parent exists before its children. The order is
    // what the move rules are tested on: first has no earlier sibling, last has no later one, text
    // and middle have both, and the comment is an only child.
    Doc()
    {
        // The empty parent puts the DOCTYPE at the top level. It goes in before root, so that root
        // has a DOCTYPE above it and the rules for moving either of them past the other can be
        // tested.
        doctype = doc.InsertMarkup({}, InsertPos::AtLast(), TreeKind::Doctype, "DOCTYPE root");
        // Elements and text go straight into the tree, while the DOCTYPE and the comment go
        // through the document's InsertMarkup().
        root = AddElement(tree, "root");
        first = AddElement(tree, "first", {{"p", "1"}}, root);
        text = AddText(tree, "text", root);
        middle = AddElement(tree, "middle", {}, root);
        comment = doc.InsertMarkup(middle, InsertPos::AtLast(), TreeKind::Comment, "comment");
        last = AddElement(tree, "last", {}, root);
    }
};

// The names come out in the order of kMenuCommands, and QStringList compares element by element.
// An expected list must therefore follow that order too: DeleteProperty before
// DeleteAllProperties, MoveUp before MoveDown, CopyXPath before Validate.
QStringList Enabled(const UpdateContext& context)
{
    QStringList out;
    for (const auto& [id, name] : kMenuCommands) {
        // DocumentSchema is in neither list of exceptions, so it would appear in the result if it
        // were enabled. The rows of rules_data() never list it, because their contexts have no
        // chosen schema.
        if (IsCommandEnabled(id, context) && !kAlways.contains(name) && !kNotBuilt.contains(name))
            out << name;
    }
    return out;
}

} // namespace

// Most tests here come in two kinds. Some fill a Doc and ask the rule functions directly through
// an UpdateContext; the others drive a whole CMainFrame with keys, actions and OnCommand(). The
// second kind shares m_prompt, which supplies the answers a test has put in m_answers and records
// the questions in m_shown.
class TestEnabling : public QObject, protected PromptFixture {
    Q_OBJECT

private slots:
    void initTestCase() { IsolatePrompts(); }
    // Qt Test runs this before each test function and again before each data row, so a row that
    // expects no question doesn't see those of the row before it.
    void init() { m_prompt.Clear(); }

    // Each row describes one state of the tree, the rows and the remembered item. The three are
    // independent: the property rows are filled by hand in rules(), not from the selected item's
    // own properties.
    void rules_data()
    {
        QTest::addColumn<QString>("select");      // item to select, "" for none, "empty" for an empty tree
        QTest::addColumn<QString>("rows");        // "none", "rows", "selected": the property rows
        QTest::addColumn<bool>("remembers");      // a copied or cut item
        QTest::addColumn<QStringList>("enabled"); // besides the commands that are always enabled
        // With no items at all only InsertItem remains, which makes the first top-level item.
        // ExpandAll, CollapseAll, Validate and ChooseSchema are off here and come on in the next
        // row, where a document exists but nothing is selected.
        QTest::newRow("empty tree") << "empty"
                                    << "none" << false << QStringList{"InsertItem"};
        // Validate and Choose schema need a document, whatever is selected.
        QTest::newRow("nothing selected")
            << ""
            << "none" << false << QStringList{"ExpandAll", "CollapseAll", "Validate", "ChooseSchema"};
        // Not moved above the DOCTYPE, nor commented out: the top level keeps its element.
        QTest::newRow("root, after the DOCTYPE")
            << "root"
            << "none" << false
            << QStringList{"Cut",           "Copy",      "AddProperty", "Parse",     "DeleteItem", "InsertItem",
                           "InsertComment", "ExpandAll", "CollapseAll", "CopyXPath", "Validate",   "ChooseSchema"};
        // Showing a row is enough for DeleteAllProperties, but DeleteProperty needs a selected
        // one. MoveUp is missing because this element is the first child of root.
        QTest::newRow("first child, rows shown")
            << "first"
            << "rows" << false << QStringList{"Cut",        "Copy",       "AddProperty", "DeleteAllProperties",
                                              "Parse",      "DeleteItem", "InsertItem",  "InsertComment",
                                              "CommentOut", "ExpandAll",  "CollapseAll", "MoveDown",
                                              "CopyXPath",  "Validate",   "ChooseSchema"};
        // The only difference from the row before is that the property row is selected, and the
        // only difference in the result is DeleteProperty.
        QTest::newRow("first child, a row selected")
            << "first"
            << "selected" << false
            << QStringList{"Cut",         "Copy",        "AddProperty", "DeleteProperty", "DeleteAllProperties",
                           "Parse",       "DeleteItem",  "InsertItem",  "InsertComment",  "CommentOut",
                           "ExpandAll",   "CollapseAll", "MoveDown",    "CopyXPath",      "Validate",
                           "ChooseSchema"};
        // An item is remembered here, yet Paste is missing: a text item can't hold children.
        // InsertItem, AddProperty and Parse are missing as well. Both moves are offered, since
        // text stands between first and middle.
        QTest::newRow("text item") << "text"
                                   << "none" << true
                                   << QStringList{"Cut",        "Copy",      "DeleteItem",  "InsertComment",
                                                  "CommentOut", "ExpandAll", "CollapseAll", "MoveUp",
                                                  "MoveDown",   "CopyXPath", "Validate",    "ChooseSchema"};
        // This has the same remembered flag as the text row, but an element can take the item, so
        // Paste is enabled. No property rows are shown, hence neither of the delete commands for
        // properties.
        QTest::newRow("element without properties, item remembered")
            << "middle"
            << "none" << true
            << QStringList{"Cut",        "Copy",          "Paste",      "AddProperty", "Parse",       "DeleteItem",
                           "InsertItem", "InsertComment", "CommentOut", "ExpandAll",   "CollapseAll", "MoveUp",
                           "MoveDown",   "CopyXPath",     "Validate",   "ChooseSchema"};
        // The mirror image of the first child: MoveUp is offered and MoveDown is not.
        QTest::newRow("last child") << "last"
                                    << "none" << false
                                    << QStringList{"Cut",        "Copy",        "AddProperty",   "Parse",
                                                   "DeleteItem", "InsertItem",  "InsertComment", "CommentOut",
                                                   "ExpandAll",  "CollapseAll", "MoveUp",        "CopyXPath",
                                                   "Validate",   "ChooseSchema"};
        // Like a text item; not moved past the document element.
        QTest::newRow("the DOCTYPE") << "doctype"
                                     << "none" << false
                                     << QStringList{"Cut",        "Copy",        "DeleteItem",  "InsertComment",
                                                    "CommentOut", "ExpandAll",   "CollapseAll", "CopyXPath",
                                                    "Validate",   "ChooseSchema"};
        // Uncomment takes the place of CommentOut. The comment is the only child of middle, so it
        // can move neither up nor down, and Paste stays off although an item is remembered.
        QTest::newRow("a comment") << "comment"
                                   << "none" << true
                                   << QStringList{"Cut",       "Copy",        "DeleteItem",  "InsertComment",
                                                  "Uncomment", "ExpandAll",   "CollapseAll", "CopyXPath",
                                                  "Validate",  "ChooseSchema"};
    }
    void rules()
    {
        QFETCH(QString, select);
        QFETCH(QString, rows);
        QFETCH(bool, remembers);
        QFETCH(QStringList, enabled);
        Doc d;
        if (select == "empty")
            d.doc.ClearTree();
        // Both "" and "empty" give an empty TreeItem, so nothing is selected. For "empty" this
        // also matters because ClearTree() has already removed the items that the other handles
        // stand for. A name in rules_data() that is missing here makes at() throw.
        const std::map<QString, TreeItem> items{{"", {}},           {"empty", {}},          {"root", d.root},
                                                {"first", d.first}, {"text", d.text},       {"middle", d.middle},
                                                {"last", d.last},   {"doctype", d.doctype}, {"comment", d.comment}};
        d.tree.SelectItem(items.at(select));
        if (rows != "none") {
            // One row is enough to tell the three states apart: "none" skips this block, "rows"
            // leaves row 0 shown but unselected, and "selected" selects it.
            d.rows.InsertItem(0, "p", 0);
            d.rows.SetSelected(0, rows == "selected");
        }
        // Only the first three values are given. The rest keep their defaults, and the checks
        // further down rely on that: without history, Undo and Redo must be disabled.
        const UpdateContext context{d.tree, d.rows, remembers};
        QCOMPARE(Enabled(context), enabled);
        for (const QString& name : kAlways) {
            // The rules take command ids while the lists hold names, so each name is first turned
            // back into its id.
            const auto it = std::find_if(kMenuCommands.begin(), kMenuCommands.end(),
                                         [&](const auto& c) { return name == c.second; });
            QVERIFY2(IsCommandEnabled(it->first, context), qPrintable(name));
        }
        // With kNotBuilt empty this loop does nothing. A name put there would be left out of
        // Enabled() and required here to be disabled, in every row.
        for (const QString& name : kNotBuilt) {
            const auto it = std::find_if(kMenuCommands.begin(), kMenuCommands.end(),
                                         [&](const auto& c) { return name == c.second; });
            QVERIFY2(!IsCommandEnabled(it->first, context), qPrintable(name));
        }
        // Undo and Redo follow the history, also while a file loads (never then).
        QVERIFY(!IsCommandEnabled(cmd::kEditUndo, context));
        QVERIFY(!IsCommandEnabled(cmd::kEditRedo, context));
        // Working on a copy leaves the first context as it was. Three steps are compared: no
        // history gives disabled, history gives enabled, and history during a load gives disabled
        // again.
        UpdateContext withSteps = context;
        withSteps.canUndo = withSteps.canRedo = true;
        QVERIFY(IsCommandEnabled(cmd::kEditUndo, withSteps));
        QVERIFY(IsCommandEnabled(cmd::kEditRedo, withSteps));
        withSteps.loading = true;
        QVERIFY(!IsCommandEnabled(cmd::kEditUndo, withSteps));
        QVERIFY(!IsCommandEnabled(cmd::kEditRedo, withSteps));
    }

    // The DOCTYPE copied or cut is never pasted: it stands only at the top level. The
    // tree's context menu offers the comment commands and Edit item by the same rules.
    void pasteNeverTakesTheDoctypeAndTheMenuFollows()
    {
        Doc d;
        d.tree.SelectItem(d.middle);
        UpdateContext context{d.tree, d.rows, true};
        // The flag for a remembered item stays true for both checks, and only the item itself
        // changes. So the result shows that Paste looks at what is remembered: the comment may go
        // into middle, the DOCTYPE may not.
        context.rememberedItem = d.comment;
        QVERIFY(IsCommandEnabled(cmd::kEditPaste, context));
        context.rememberedItem = d.doctype;
        QVERIFY(!IsCommandEnabled(cmd::kEditPaste, context));
        // Edit item is offered for the DOCTYPE, the comment and the text, but not for elements.
        // The toggle column is true exactly where commentOut or uncomment is: the comment has
        // uncomment only, first has commentOut only, and root has neither, so its toggle is off
        // too.
        const struct {
            TreeItem item;
            bool edit, commentOut, uncomment, toggle;
        } cases[] = {
            {d.doctype, true, true, false, true}, {d.comment, true, false, true, true},
            {d.text, true, true, false, true},    {d.root, false, false, false, false},
            {d.first, false, true, false, true},
        };
        for (const auto& c : cases) {
            d.tree.SelectItem(c.item);
            // No remembered item is passed, as none of the commands checked below depends on one.
            const UpdateContext menu{d.tree, d.rows};
            QCOMPARE(IsTreeMenuCommandEnabled(cmd::kEditItem, menu), c.edit);
            QCOMPARE(IsTreeMenuCommandEnabled(cmd::kCommentOut, menu), c.commentOut);
            QCOMPARE(IsTreeMenuCommandEnabled(cmd::kUncomment, menu), c.uncomment);
            // Insert comment has no column because it is enabled for every item in the table, the
            // DOCTYPE and the document element included.
            QVERIFY(IsTreeMenuCommandEnabled(cmd::kInsertComment, menu));
            QCOMPARE(IsCommandEnabled(cmd::kToggleComment, menu), c.toggle);
        }
    }

    // While a file loads, whatever the tree and the rows hold, only the commands that
    // leave the document alone stay enabled; a recent file may not be opened either.
    void rulesWhileLoading()
    {
        Doc d;
        d.tree.SelectItem(d.middle);
        d.rows.InsertItem(0, "p", 0);
        d.rows.SetSelected(0, true);
        // The last value is the loading flag. Everything else is set up so that many commands
        // would otherwise be enabled: middle with a remembered item allows Paste, and the selected
        // row allows DeleteProperty. Their absence from the result is therefore due to the load.
        const UpdateContext context{d.tree, d.rows, true, true, true};
        QStringList enabled;
        // Enabled() can't be used here, as it drops the names in kAlways, and several of those are
        // disabled during a load. This loop reports the whole table.
        for (const auto& [id, name] : kMenuCommands) {
            if (IsCommandEnabled(id, context))
                enabled << name;
        }
        QCOMPARE(enabled, (QStringList{"Exit", "Toolbar", "StatusBar", "OtherProducts", "About", "FindXPath",
                                       "XPathPane", "ProblemsPane"}));
        // Switching panes and the recent files are not in kMenuCommands, so they are checked one
        // by one.
        QVERIFY(IsCommandEnabled(cmd::kNextPane, context));
        QVERIFY(!IsCommandEnabled(cmd::kFileMruFirst, context));
        // The same tree and rows without the flags allow the recent file, which shows that the
        // refusal above comes from the loading context and not from the document.
        QVERIFY(IsCommandEnabled(cmd::kFileMruFirst, UpdateContext{d.tree, d.rows}));
    }

    // F3 and Shift+F3 step through the XPath pane's list: while it is shown and lists
    // something, and not while the document is busy (a load, or the pane's own run).
    void rulesOfTheXPathPanesKeys_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("hits");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("enabled");
        // This row meets all three conditions, and each row after it breaks just one: no hits, a
        // hidden pane, a busy document. A rule that forgot one of them would fail in exactly one
        // row.
        QTest::newRow("shown, hits") << true << 3 << false << true;
        QTest::newRow("shown, no hits") << true << 0 << false << false;
        QTest::newRow("hidden, hits") << false << 3 << false << false;
        QTest::newRow("shown, hits, busy") << true << 3 << true << false;
    }
    void rulesOfTheXPathPanesKeys()
    {
        QFETCH(bool, shown);
        QFETCH(int, hits);
        QFETCH(bool, loading);
        QFETCH(bool, enabled);
        Doc d;
        // The fifth value is the loading flag. It stands for a load as well as for the pane's own
        // run, which the rules don't tell apart.
        UpdateContext context{d.tree, d.rows, false, false, loading};
        context.xpathPaneShown = shown;
        context.xpathHits = hits;
        QCOMPARE(IsCommandEnabled(cmd::kNextHit, context), enabled);
        QCOMPARE(IsCommandEnabled(cmd::kPreviousHit, context), enabled);
        // Showing the pane and typing in it never wait.
        QVERIFY(IsCommandEnabled(cmd::kFindXPath, context));
        QVERIFY(IsCommandEnabled(cmd::kViewXPathPane, context));
        // Copy XPath needs a selected item, as the tree's menu says too.
        QVERIFY(!IsCommandEnabled(cmd::kCopyXPath, context));
        QVERIFY(!IsTreeMenuCommandEnabled(cmd::kCopyXPath, context));
        // The context was built before this selection and is used again unchanged. The rules read
        // the tree when they are asked, so the new selection counts at once.
        d.tree.SelectItem(d.text);
        QCOMPARE(IsCommandEnabled(cmd::kCopyXPath, context), !loading);
        QCOMPARE(IsTreeMenuCommandEnabled(cmd::kCopyXPath, context), !loading);
    }

    // F8 and Shift+F8 step through the Problems pane's list: while it is shown and lists
    // problems, and not while the document is busy (a load, a validation). Going back
    // to the document's schema needs one chosen; Validate waits while the document is busy.
    void rulesOfTheProblemsPanesCommands_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("problems");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("steps");
        // The chosen column varies independently of steps. Here stepping works without a chosen
        // schema, and the next two rows have a chosen schema but no stepping, so a rule that mixed
        // up the two would be caught.
        QTest::newRow("shown, problems") << true << 3 << false << false << true;
        QTest::newRow("shown, none") << true << 0 << true << false << false;
        QTest::newRow("hidden, problems") << false << 3 << true << false << false;
        QTest::newRow("shown, problems, busy") << true << 3 << true << true << false;
    }
    void rulesOfTheProblemsPanesCommands()
    {
        QFETCH(bool, shown);
        QFETCH(int, problems);
        QFETCH(bool, chosen);
        QFETCH(bool, loading);
        QFETCH(bool, steps);
        Doc d;
        UpdateContext context{d.tree, d.rows, false, false, loading};
        context.problemsPaneShown = shown;
        context.problems = problems;
        context.schemaChosen = chosen;
        QCOMPARE(IsCommandEnabled(cmd::kNextProblem, context), steps);
        QCOMPARE(IsCommandEnabled(cmd::kPreviousProblem, context), steps);
        // Neither the pane nor the number of problems matters for this command. In the rows
        // "shown, none" and "hidden, problems" it is enabled although stepping is not.
        QCOMPARE(IsCommandEnabled(cmd::kUseDocumentSchema, context), chosen && !loading);
        QCOMPARE(IsCommandEnabled(cmd::kValidate, context), !loading);
        QCOMPARE(IsCommandEnabled(cmd::kChooseSchema, context), !loading);
        QVERIFY(IsCommandEnabled(cmd::kViewProblemsPane, context));
        // The XPath pane's keys are its own.
        QVERIFY(!IsCommandEnabled(cmd::kNextHit, context));
        // Emptying the tree must turn off Validate and Choose schema in the rows that are not busy
        // too, where both were enabled just above.
        d.doc.ClearTree();
        QVERIFY(!IsCommandEnabled(cmd::kValidate, context));
        QVERIFY(!IsCommandEnabled(cmd::kChooseSchema, context));
    }

    // No test code asks for an update here. The states change once the event loop becomes idle, so
    // the checks that wait for a change use QTRY_VERIFY, which processes events and tries again. A
    // plain QVERIFY straight after SelectItem() could still see the old state.
    void actionsFollowTheSelectionWhenIdle()
    {
        CMainFrame frame;
        frame.show();
        CTreeStore& tree = frame.GetTree();
        const TreeItem root = AddElement(tree, "root");
        const TreeItem text = AddText(tree, "text", root);
        // The test looks at the tool buttons and not at the actions, so it also covers what the
        // user sees. A tool button takes its enabled state from its action.
        QWidget* insertButton = frame.GetToolBar()->widgetForAction(frame.GetAction(cmd::kInsertItem));
        QWidget* deleteButton = frame.GetToolBar()->widgetForAction(frame.GetAction(cmd::kDeleteItem));
        // A second top-level item is not offered.
        QTRY_VERIFY(!insertButton->isEnabled());
        QVERIFY(!deleteButton->isEnabled());
        tree.SelectItem(root);
        QTRY_VERIFY(insertButton->isEnabled());
        tree.SelectItem(text);
        QTRY_VERIFY(!insertButton->isEnabled());
        QVERIFY(deleteButton->isEnabled());
        frame.GetDocument().SetModifiedFlag(false);
    }

    void openingAMenuUpdatesItsItems()
    {
        CMainFrame frame;
        CTreeStore& tree = frame.GetTree();
        const TreeItem root = AddElement(tree, "root");
        // This sets a known starting point: nothing is selected, so Delete item is disabled.
        // Without it the check after the menu opens could pass on a state left from construction.
        frame.UpdateActions();
        QVERIFY(!frame.GetAction(cmd::kDeleteItem)->isEnabled());
        tree.SelectItem(root);
        // No events processed: only the menu's opening brings the states up to date.
        QMenu* actions = frame.GetMenus().at(3);
        // Emitting the signal by name stands in for opening the menu, which would need a shown
        // window. In the same thread the call is direct, so the connected slots have finished when
        // it returns.
        QMetaObject::invokeMethod(actions, "aboutToShow");
        QVERIFY(frame.GetAction(cmd::kDeleteItem)->isEnabled());
        frame.GetDocument().SetModifiedFlag(false);
    }

    void disabledCommandsAreDroppedSilently()
    {
        CMainFrame frame;
        const TreeItem root = AddElement(frame.GetTree(), "root", {{"a", "1"}});
        frame.GetTree().SelectItem(root);
        // The element keeps its property a=1, but the rules go by the rows shown. With the rows
        // removed, both commands that delete properties must be refused.
        frame.GetRows().DeleteAllItems();
        // The action may still look enabled; the rule decides once more when it runs.
        frame.GetAction(cmd::kDeleteAllProperties)->setEnabled(true);
        // QAction ignores trigger() while it is disabled, which is why it was enabled by force
        // first. This way the trigger reaches the frame and its own check.
        frame.GetAction(cmd::kDeleteAllProperties)->trigger();
        // Calling OnCommand() goes past the actions altogether, so only the frame's check can stop
        // these two. Had a delete command run, it would have asked its question, and m_shown would
        // not be empty.
        frame.OnCommand(cmd::kDeleteProperty);
        frame.OnCommand(cmd::kEditUndo);
        QVERIFY(m_prompt.m_shown.empty());
        frame.GetDocument().SetModifiedFlag(false);
    }

    void f6SwitchesTheActivePane()
    {
        CMainFrame frame;
        frame.show();
        frame.activateWindow();
        // A widget has focus only in the active window, so every hasFocus() check below depends on
        // this wait.
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        QCOMPARE(frame.GetActivePane(), CMainFrame::Pane::Tree);
        QTRY_VERIFY(frame.GetLeftPane()->hasFocus());
        QTest::keyClick(&frame, Qt::Key_F6);
        QCOMPARE(frame.GetActivePane(), CMainFrame::Pane::Props);
        QVERIFY(frame.GetRightPane()->hasFocus());
        QTest::keyClick(&frame, Qt::Key_F6, Qt::ShiftModifier);
        QCOMPARE(frame.GetActivePane(), CMainFrame::Pane::Tree);
        QVERIFY(frame.GetLeftPane()->hasFocus());
        // There are two panes, so going back from the tree wraps round to the property list. Both
        // directions end up doing the same switch.
        QTest::keyClick(&frame, Qt::Key_F6, Qt::ShiftModifier);
        QCOMPARE(frame.GetActivePane(), CMainFrame::Pane::Props);
        // A click activates a pane too.
        QTest::mouseClick(frame.GetLeftPane()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        // The click went to the viewport, because an item view gets its mouse events there and not
        // on the view widget itself.
        QCOMPARE(frame.GetActivePane(), CMainFrame::Pane::Tree);
    }

    // Entering the property list by F6, Shift+F6 or Tab selects its current row (the
    // first when none is current), so the keys that act on the selected rows act at once.
    void enteringTheListSelectsARow_data()
    {
        // Keys and modifiers are kept as int. Qt Test checks at run time that each value has its
        // column's type, so the rows below convert the Qt enums explicitly.
        QTest::addColumn<int>("enter"); // the key that enters the list
        QTest::addColumn<int>("enterMods");
        QTest::addColumn<int>("current"); // the list's current row before, -1 for none
        QTest::addColumn<int>("key");     // the next key, in the list
        QTest::addColumn<int>("mods");
        QTest::addColumn<QStringList>("rows");  // the rows afterwards
        QTest::addColumn<QString>("editor");    // the value editor's text, "-" for none
        QTest::addColumn<QStringList>("asked"); // the questions shown
        const int none = Qt::NoModifier;
        const QStringList all{"a=1", "b=2", "c=3"};
        const QStringList deleted{"b=2", "c=3"};
        const QStringList ask{str::kDeletePropertyAsk};
        // No row is current, so F6 selects the first, and Enter opens the editor on its value,
        // "1". The property texts stay the same because nothing is committed.
        QTest::newRow("F6, Enter") << int(Qt::Key_F6) << none << -1 << int(Qt::Key_Return) << none << all << "1"
                                   << QStringList();
        QTest::newRow("F6, F2") << int(Qt::Key_F6) << none << -1 << int(Qt::Key_F2) << none << all << "1"
                                << QStringList();
        // Typing also opens the editor, but the typed letter replaces the old value: the text is
        // "x", not "1x". The row itself still reads a=1.
        QTest::newRow("F6, typing") << int(Qt::Key_F6) << none << -1 << int(Qt::Key_X) << none << all << "x"
                                    << QStringList();
        // Entering selects the first row, so Delete asks once and, answered with Yes, removes a=1.
        // No editor is left open.
        QTest::newRow("Shift+F6, Delete")
            << int(Qt::Key_F6) << int(Qt::ShiftModifier) << -1 << int(Qt::Key_Delete) << none << deleted << "-" << ask;
        QTest::newRow("Tab, Ctrl+Delete") << int(Qt::Key_Tab) << none << -1 << int(Qt::Key_Delete)
                                          << int(Qt::ControlModifier) << deleted << "-" << ask;
        // Down must start from the row selected on entering, so it ends on row 1 and not on row 0.
        // The test function checks that selection separately for this key.
        QTest::newRow("F6, Down goes to the second row")
            << int(Qt::Key_F6) << none << -1 << int(Qt::Key_Down) << none << all << "-" << QStringList();
        // Row 2 is already current, so it is selected instead of the first, and the editor shows
        // its value, "3".
        QTest::newRow("F6 onto the current row, Enter")
            << int(Qt::Key_F6) << none << 2 << int(Qt::Key_Return) << none << all << "3" << QStringList();
    }
    void enteringTheListSelectsARow()
    {
        QFETCH(int, enter);
        QFETCH(int, enterMods);
        QFETCH(int, current);
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QStringList, rows);
        QFETCH(QString, editor);
        QFETCH(QStringList, asked);
        CMainFrame frame;
        const TreeItem root = AddElement(frame.GetTree(), "root", {{"a", "1"}, {"b", "2"}, {"c", "3"}});
        frame.GetTree().SelectItem(root);
        frame.show();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        QTRY_VERIFY(frame.GetLeftPane()->hasFocus());
        CXMLEditorView* list = frame.GetRightPane();
        // NoUpdate makes the row current without selecting it. That is the state wanted here, as
        // the test must show that entering the list does the selecting; the check below confirms
        // that nothing is selected yet.
        if (current >= 0)
            list->selectionModel()->setCurrentIndex(list->Model()->index(current, 0), QItemSelectionModel::NoUpdate);
        QCOMPARE(frame.GetRows().GetNextSelected(), -1);
        // Tab moves the focus on from the widget that receives it, so it is sent to the tree pane.
        // F6 belongs to the frame and is sent there.
        QTest::keyClick(enter == Qt::Key_Tab ? static_cast<QWidget*>(frame.GetLeftPane()) : &frame, Qt::Key(enter),
                        Qt::KeyboardModifiers(enterMods));
        QTRY_VERIFY(list->hasFocus());
        const int expected = current >= 0 ? current : 0;
        QCOMPARE(frame.GetRows().GetNextSelected(), expected);
        // No further row is selected after the expected one. Together with the check before it,
        // this means exactly one selected row, so Delete can't take more than that.
        QCOMPARE(frame.GetRows().GetNextSelected(expected), -1);
        QCOMPARE(list->currentIndex().row(), expected);
        // The answer is set for all rows, but only the two that delete use it. The comparison with
        // asked shows that the others put no question.
        m_prompt.m_answers = {MsgAnswer::Yes};
        QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(mods));
        QCOMPARE(RowTexts(frame.GetRows()), rows);
        // The "-" stands for no editor at all, which an empty text could not be told apart from.
        QCOMPARE(list->InPlaceEditor() ? list->InPlaceEditor()->text() : QString("-"), editor);
        QCOMPARE(ShownTexts(m_prompt), asked);
        // The second check shows that Down moved the selection instead of extending it: row 0 is
        // no longer selected, and nothing follows row 1.
        if (key == Qt::Key_Down) {
            QCOMPARE(frame.GetRows().GetNextSelected(), 1);
            QCOMPARE(frame.GetRows().GetNextSelected(1), -1);
        }
        frame.GetDocument().SetModifiedFlag(false);
    }

    void activePaneChoosesTheHandlerNotTheEffect_data()
    {
        QTest::addColumn<bool>("propsActive");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("rowsAfter");
        // The two commands are crossed with the two panes, which gives four rows. The expected
        // question and result depend on the command alone; that sameness is what the test is
        // about.
        for (const bool props : {false, true}) {
            const char* pane = props ? "property pane" : "tree pane";
            QTest::newRow(qPrintable(QString("Delete all properties, ") + pane))
                << props << int(cmd::kDeleteAllProperties) << QString(str::kDeleteAllPropertiesAsk) << QStringList();
            QTest::newRow(qPrintable(QString("Delete property, ") + pane))
                << props << int(cmd::kDeleteProperty) << QString(str::kDeletePropertyAsk) << QStringList{"b"};
        }
    }
    void activePaneChoosesTheHandlerNotTheEffect()
    {
        QFETCH(bool, propsActive);
        QFETCH(int, id);
        QFETCH(QString, question);
        QFETCH(QStringList, rowsAfter);
        CMainFrame frame;
        const TreeItem root = AddElement(frame.GetTree(), "root", {{"a", "1"}, {"b", "2"}});
        frame.GetTree().SelectItem(root);
        // Delete property works on this selection and removes a, leaving b. Delete all properties
        // ignores it and leaves nothing.
        frame.GetRows().SetSelected(0, true);
        frame.SetActivePane(propsActive ? CMainFrame::Pane::Props : CMainFrame::Pane::Tree);
        m_prompt.m_answers = {MsgAnswer::Yes};
        frame.OnCommand(id);
        // The whole list is compared, so a second question, for example from both panes handling
        // the command, would fail. It also makes sure that m_shown has an entry for the next line.
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>{question.toStdString()});
        QCOMPARE(m_prompt.m_shown[0].icon, MsgIcon::Question);
        QStringList rows;
        // Column 0 holds the name only, so the expected row is "b" and not "b=2".
        for (int r = 0; r < frame.GetRows().GetItemCount(); ++r)
            rows << QString::fromStdString(frame.GetRows().GetItemText(r, 0));
        QCOMPARE(rows, rowsAfter);
        QVERIFY(frame.GetDocument().IsModified());
        frame.GetDocument().SetModifiedFlag(false);
    }

    void keysObeyTheRules()
    {
        CMainFrame frame;
        frame.show();
        const TreeItem root = AddElement(frame.GetTree(), "root", {{"a", "1"}, {"b", "2"}});
        const TreeItem text = AddText(frame.GetTree(), "text", root);
        frame.GetTree().SelectItem(root);
        QSignalSpy executed(&frame, &CMainFrame::commandExecuted);
        // The spy is never reset and collects over both passes of the loop. A check therefore
        // either compares with a count taken beforehand or expects a total for the whole test.
        auto count = [&](int id) {
            return std::count_if(executed.begin(), executed.end(),
                                 [id](const QList<QVariant>& args) { return args.at(0).toInt() == id; });
        };
        for (const CMainFrame::Pane pane : {CMainFrame::Pane::Tree, CMainFrame::Pane::Props}) {
            frame.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&frame));
            frame.SetActivePane(pane);
            // Keys go to the widget that really has the focus after the switch, so a shortcut that
            // worked in only one of the panes would be noticed.
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            m_prompt.Clear();
            // The first pass ends with row 1 still selected, as its deletion was refused. Without
            // this the second pass would ask at once.
            frame.GetRows().ClearSelection();
            // Ctrl+Delete only while a property row is selected, whichever pane is active.
            QTest::keyClick(focus, Qt::Key_Delete, Qt::ControlModifier);
            QVERIFY(m_prompt.m_shown.empty());
            frame.GetRows().SetSelected(1, true);
            // Answering No keeps both properties, which the row count below and the second pass
            // depend on. The question alone proves that the key got through.
            m_prompt.m_answers = {MsgAnswer::No};
            QTest::keyClick(focus, Qt::Key_Delete, Qt::ControlModifier);
            QCOMPARE(m_prompt.Texts(), std::vector<std::string>{str::kDeletePropertyAsk});

            // Ctrl+Insert is Copy; it adds no property and asks nothing.
            m_prompt.Clear();
            // Taken just before the key, because the second pass starts with the copy of the first
            // already counted.
            const auto copies = count(cmd::kEditCopy);
            QTest::keyClick(focus, Qt::Key_Insert, Qt::ControlModifier);
            QCOMPARE(count(cmd::kEditCopy), copies + 1);
            QCOMPARE(count(cmd::kAddProperty), 0);
            QCOMPARE(frame.GetRows().GetItemCount(), 2);
            QVERIFY(m_prompt.m_shown.empty());
        }
        // The Insert key does nothing while a text item is selected.
        frame.SetActivePane(CMainFrame::Pane::Tree);
        // The change from root to text is what disables Insert item. The count must still be 0
        // after the key, so the command was refused before it ran.
        frame.GetTree().SelectItem(text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
        QCOMPARE(count(cmd::kInsertItem), 0);
        frame.GetTree().SelectItem(root);
        // It opens the Insert dialog, closed here unanswered.
        QTimer::singleShot(0, [] {
            // The timer has to be set before the key is sent: the modal dialog runs its own event
            // loop inside keyClick(), and only the timer can end it. If no dialog came up, nothing
            // is rejected and the count below decides.
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
        // The command counts as executed even though its dialog was cancelled.
        QCOMPARE(count(cmd::kInsertItem), 1);
        frame.GetDocument().SetModifiedFlag(false);
    }
};

// This supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestEnabling)
#include "tst_enabling.moc"
