// veltrin_dialog_screenshot WHAT OUT.png: one of the property pane's dialogs, filled in
// as a user would, or the property pane with a value being edited in place, grabbed as
// a picture. WHAT is add, parse or inplace. Runs on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise; QT_SCALE_FACTOR=2 gives the picture at twice the size.

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSize>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>

#include "ToolSupport.h"
#include "frame/MainFrame.h"
#include "platform/TreeStore.h"
#include "props/AddPropertyDlg.h"
#include "props/ParsePropertyDlg.h"
#include "props/XMLEditorView.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: veltrin_dialog_screenshot add|parse|inplace OUT.png\n");
    return 2;
}

// The first element below the top one, with its properties in the pane.
void SelectFirstBook(CTreeStore& tree)
{
    const TreeItem root = tree.GetRootItem();
    tree.Expand(root, TreeExpand::Expand);
    for (TreeItem c = tree.GetChildItem(root); c; c = tree.GetNextSiblingItem(c)) {
        if (tree.GetItemData(c) != 0) {
            tree.SelectItem(c);
            return;
        }
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3)
        return Usage();
    const std::string what = argv[1];
    if (what != "add" && what != "parse" && what != "inplace")
        return Usage();

    tool::UseOffscreenByDefault();
    QApplication app(argc, argv);
    QTemporaryDir settingsDir;
    tool::UseTemporaryProfile(settingsDir);

    QPixmap picture;
    if (what == "add") {
        CAddPropertyDlg dlg;
        dlg.NameEdit()->setText(QStringLiteral("currency"));
        dlg.ValueEdit()->setText(QStringLiteral("EUR"));
        dlg.show();
        dlg.ValueEdit()->setFocus();
        tool::Settle();
        picture = dlg.grab();
    } else if (what == "parse") {
        CParsePropertyDlg dlg;
        dlg.StringEdit()->setPlainText(
            QStringLiteral("id=\"b3\" lang=\"de\" type=\"paperback\" title=\"Daten & Dinge\""));
        dlg.show();
        dlg.StringEdit()->setFocus();
        tool::Settle();
        picture = dlg.grab();
    } else {
        CMainFrame frame;
        if (!tool::ShowAndOpen(frame, QSize(900, 420), VELTRIN_SAMPLE, "veltrin_dialog_screenshot"))
            return 1;
        SelectFirstBook(frame.GetTree());
        tool::Settle();
        frame.GetRightPane()->BeginValueEdit(1, "de");
        tool::Settle();
        picture = frame.grab();
    }
    return tool::SavePicture(picture, QString::fromLocal8Bit(argv[2]), "veltrin_dialog_screenshot") ? 0 : 1;
}
