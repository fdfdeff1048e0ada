// Comments, processing instructions, the DOCTYPE and CDATA sections in the editor
// window: selected with the mouse (no properties, the property commands greyed, no
// rename in place), edited in the Edit item dialog (what is not well-formed refused,
// the dialog staying open), deleted, moved, cut and pasted, dragged, exchanged with
// the clipboard, found, undone and redone; Insert comment, Comment out and Uncomment
// from their keys and the context menu; and the file saved with all of them.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "base/TextServices.h"
#include "frame/CommandTable.h"
#include "frame/MainFrame.h"
#include "gui/GuiTestSupport.h"
#include "model/StringTable.h"
#include "qt/QtClipboard.h"
#include "qt/TreeStoreModel.h"
#include "services/Clipboard.h"
#include "services/Prompt.h"
#include "store/TreeWalk.h"
#include "support/TreeDump.h"
#include "tree/EditItemDlg.h"
#include "tree/FindDlg.h"
#include "tree/LeftView.h"

using namespace guitest;

namespace {

const QByteArray kFile = "<?xml version=\"1.0\"?>\n"
                         "<!DOCTYPE r [<!ENTITY e \"v\">]>\n"
                         "<!-- top -->\n"
                         "<r>\n"
                         "  <?pi data?>\n"
                         "  <a><![CDATA[c < d]]></a>\n"
                         "  <s>x</s>\n"
                         "  <!-- in -->\n"
                         "  <b/>\n"
                         "</r>\n"
                         "<?tail t?>\n";

// The labels of the items of each kind in kFile.
const char* const kDoctype = "DOCTYPE r [<!ENTITY e \"v\">]";
const char* const kTop = " top ";
const char* const kIn = " in ";
const char* const kPi = "pi data";
const char* const kCdata = "c < d";
const char* const kTail = "tail t";
const char* const kKinds[] = {kDoctype, kTop, kPi, kCdata, kIn, kTail};

void EachKind()
{
    QTest::addColumn<QString>("label");
    for (const char* label : kKinds)
        QTest::newRow(label) << QString::fromUtf8(label);
}

// A move with the left button held.
void Move(QWidget* w, QPoint pt)
{
    QMouseEvent ev(QEvent::MouseMove, QPointF(pt), QPointF(w->mapToGlobal(pt)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &ev);
}

} // namespace

class TestMarkup : public QObject, protected FrameFixture {
    Q_OBJECT
    CQtClipboard m_clipboard;
    std::unique_ptr<CClipboardScope> m_clipboardScope;

    CTreeStore& Tree() { return Frame().GetTree(); }
    CLeftView& Left() { return *Frame().GetLeftPane(); }
    QModelIndex Index(TreeItem item) { return Left().Model()->indexFor(item); }
    QPoint At(TreeItem item) { return RowPoint(&Left(), Index(item)); }
    TreeItem Item(const char* label)
    {
        for (CTreeWalk walk(Tree(), {}); const TreeItem item = walk.Next();) {
            if (Tree().GetItemText(item) == label)
                return item;
        }
        return {};
    }
    void Click(TreeItem item)
    {
        Left().scrollTo(Index(item));
        QTest::mouseClick(Left().viewport(), Qt::LeftButton, {}, At(item));
        QCOMPARE(Tree().GetSelectedItem(), item);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(&Left(), key, mods);
        QCoreApplication::processEvents();
    }
    std::string Dump() { return DumpTree(Tree()); }
    // The context menu's entry with this text, as the pane builds it for the selection.
    void Trigger(const char* text)
    {
        std::unique_ptr<QMenu> menu(Left().CreateContextMenu(nullptr));
        for (QAction* action : menu->actions()) {
            if (action->text() == QString::fromUtf8(text)) {
                QVERIFY2(action->isEnabled(), text);
                action->trigger();
                return;
            }
        }
        QFAIL(text);
    }
    // Types text into the Edit item dialog and presses OK; it stays open on a refusal.
    static void Answer(CEditItemDlg& dlg, const QString& text)
    {
        dlg.TextEdit()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(dlg.TextEdit(), Qt::Key_Delete);
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(dlg.TextEdit(), Qt::Key_Return); // a new line
            QTest::keyClicks(dlg.TextEdit(), lines[i]);
        }
        QTest::mouseClick(Button(dlg, "&OK"), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        IsolatePrompts();
        m_clipboardScope = std::make_unique<CClipboardScope>(m_clipboard);
    }
    void init()
    {
        m_prompt.Clear();
        ShowFrame(QSize(700, 600));
        WriteBytes(File("markup.xml"), kFile);
        QVERIFY(Frame().OpenDocumentFile(Path("markup.xml")));
        Frame().OnCommand(cmd::kExpandAll);
        ActivateFrame();
        Frame().SetActivePane(CMainFrame::Pane::Tree);
        QCOMPARE(Dump(), std::string("<!DOCTYPE r [<!ENTITY e \"v\">]>\n<!-- top -->\nr\n  <?pi data?>\n  a\n"
                                     "    <![CDATA[c < d]]>\n  s\n    \"x\"\n  <!-- in -->\n  b\n<?tail t?>\n"));
    }
    void cleanup() { CloseFrame(); }

    void selectedLikeATextItem_data() { EachKind(); }
    // No properties, the property commands greyed, no rename in place, and Edit item
    // offered as for a text.
    void selectedLikeATextItem()
    {
        QFETCH(QString, label);
        Click(Item("b")); // an element first: its rows go when the selection moves
        const TreeItem item = Item(label.toUtf8().constData());
        Click(item);
        QCOMPARE(Frame().GetRows().GetItemCount(), 0);
        Frame().UpdateActions();
        for (const int id : {cmd::kAddProperty, cmd::kDeleteAllProperties, cmd::kParsePropertyString, cmd::kInsertItem,
                             cmd::kDeleteProperty})
            QVERIFY2(!Frame().GetAction(id)->isEnabled(), qPrintable(QString::number(id)));
        QVERIFY(Frame().GetAction(cmd::kDeleteItem)->isEnabled());
        QVERIFY(Frame().GetAction(cmd::kInsertComment)->isEnabled());
        Key(Qt::Key_F2);
        QVERIFY(!Left().viewport()->findChild<QLineEdit*>());
        QTest::mouseClick(Left().viewport(), Qt::LeftButton, {}, At(item)); // a slow click on the selected row
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QVERIFY(!Left().viewport()->findChild<QLineEdit*>());
        std::unique_ptr<QMenu> menu(Left().CreateContextMenu(nullptr));
        QCOMPARE(menu->actions().last()->text(), QString("Edit item"));
        QVERIFY(menu->actions().last()->isEnabled());
        // A long or multi-line label shows on one line, whole in the tool tip.
        const QString shown = Left().Model()->data(Index(item), Qt::DisplayRole).toString();
        QCOMPARE(shown, label.simplified());
    }

    void editItem_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("edited");
        const auto text = [](const std::string& s) { return QString::fromStdString(s); };
        QTest::newRow("comment") << kIn << "a -- b" << str::kCommentHoldsDashes << "two\nlines"
                                 << "two\nlines";
        QTest::newRow("PI, target xml") << kPi << "xml v" << text(text::Format(str::kPiReservedTarget, {"xml"}))
                                        << "pi   more data"
                                        << "pi more data";
        QTest::newRow("PI, data with ?>") << kTail << "tail a?>b" << str::kPiDataHoldsEnd << "tail"
                                          << "tail";
        QTest::newRow("DOCTYPE naming another root")
            << kDoctype << "DOCTYPE q" << text(text::Format(str::kDoctypeOtherRoot, {"r", "q"}))
            << "DOCTYPE r [<!ENTITY e \"v\"><!ENTITY f \"w\">]"
            << "DOCTYPE r [<!ENTITY e \"v\"><!ENTITY f \"w\">]";
        QTest::newRow("CDATA, empty") << kCdata << "" << str::kEmptyNamesNotAllowed << "a ]]> b"
                                      << "a ]]> b";
    }
    void editItem()
    {
        QFETCH(QString, label);
        QFETCH(QString, refused);
        QFETCH(QString, message);
        QFETCH(QString, text);
        QFETCH(QString, edited);
        const TreeItem item = Item(label.toUtf8().constData());
        Click(item);
        bool refusedStayedOpen = false;
        WhenOpen<CEditItemDlg>([&](CEditItemDlg& dlg) {
            QCOMPARE(dlg.TextEdit()->toPlainText(), label);
            Answer(dlg, refused);
            refusedStayedOpen = dlg.isVisible();
            QCOMPARE(m_prompt.Texts(), std::vector<std::string>{message.toStdString()});
            Answer(dlg, text);
        });
        m_prompt.Clear();
        Trigger("Edit item");
        ActivateFrame(); // (offscreen leaves no window active after a dialog)
        QVERIFY(refusedStayedOpen);
        QCOMPARE(QString::fromStdString(std::string(Tree().GetItemText(item))), edited);
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(QString::fromStdString(std::string(Tree().GetItemText(item))), label);
        Key(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(QString::fromStdString(std::string(Tree().GetItemText(item))), edited);
        // Saved and opened again, the item is as edited.
        Frame().OnCommand(cmd::kFileSave);
        QVERIFY(Frame().OpenDocumentFile(Path("markup.xml")));
        QVERIFY(Item(edited.toUtf8().constData()));
    }

    void deleteMoveCutPasteUndoRedo_data() { EachKind(); }
    void deleteMoveCutPasteUndoRedo()
    {
        QFETCH(QString, label);
        const std::string before = Dump();
        TreeItem item = Item(label.toUtf8().constData());
        Click(item);
        // Delete, with its question; undone and redone with the keys.
        m_prompt.m_answers = {MsgAnswer::Yes};
        Trigger("&Delete item");
        QVERIFY(!Tree().IsValid(item) || Tree().IsDetached(item));
        const std::string deleted = Dump();
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Dump(), before);
        Key(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(Dump(), deleted);
        Key(Qt::Key_Z, Qt::ControlModifier);
        item = Item(label.toUtf8().constData());
        Click(item);
        // Moves (the last children cannot).
        Frame().UpdateActions();
        const bool down = Frame().GetAction(cmd::kMoveItemDown)->isEnabled();
        QCOMPARE(down, label != kTail && label != kCdata);
        if (down) {
            Frame().OnCommand(cmd::kMoveItemDown);
            QVERIFY(Dump() != before);
            Key(Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(Dump(), before);
        }
        // Cut, then paste into b; never the DOCTYPE.
        Click(item);
        Key(Qt::Key_X, Qt::ControlModifier);
        Click(Item("b"));
        Frame().UpdateActions();
        QCOMPARE(Frame().GetAction(cmd::kEditPaste)->isEnabled(), label != kDoctype);
        Key(Qt::Key_V, Qt::ControlModifier);
        if (label == kDoctype) {
            QCOMPARE(Dump(), before);
            // Nor does it pass the document element.
            Click(Item(kTop));
            Frame().OnCommand(cmd::kMoveItemUp);
            Click(item);
            Frame().UpdateActions();
            QVERIFY(!Frame().GetAction(cmd::kMoveItemDown)->isEnabled());
            Click(Item("r"));
            Frame().UpdateActions();
            QVERIFY(!Frame().GetAction(cmd::kMoveItemUp)->isEnabled());
            return;
        }
        QCOMPARE(Tree().GetParentItem(item), Item("b"));
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Dump(), before);
    }

    void dragIsASourceOnly()
    {
        QWidget* port = Left().viewport();
        const TreeItem comment = Item(kIn);
        const TreeItem target = Item("s");
        // A comment dragged onto an element becomes its last child.
        QTest::mousePress(port, Qt::LeftButton, {}, At(comment));
        Move(port, At(comment) + QPoint(0, QApplication::startDragDistance() + 1));
        QVERIFY(Left().IsDragging());
        Move(port, At(target));
        QVERIFY(Left().FindDropTarget(At(target)));
        QVERIFY(!Left().FindDropTarget(At(Item(kPi)))); // no markup is a target
        QTest::mouseRelease(port, Qt::LeftButton, {}, At(target));
        QCOMPARE(Tree().GetParentItem(comment), target);
        QCOMPARE(Tree().GetPrevSiblingItem(comment), Item("x"));
        // The DOCTYPE has no target anywhere.
        const std::string before = Dump();
        const TreeItem doctype = Item(kDoctype);
        QTest::mousePress(port, Qt::LeftButton, {}, At(doctype));
        Move(port, At(doctype) + QPoint(0, QApplication::startDragDistance() + 1));
        QVERIFY(Left().IsDragging());
        Move(port, At(Item("b")));
        QVERIFY(!Left().FindDropTarget(At(Item("b"))));
        QTest::mouseRelease(port, Qt::LeftButton, {}, At(Item("b")));
        QCOMPARE(Dump(), before);
        QVERIFY(m_prompt.m_shown.empty());
    }

    void clipboardExchangesTheLabel()
    {
        Click(Item(kPi));
        Trigger("&Copy to clipboard");
        QCOMPARE(QGuiApplication::clipboard()->text(), QString(kPi));
        // Pasting a text that no comment may hold: the message, no change.
        QGuiApplication::clipboard()->setText("a--b");
        Click(Item(kIn));
        Trigger("&Paste from clipboard");
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>{str::kCommentHoldsDashes});
        QVERIFY(Item(kIn));
        QGuiApplication::clipboard()->setText("pasted\r\ncomment");
        Trigger("&Paste from clipboard");
        QVERIFY(Item("pasted\ncomment"));
    }

    void findReachesCommentsAndPis()
    {
        Click(Item("r"));
        Key(Qt::Key_F, Qt::ControlModifier);
        CFindDlg* find = Frame().findChild<CFindDlg*>();
        QVERIFY(find && find->isVisible());
        QTRY_VERIFY(find->isActiveWindow());
        // A comment's text is a value.
        QTest::keyClicks(find->FindEdit(), "in");
        QTest::keyClick(find->FindEdit(), Qt::Key_Return);
        QCOMPARE(Tree().GetSelectedItem(), Item(kIn));
        // A PI's target is a name: found with the values left out.
        for (QCheckBox* box : find->findChildren<QCheckBox*>()) {
            if (box->text() == QString(str::kFindItemValues))
                QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        }
        find->FindEdit()->selectAll();
        QTest::keyClicks(find->FindEdit(), "tail");
        QTest::keyClick(find->FindEdit(), Qt::Key_Return);
        QCOMPARE(Tree().GetSelectedItem(), Item(kTail));
        QTest::keyClick(find, Qt::Key_Escape);
    }

    // Insert comment (Ctrl+Shift+C), Comment out and Uncomment (Ctrl+/) with their keys.
    void commentCommandsFromTheirKeys()
    {
        Click(Item("b"));
        WhenOpen<CEditItemDlg>([](CEditItemDlg& dlg) {
            QCOMPARE(dlg.windowTitle(), QString(str::kCaptionInsertComment));
            Answer(dlg, "x -- y");
            QVERIFY(dlg.isVisible());
            Answer(dlg, "new note");
        });
        Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        ActivateFrame();
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>{str::kCommentHoldsDashes});
        const TreeItem note = Item("new note");
        QCOMPARE(Tree().GetParentItem(note), Item("b"));
        QCOMPARE(Tree().GetSelectedItem(), note);
        // Ctrl+/ on an element comments it out, on the comment uncomments it.
        const std::string before = Dump();
        Click(Item("s"));
        Key(Qt::Key_Slash, Qt::ControlModifier);
        const TreeItem comment = Tree().GetSelectedItem();
        QCOMPARE(Tree().GetItemKind(comment), TreeKind::Comment);
        QCOMPARE(Tree().GetItemText(comment), std::string_view("<s>x</s>"));
        QCOMPARE(Left().currentIndex(), Index(comment));
        Key(Qt::Key_Slash, Qt::ControlModifier);
        QCOMPARE(Dump(), before);
        // Undone step by step.
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Tree().GetItemText(Tree().GetSelectedItem()), std::string_view("<s>x</s>"));
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Dump(), before);
        // The document element is not commented out, and a comment at the top level
        // that is not markup stays one.
        Click(Item("r"));
        Frame().UpdateActions();
        QVERIFY(!Frame().GetAction(cmd::kCommentOut)->isEnabled());
        Click(Item(kTop));
        m_prompt.Clear();
        Key(Qt::Key_Slash, Qt::ControlModifier);
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>{str::kUncommentTopLevel});
        QCOMPARE(Dump(), before);
    }

    void commentCommandsFromTheContextMenu()
    {
        Click(Item(kPi));
        Trigger("Comment ou&t");
        QCOMPARE(Tree().GetItemText(Tree().GetSelectedItem()), std::string_view("<?pi data?>"));
        Trigger("&Uncomment");
        QCOMPARE(Tree().GetItemText(Tree().GetSelectedItem()), std::string_view(kPi));
        QCOMPARE(Tree().GetItemKind(Tree().GetSelectedItem()), TreeKind::ProcessingInstruction);
        WhenOpen<CEditItemDlg>([](CEditItemDlg& dlg) { Answer(dlg, "after the PI"); });
        Trigger("Insert co&mment...");
        QCOMPARE(Tree().GetPrevSiblingItem(Item("after the PI")), Item(kPi));
        QVERIFY(m_prompt.m_shown.empty());
    }

    // Everything kept: the file saves without a question, as it came.
    void savedWithEverything()
    {
        Click(Item("b"));
        Frame().OnCommand(cmd::kFileSave);
        QVERIFY(m_prompt.m_shown.empty());
        QCOMPARE(ReadBytes(File("markup.xml")),
                 QByteArray("<!DOCTYPE r [<!ENTITY e \"v\">]>\r\n<!-- top -->\r\n<r>\r\n    <?pi data?>\r\n"
                            "    <a>\r\n        <![CDATA[c < d]]>\r\n    </a>\r\n    <s>x</s>\r\n    <!-- in -->\r\n"
                            "    <b></b>\r\n\r\n</r>\r\n<?tail t?>\r\n"));
    }
};

QTEST_MAIN(TestMarkup)
#include "tst_markup.moc"
