#pragma once
// Shared by the widget tests: settings kept in a temporary folder, small trees built
// by hand, fixture files, the points of rows for real mouse events, and the main
// window's fixture.

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frame/MainFrame.h"
#include "model/EditStep.h"
#include "model/StringTable.h"
#include "model/XMLEditorDoc.h"
#include "model/XMLItem.h"
#include "props/XMLEditorView.h"
#include "qt/TreeStoreModel.h"
#include "results/ResultListModel.h"
#include "services/Prompt.h"
#include "store/ListRows.h"
#include "store/TreeStore.h"
#include "tree/LeftView.h"

namespace guitest {

// Before the first settings object of the process: never the real home folder.
inline void IsolateSettings(const QTemporaryDir& dir)
{
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
}

// A catalogue in the save format, so that open + save gives the same bytes.
inline const QByteArray kSavedCatalog = "<catalog version=\"1\">\r\n"
                                        "    <book empty=\"\" id=\"b1\" lang=\"en\">\r\n"
                                        "        <title>XML &amp; You</title>\r\n"
                                        "    </book>\r\n"
                                        "    <book id=\"b2\"></book>\r\n"
                                        "\r\n"
                                        "</catalog>\r\n";

using Props = std::initializer_list<std::pair<const char*, const char*>>;

// An element as the loader makes it: images 1 and 0, a record with the properties.
inline TreeItem AddElement(CTreeStore& tree, const char* name, Props props = {}, TreeItem parent = {})
{
    const TreeItem item = tree.InsertItem(name, kImageElementClosed, kImageElementOpen, parent);
    auto* record = new CXMLItem;
    for (const auto& [n, v] : props)
        record->SetProperty(n, v, false);
    tree.SetItemData(item, reinterpret_cast<uintptr_t>(record));
    return item;
}

// A text item: image 2, bold, no record.
inline TreeItem AddText(CTreeStore& tree, const char* text, TreeItem parent)
{
    const TreeItem item = tree.InsertItem(text, kImageText, kImageText, parent);
    tree.SetBold(item, true);
    return item;
}

// Edits as a command makes them: through the document's edit operations, in one undo
// step, so that they mark the document. (The items above go straight into the store:
// they build a document, they do not edit it.)
inline void RenameAsEdit(CXMLEditorDoc& doc, TreeItem item, const char* label)
{
    CEditStep step(doc, str::kStepRenameItem);
    doc.SetItemLabel(item, label);
}
inline TreeItem InsertAsEdit(CXMLEditorDoc& doc, const char* name, TreeItem parent = {})
{
    CEditStep step(doc, str::kStepInsertItem);
    return doc.InsertElement(parent, InsertPos::AtLast(), name);
}

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<cannot read>";
    return file.readAll();
}

// A property list's rows as "name=value", top to bottom.
inline QStringList RowTexts(const CListRows& rows)
{
    QStringList out;
    for (int r = 0; r < rows.GetItemCount(); ++r)
        out << QString::fromStdString(rows.GetItemText(r, 0) + "=" + rows.GetItemText(r, 1));
    return out;
}

// The texts of the message boxes a scripted prompt was shown, in order.
inline QStringList ShownTexts(const CScriptedPrompt& prompt)
{
    QStringList out;
    for (const std::string& text : prompt.Texts())
        out << QString::fromStdString(text);
    return out;
}

// The centre of an index's row in the view's viewport.
inline QPoint RowPoint(const QAbstractItemView* view, const QModelIndex& index)
{
    return view->visualRect(index).center();
}

// Renames an element in place, as a user does: selected, F2, the name typed, Enter.
inline void RenameInPlace(CMainFrame& frame, TreeItem item, const QString& name)
{
    CLeftView* tree = frame.GetLeftPane();
    frame.GetTree().SelectItem(item);
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_F2);
    QLineEdit* editor = tree->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, name);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(QString::fromUtf8(frame.GetTree().GetItemText(item)), name);
}

// A bottom pane's result list as text: "path\ttext" per row.
inline QStringList ListedRows(const CResultListModel& model)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.index(r, 0).data().toString() + QLatin1Char('\t') + model.index(r, 1).data().toString();
    return out;
}

// A click on a row of a list, scrolled into view first; twice: a double click (a
// click, then the second press the platform reports as one).
inline void ClickListRow(QTableView* view, int row, bool twice = false)
{
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    const QPoint at = RowPoint(view, index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    if (twice)
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// After a bottom pane's row was followed: an item selected in the tree, at path (the
// status bar's, with /@name for a property row), the way to it open and its row the
// tree's current one; for a property, its row the one selected in the property pane.
inline void VerifyFollowed(CMainFrame& frame, const QString& path, const QString& property)
{
    const CTreeStore& tree = frame.GetTree();
    const TreeItem item = tree.GetSelectedItem();
    QVERIFY(item);
    QCOMPARE(QString::fromStdString(frame.SelectionPath()), path);
    const CListRows& rows = frame.GetRows();
    const int row = rows.GetNextSelected();
    QCOMPARE(row < 0 ? QString() : QString::fromStdString(rows.GetItemText(row, 0)), property);
    for (TreeItem p = tree.GetParentItem(item); p; p = tree.GetParentItem(p))
        QVERIFY(tree.IsExpanded(p));
    QCOMPARE(frame.GetLeftPane()->currentIndex(), frame.GetLeftPane()->Model()->indexFor(item));
    if (row >= 0)
        QVERIFY(frame.GetRightPane()->selectionModel()->isRowSelected(row, QModelIndex()));
}

// Runs fn on the modal dialog once it is open (fn may leave it open for the next step).
template <class Dialog> void WhenOpen(std::function<void(Dialog&)> fn)
{
    QTimer::singleShot(0, [fn] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        QVERIFY2(dialog, "the dialog did not open");
        fn(*dialog);
    });
}

// A dialog's button by its text ("&OK"), or null.
inline QPushButton* Button(QWidget& dialog, const char* text)
{
    for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
        if (b->text() == QString::fromUtf8(text))
            return b;
    }
    return nullptr;
}

// A menu as text, one entry per action: "&Copy to clipboard" for an enabled item,
// "(&Paste from clipboard)" for a greyed one, "-" for a separator.
inline QStringList MenuEntries(const QMenu& menu)
{
    QStringList entries;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator())
            entries << QStringLiteral("-");
        else if (action->isEnabled())
            entries << action->text();
        else
            entries << QLatin1Char('(') + action->text() + QLatin1Char(')');
    }
    return entries;
}

// Settings in a temporary folder and message boxes answered by a scripted prompt. A
// test class derives from it (after QObject) and calls IsolatePrompts() in initTestCase().
class PromptFixture {
protected:
    QTemporaryDir m_settings;
    CScriptedPrompt m_prompt;
    std::unique_ptr<CPromptScope> m_scope;

    void IsolatePrompts()
    {
        IsolateSettings(m_settings);
        m_scope = std::make_unique<CPromptScope>(m_prompt);
    }
};

// And a main window per test, files in a temporary folder: ShowFrame() in init(),
// CloseFrame() in cleanup().
class FrameFixture : protected PromptFixture {
protected:
    QTemporaryDir m_files;
    std::unique_ptr<CMainFrame> m_frame;

    QString File(const char* name) const { return m_files.filePath(QString::fromUtf8(name)); }
    std::string Path(const char* name) const { return File(name).toStdString(); }
    CMainFrame& Frame() { return *m_frame; }

    // A new window, at size when one is given, shown on the screen.
    void ShowFrame(QSize size = QSize())
    {
        m_frame = std::make_unique<CMainFrame>();
        if (size.isValid())
            m_frame->resize(size);
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    }
    // The window closed without asking about its changes.
    void CloseFrame()
    {
        m_frame->GetDocument().SetModifiedFlag(false);
        m_frame.reset();
    }
    void ActivateFrame()
    {
        Frame().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Frame()));
    }
};

} // namespace guitest
