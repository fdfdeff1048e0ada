// Undo and redo in the window (real keys in both panes, the menu's texts and
// greying, the selection and the property rows after a step, the save question at
// the saved state), and the watch on the open file: changed, deleted and rewritten
// by another program, and our own saves, which never ask.

#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QtTest>
#include <memory>

#include "base/TextServices.h"
#include "frame/CommandTable.h"
#include "frame/FileWatch.h"
#include "frame/MainFrame.h"
#include "gui/DialogDriver.h"
#include "gui/GuiTestSupport.h"
#include "model/StringTable.h"
#include "model/XMLItem.h"
#include "props/AddPropertyDlg.h"
#include "props/InPlaceEdit.h"
#include "props/XMLEditorView.h"
#include "services/Prompt.h"
#include "store/ListRows.h"
#include "support/TestSupport.h"
#include "support/TreeDump.h"
#include "tree/LeftView.h"

using namespace guitest;

// Drives the main frame with commands, keys and outside writes to its file, then checks the tree,
// the property rows, the modified flag and the questions asked. Before each test function, init
// writes a fresh catalog.xml and opens it in a new window, and cleanup closes that window.
// Questions go to m_prompt: a test queues the answers before the step that asks and reads the
// texts afterwards. Menu texts and greying are current only after UpdateActions, so it runs before
// an action is read.
class TestUndo : public QObject, protected FrameFixture {
    Q_OBJECT

    CTreeStore& Tree() { return Frame().GetTree(); }
    CListRows& Rows() { return Frame().GetRows(); }
    // Looks the element up by position on each call. After a deletion, Book(0) is whatever has
    // moved up, so a test that deletes keeps the TreeItem it started with.
    TreeItem Book(int row) { return Tree().GetChildAt(Tree().GetRootItem(), row); }
    QAction* Action(int id) { return Frame().GetAction(id); }
    // Brings the window to the front before asking for the focus, since a widget in an inactive
    // window does not hold it. The focus may arrive through the event loop, hence the waiting
    // check.
    void Activate(QWidget* pane)
    {
        ActivateFrame();
        pane->setFocus();
        QTRY_VERIFY(pane->hasFocus());
    }
    // Ctrl is the default modifier, so Key(pane, Qt::Key_Z) is Ctrl+Z and Qt::Key_Y gives Ctrl+Y.
    // The actions are refreshed afterwards, so their texts and greying can be checked straight
    // away.
    void Key(QWidget* pane, Qt::Key key, Qt::KeyboardModifiers mods = Qt::ControlModifier)
    {
        QTest::keyClick(pane, key, mods);
        Frame().UpdateActions();
    }
    // Reads column 0, the property names, in the order shown, so comparing the result checks the
    // order as well as the names. Column 1 holds the values.
    std::vector<std::string> RowNames()
    {
        std::vector<std::string> names;
        for (int r = 0; r < Rows().GetItemCount(); ++r)
            names.push_back(Rows().GetItemText(r, 0));
        return names;
    }
    // The bytes a save would write, as the document holds them now.
    std::string Saved()
    {
        // Saving into memory leaves the file on disk and the modified flag alone. Tests can
        // therefore compare whole documents between steps and still check IsModified afterwards.
        CStringSink sink;
        Frame().GetDocument().SaveTree(sink);
        return sink.m_bytes;
    }

private slots:
    void initTestCase() { IsolatePrompts(); }
    void init()
    {
        // Texts recorded in an earlier function would otherwise be counted in this one.
        m_prompt.Clear();
        // Written anew each time, because several tests overwrite or remove the file.
        WriteBytes(File("catalog.xml"), kSavedCatalog);
        ShowFrame();
        QVERIFY(Frame().OpenDocumentFile(Path("catalog.xml")));
        Tree().Expand(Tree().GetRootItem(), TreeExpand::Expand);
    }
    void cleanup() { CloseFrame(); }

    void greyedWithNothingToUndo()
    {
        // With an empty history the texts carry no step name. After a step they do, as in "&Undo
        // Delete item".
        Frame().UpdateActions();
        QVERIFY(!Action(cmd::kEditUndo)->isEnabled());
        QVERIFY(!Action(cmd::kEditRedo)->isEnabled());
        QCOMPARE(Action(cmd::kEditUndo)->text(), QString("&Undo"));
        QCOMPARE(Action(cmd::kEditRedo)->text(), QString("&Redo"));
        // The keys obey the same rules: nothing happens, nothing is asked.
        Activate(Frame().GetLeftPane());
        Key(Frame().GetLeftPane(), Qt::Key_Z);
        QVERIFY(m_prompt.Texts().empty());
        QVERIFY(!Frame().GetDocument().IsModified());
    }

    void deleteUndoneAndRedoneWithKeysInTheTreePane()
    {
        const std::string before = Saved();
        // This handle is kept across the deletion, and the check after Ctrl+Z expects the restored
        // element under the same handle.
        const TreeItem book = Book(0);
        Tree().SelectItem(book);
        // The question comes up inside OnCommand, so its answer has to be queued first.
        m_prompt.m_answers = {MsgAnswer::Yes};
        Frame().OnCommand(cmd::kDeleteItem);
        const std::string after = Saved();
        QVERIFY(after != before);
        Frame().UpdateActions();
        QCOMPARE(Action(cmd::kEditUndo)->text(), QString("&Undo Delete item"));
        QVERIFY(Action(cmd::kEditUndo)->isEnabled());
        QVERIFY(!Action(cmd::kEditRedo)->isEnabled());

        // Moves the selection off the place of the deletion. The later check then proves that the
        // undo itself selects the restored element.
        Tree().SelectItem(Tree().GetRootItem());
        Activate(Frame().GetLeftPane());
        Key(Frame().GetLeftPane(), Qt::Key_Z);
        QCOMPARE(Saved(), before);
        // The deleted item is back, selected and shown, with its properties in the pane.
        QCOMPARE(Tree().GetSelectedItem(), book);
        QTRY_COMPARE(Frame().GetLeftPane()->currentIndex().isValid(), true);
        QCOMPARE(RowNames(), std::vector<std::string>({"empty", "id", "lang"}));
        // The history is back at the point where the file was opened, so the document counts as
        // unmodified. The redo below raises the flag again.
        QVERIFY(!Frame().GetDocument().IsModified());
        QVERIFY(!Action(cmd::kEditUndo)->isEnabled());
        QCOMPARE(Action(cmd::kEditRedo)->text(), QString("&Redo Delete item"));

        Key(Frame().GetLeftPane(), Qt::Key_Y);
        QCOMPARE(Saved(), after);
        QVERIFY(Frame().GetDocument().IsModified());
        Key(Frame().GetLeftPane(), Qt::Key_Z);
        QCOMPARE(Saved(), before);
        // Ctrl+Shift+Z is a second key for redo and must give the same bytes as Ctrl+Y.
        Key(Frame().GetLeftPane(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Saved(), after);
        // One question for the whole run: undoing and redoing a deletion does not ask again.
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>{str::kDeleteItemAsk});
    }

    void propertyCommandUndoneWithKeysInThePropertyPane()
    {
        Tree().SelectItem(Book(0));
        QCOMPARE(RowNames(), std::vector<std::string>({"empty", "id", "lang"}));
        auto* pane = Frame().GetRightPane();
        Activate(pane);
        // Row 1 is "id", as the rows are "empty", "id", "lang". Deleting it leaves the other two
        // in order.
        Rows().SetSelected(1, true);
        m_prompt.m_answers = {MsgAnswer::Yes};
        QTest::keyClick(pane, Qt::Key_Delete);
        QCOMPARE(RowNames(), std::vector<std::string>({"empty", "lang"}));
        Frame().UpdateActions();
        QCOMPARE(Action(cmd::kEditUndo)->text(), QString("&Undo Delete property"));
        Key(pane, Qt::Key_Z);
        QCOMPARE(RowNames(), std::vector<std::string>({"empty", "id", "lang"}));
        // Undoing a property step keeps its element selected, so the pane goes on showing the rows
        // that changed.
        QCOMPARE(Tree().GetSelectedItem(), Book(0));
        Key(pane, Qt::Key_Y);
        QCOMPARE(RowNames(), std::vector<std::string>({"empty", "lang"}));
        // The record holds what the rows show.
        const CXMLItem* record = CXMLEditorDoc::GetItemRecord(Tree(), Book(0));
        QCOMPARE(record->GetPropertyCount(), 2);
    }

    // After undo and redo the property list shows its rows in the order and with the
    // selection they had before the step (undo) or after it (redo), not in the record's
    // byte order and with nothing selected.
    void rowsComeBackInTheirOrderAndSelection_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("before"); // the rows, the selected ones marked "*"
        QTest::addColumn<QStringList>("after");
        // The test appends "zz" and then "aaa", so the expected order is not alphabetical and a
        // sorted list would fail. The deleted row was the selected one, so nothing is marked
        // afterwards.
        QTest::newRow("Delete property") << "delete" << QStringList{"empty", "id", "lang", "zz*", "aaa"}
                                         << QStringList{"empty", "id", "lang", "aaa"};
        // The new row goes to the end and the selection stays on "id".
        QTest::newRow("Add property") << "add" << QStringList{"empty", "id*", "lang", "zz", "aaa"}
                                      << QStringList{"empty", "id*", "lang", "zz", "aaa", "new"};
        // Both lists are equal because an edit changes only a value. This row checks that order
        // and selection outlive the steps; values are checked in other tests.
        QTest::newRow("Edit value") << "edit" << QStringList{"empty", "id", "lang*", "zz", "aaa"}
                                    << QStringList{"empty", "id", "lang*", "zz", "aaa"};
    }
    void rowsComeBackInTheirOrderAndSelection()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        Tree().SelectItem(Book(0));
        auto* pane = Frame().GetRightPane();
        // These two rows are steps of their own in the history. One Ctrl+Z later must take back
        // the command alone and leave both rows in place.
        pane->AddPropertyRow("zz", "1");
        pane->AddPropertyRow("aaa", "2");
        // Writes the rows in the notation of the data table, a selected "zz" as "zz*", so that one
        // comparison covers order and selection.
        const auto shown = [this] {
            QStringList out;
            for (int r = 0; r < Rows().GetItemCount(); ++r)
                out << QString::fromStdString(Rows().GetItemText(r, 0)) + (Rows().IsSelected(r) ? "*" : "");
            return out;
        };
        Activate(pane);
        // The pattern has to match a whole entry, so this finds the first name ending in "*". For
        // "empty", "id", "lang", "zz*", "aaa" it gives 3.
        const int selected = int(before.indexOf(QRegularExpression(".*\\*")));
        // A real click makes the selection pass from the view to the rows; the next line checks
        // that it arrived.
        QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, RowPoint(pane, pane->model()->index(selected, 0)));
        QCOMPARE(shown(), before);
        m_prompt.m_answers = {MsgAnswer::Yes};
        if (command == "delete") {
            QTest::keyClick(pane, Qt::Key_Delete);
        } else if (command == "add") {
            // The dialog is modal and OnCommand does not return while it is open, so the code that
            // fills it in must be set up beforehand. It types the name, tabs to the value and
            // accepts.
            auto run = WhenModal<CAddPropertyDlg>([](CAddPropertyDlg*) {
                TypeIntoFocus("new");
                KeyIntoFocus(Qt::Key_Tab);
                TypeIntoFocus("3");
                KeyIntoFocus(Qt::Key_Return);
            });
            Frame().OnCommand(cmd::kAddProperty);
            // Without this check, a dialog that never opened would show up only as a puzzling
            // difference in the rows.
            QVERIFY(run->reached);
        } else {
            // The first Return opens the editor on the selected row, and the one sent to the
            // editor commits the value.
            QTest::keyClick(pane, Qt::Key_Return);
            QVERIFY(pane->InPlaceEditor());
            QTest::keyClicks(pane->InPlaceEditor(), "9");
            QTest::keyClick(pane->InPlaceEditor(), Qt::Key_Return);
        }
        QCOMPARE(shown(), after);
        // The dialog or the editor had the focus, and Ctrl+Z is meant to be pressed in the pane.
        Activate(pane);
        Key(pane, Qt::Key_Z);
        QCOMPARE(shown(), before);
        Key(pane, Qt::Key_Y);
        QCOMPARE(shown(), after);
        // Undoing a second time shows that the redo kept the order and selection from before the
        // step.
        Key(pane, Qt::Key_Z);
        QCOMPARE(shown(), before);
        // The view shows the rows' selection.
        for (int r = 0; r < Rows().GetItemCount(); ++r)
            QCOMPARE(pane->selectionModel()->isRowSelected(r, QModelIndex()), Rows().IsSelected(r));
    }

    void overwriteAnsweredYesIsOneStep()
    {
        Tree().SelectItem(Book(0));
        m_prompt.m_answers = {MsgAnswer::Yes};
        // The element already has an "id" of "b1", so adding the name again asks whether to
        // overwrite it.
        Frame().GetRightPane()->AddPropertyRow("id", "b7");
        QCOMPARE(m_prompt.Texts().size(), size_t(1)); // the overwrite question
        QCOMPARE(Rows().GetItemText(1, 1), std::string("b7"));
        // Replacing the value must not be recorded as a removal and an addition, or one undo would
        // leave the element halfway.
        QCOMPARE(Frame().GetUndoHistory().Count(), 1);
        Frame().OnCommand(cmd::kEditUndo);
        QCOMPARE(Rows().GetItemText(1, 1), std::string("b1"));
        QVERIFY(!Frame().GetDocument().IsModified());
        Frame().OnCommand(cmd::kEditRedo);
        QCOMPARE(Rows().GetItemText(1, 1), std::string("b7"));
    }

    void propertyStepSelectsItsElement()
    {
        Tree().SelectItem(Book(1));
        Frame().GetRightPane()->AddPropertyRow("lang", "de");
        Tree().SelectItem(Book(0)); // another element shown meanwhile
        Frame().OnCommand(cmd::kEditUndo);
        // The step belongs to Book(1) while Book(0) is shown. Undo has to switch the selection, or
        // the user would not see what changed.
        QCOMPARE(Tree().GetSelectedItem(), Book(1));
        QCOMPARE(RowNames(), std::vector<std::string>({"id"}));
        Frame().OnCommand(cmd::kEditRedo);
        QCOMPARE(RowNames(), std::vector<std::string>({"id", "lang"}));
    }

    void valueEditIsOneStepAndAnOpenEditorIsCancelledByUndo()
    {
        Tree().SelectItem(Book(1));
        auto* pane = Frame().GetRightPane();
        Activate(pane);
        // Opens the editor on row 0, the "id" of Book(1), with "b9" as its text; Return then
        // commits it as one step.
        pane->BeginValueEdit(0, "b9");
        QTest::keyClick(pane->InPlaceEditor(), Qt::Key_Return);
        QCOMPARE(Rows().GetItemText(0, 1), std::string("b9"));
        Frame().UpdateActions();
        QCOMPARE(Action(cmd::kEditUndo)->text(), QString("&Undo Edit value"));
        // An editor open over the row: Undo drops what it holds and undoes the last step.
        pane->BeginValueEdit(0, "typed");
        Frame().OnCommand(cmd::kEditUndo);
        QVERIFY(!pane->InPlaceEditor());
        // Neither "typed" nor "b9" but the first value: the open editor wrote nothing, and the
        // committed edit was undone.
        QCOMPARE(Rows().GetItemText(0, 1), std::string("b2"));
        QCOMPARE(Frame().GetDocument().IsModified(), false);
    }

    void openRenameEditorIsClosedUnwrittenByUndo()
    {
        Tree().SelectItem(Book(1));
        // Gives Undo a step to take back while the rename editor is open.
        Frame().GetRightPane()->AddPropertyRow("lang", "de");
        auto* tree = Frame().GetLeftPane();
        Activate(tree);
        QTest::keyClick(tree, Qt::Key_F2);
        // Item views place their editors directly in the viewport. Visibility is checked because a
        // closed editor is hidden first and deleted later, so it can still be found.
        auto editorOpen = [tree] {
            for (const QLineEdit* e : tree->viewport()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
                if (e->isVisible())
                    return true;
            }
            return false;
        };
        QTRY_VERIFY(editorOpen());
        QTest::keyClicks(QApplication::focusWidget(), "renamed");
        Frame().OnCommand(cmd::kEditUndo);
        QTest::qWait(50); // a rename would arrive through a queued call
        QCOMPARE(Tree().GetItemText(Book(1)), std::string_view("book"));
        QVERIFY(!editorOpen());
        QVERIFY(Frame().GetUndoHistory().CanRedo()); // no new step replaced the undone one
    }

    void undoBackToTheSavedStateDoesNotAsk()
    {
        Tree().SelectItem(Book(1));
        Frame().GetRightPane()->AddPropertyRow("lang", "de");
        QVERIFY(Frame().GetDocument().IsModified());
        Frame().OnCommand(cmd::kEditUndo);
        QVERIFY(!Frame().GetDocument().IsModified());
        // New would ask about unsaved changes if the document still counted as modified.
        Frame().OnCommand(cmd::kFileNew);
        QVERIFY(m_prompt.Texts().empty());
        // New starts a fresh history.
        Frame().UpdateActions();
        QVERIFY(!Action(cmd::kEditRedo)->isEnabled());
    }

    void openStartsAFreshHistory()
    {
        Tree().SelectItem(Book(1));
        Frame().GetRightPane()->AddPropertyRow("lang", "de");
        // Clears the flag by hand so that opening raises no save question. The history still holds
        // the step, which opening must drop.
        Frame().GetDocument().SetModifiedFlag(false);
        QVERIFY(Frame().OpenDocumentFile(Path("catalog.xml")));
        Frame().UpdateActions();
        QVERIFY(!Action(cmd::kEditUndo)->isEnabled());
    }

    // --- the file on disk ---

    void changedByAnotherProgramAsksOnceToReload()
    {
        // Written three times in a row, as some editors do: one question.
        WriteBytes(File("catalog.xml"), "<catalog/>");
        // This content is not well formed, so a reload at this moment would read half a document.
        WriteBytes(File("catalog.xml"), "<catalog><x/>");
        WriteBytes(File("catalog.xml"), "<catalog><new/></catalog>");
        // Queued after the writes but before the waiting check below runs the event loop.
        m_prompt.m_answers = {MsgAnswer::Yes};
        QTRY_COMPARE(m_prompt.Texts().size(), size_t(1));
        QCOMPARE(m_prompt.Texts()[0], text::Format(str::kFileChangedReload, {"catalog.xml"}));
        QCOMPARE(DumpTree(Tree()), std::string("catalog\n  new\n"));
        // Waits for three settling periods, long enough for a late second question to turn up.
        QTest::qWait(3 * CFileWatch::kSettleMs);
        QCOMPARE(m_prompt.Texts().size(), size_t(1));
    }

    void reloadQuestionMentionsUnsavedChangesAndSavingOverAsks()
    {
        Tree().SelectItem(Book(1));
        Frame().GetRightPane()->AddPropertyRow("lang", "de");
        WriteBytes(File("catalog.xml"), "<catalog><theirs/></catalog>");
        // No keeps our edited document, so it stays modified while the file holds the other
        // version.
        m_prompt.m_answers = {MsgAnswer::No};
        QTRY_COMPARE(m_prompt.Texts().size(), size_t(1));
        QCOMPARE(m_prompt.Texts()[0], text::Format(str::kFileChangedReloadLoses, {"catalog.xml"}));
        QVERIFY(Frame().GetDocument().IsModified());
        // Saving over their version asks first; No keeps it.
        m_prompt.Clear();
        m_prompt.m_answers = {MsgAnswer::No};
        // DoFileSave returns false when the question is answered with No, and the file keeps the
        // other program's bytes.
        QVERIFY(!Frame().DoFileSave());
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>{text::Format(str::kSaveOverChanged, {"catalog.xml"})});
        QCOMPARE(ReadBytes(File("catalog.xml")), QByteArray("<catalog><theirs/></catalog>"));
        // Yes writes ours, and the save itself is not taken for another program's.
        m_prompt.Clear();
        m_prompt.m_answers = {MsgAnswer::Yes};
        QVERIFY(Frame().DoFileSave());
        QVERIFY(ReadBytes(File("catalog.xml")).contains("lang=\"de\""));
        QTest::qWait(3 * CFileWatch::kSettleMs);
        // The one text is the question about saving over. Had the watch taken our save for a
        // foreign change, there would be a second.
        QCOMPARE(m_prompt.Texts().size(), size_t(1));
    }

    void ownSavesNeverAsk()
    {
        Tree().SelectItem(Book(1));
        Frame().GetRightPane()->AddPropertyRow("lang", "de");
        QVERIFY(Frame().DoFileSave());
        // A second edit and save shows that the watch also accepts a save following an earlier
        // one.
        Frame().GetRightPane()->AddPropertyRow("x", "y");
        QVERIFY(Frame().DoFileSave());
        QTest::qWait(3 * CFileWatch::kSettleMs);
        QVERIFY(m_prompt.Texts().empty());
        // The watch still follows the file that the saves made.
        WriteBytes(File("catalog.xml"), "<catalog><later/></catalog>");
        m_prompt.m_answers = {MsgAnswer::No};
        QTRY_COMPARE(m_prompt.Texts().size(), size_t(1));
    }

    void deletedFileIsReportedAndMarksTheDocumentModified()
    {
        QVERIFY(!Frame().GetDocument().IsModified());
        QVERIFY(QFile::remove(File("catalog.xml")));
        QTRY_COMPARE(m_prompt.Texts().size(), size_t(1));
        QCOMPARE(m_prompt.Texts()[0], text::Format(str::kFileGone, {"catalog.xml"}));
        // The document no longer has a copy on disk, so it counts as modified although nobody
        // edited it.
        QVERIFY(Frame().GetDocument().IsModified());
        // Undo cannot reach a state that is on disk any more.
        Tree().SelectItem(Book(1));
        Frame().GetRightPane()->AddPropertyRow("lang", "de");
        Frame().OnCommand(cmd::kEditUndo);
        // Undo returns to the content that was loaded, which elsewhere clears the flag. Here it
        // must stay set, since that content is no longer on disk.
        QVERIFY(Frame().GetDocument().IsModified());
        // Written again by the other program: that is a change, asked about.
        m_prompt.m_answers = {MsgAnswer::No};
        WriteBytes(File("catalog.xml"), "<catalog><back/></catalog>");
        // The count includes the earlier report that the file was gone. The second text is the
        // variant about losing changes, because the document is modified.
        QTRY_COMPARE(m_prompt.Texts().size(), size_t(2));
        QCOMPARE(m_prompt.Texts()[1], text::Format(str::kFileChangedReloadLoses, {"catalog.xml"}));
    }
};

QTEST_MAIN(TestUndo)
#include "tst_undo.moc"
