// veltrin_dialog_screenshots OUTDIR [SUFFIX]: every dialog of the two panes with
// sample entries, and the property pane with a value being edited in place, each
// grabbed as OUTDIR/NAME SUFFIX.png: the tree pane's dialog_insert, dialog_edit and
// dialog_find, the property pane's dlg_add_property and dlg_parse_property, and
// pane_value_editor. Runs on the offscreen platform unless QT_QPA_PLATFORM says
// otherwise; QT_SCALE_FACTOR=2 with the suffix _2x gives the pictures at twice the size.

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSize>
#include <QTemporaryDir>

#include <cstdio>

#include "ToolSupport.h"
#include "frame/MainFrame.h"
#include "model/XMLEditorDoc.h"
#include "props/AddPropertyDlg.h"
#include "props/ParsePropertyDlg.h"
#include "props/XMLEditorView.h"
#include "store/TreeStore.h"
#include "tree/EditItemDlg.h"
#include "tree/FindDlg.h"
#include "tree/InsertItemDlg.h"

namespace {

constexpr const char* kTool = "veltrin_dialog_screenshots";

struct Output {
    QDir dir;
    QString suffix;
    bool Save(const QPixmap& picture, const char* name) const
    {
        return tool::SavePicture(picture, dir.filePath(QString::fromUtf8(name) + suffix + QStringLiteral(".png")),
                                 kTool);
    }
};

// Shows the dialog with focus where a user would be typing, grabs it and hides it.
bool Grab(QWidget& dialog, QWidget* focus, const Output& out, const char* name)
{
    dialog.show();
    if (focus)
        focus->setFocus();
    tool::Settle();
    const bool saved = out.Save(dialog.grab(), name);
    dialog.hide();
    return saved;
}

// The first element below the top one, with its properties in the pane.
void SelectFirstBook(CTreeStore& tree)
{
    const TreeItem root = CXMLEditorDoc::DocumentElement(tree);
    tree.Expand(root, TreeExpand::Expand);
    for (TreeItem c = tree.GetChildItem(root); c; c = tree.GetNextSiblingItem(c)) {
        if (tree.GetItemData(c) != 0) {
            tree.SelectItem(c);
            return;
        }
    }
}

bool GrabValueEditor(const Output& out)
{
    CMainFrame frame;
    if (!tool::ShowAndOpen(frame, QSize(900, 420), VELTRIN_SAMPLE, kTool))
        return false;
    SelectFirstBook(frame.GetTree());
    tool::Settle();
    frame.GetRightPane()->BeginValueEdit(1, "de");
    tool::Settle();
    return out.Save(frame.grab(), "pane_value_editor");
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUTDIR [SUFFIX]\n", kTool);
        return 2;
    }
    tool::UseOffscreenByDefault();
    QApplication app(argc, argv);
    QTemporaryDir settingsDir;
    tool::UseTemporaryProfile(settingsDir);
    const Output out{QDir(QString::fromLocal8Bit(argv[1])), argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString()};

    CInsertItemDlg insert;
    insert.NameEdit()->setText(QStringLiteral("book"));
    insert.ValueEdit()->setPlainText(QStringLiteral("XML & You\nsecond line"));
    CEditItemDlg edit;
    edit.TextEdit()->setPlainText(QStringLiteral("The text of a text item,\nover two lines"));
    CFindDlg find;
    find.m_nDirection = 1;
    find.m_bItemNames = find.m_bItemValues = find.m_bProperties = true;
    find.m_strFind = "book";
    find.UpdateData(false);
    CAddPropertyDlg add;
    add.NameEdit()->setText(QStringLiteral("currency"));
    add.ValueEdit()->setText(QStringLiteral("EUR"));
    CParsePropertyDlg parse;
    parse.StringEdit()->setPlainText(
        QStringLiteral("id=\"b3\" lang=\"de\" type=\"paperback\" title=\"Daten & Dinge\""));

    const bool ok = Grab(insert, nullptr, out, "dialog_insert") && Grab(edit, nullptr, out, "dialog_edit") &&
                    Grab(find, nullptr, out, "dialog_find") && Grab(add, add.ValueEdit(), out, "dlg_add_property") &&
                    Grab(parse, parse.StringEdit(), out, "dlg_parse_property") && GrabValueEditor(out);
    return ok ? 0 : 1;
}
