// veltrin_dialog_screenshots OUTDIR: the tree pane's dialogs (Insert new item, Edit
// item, Find) with sample entries, each grabbed as OUTDIR/dialog_*.png. Runs on the
// offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>

#include <cstdio>

#include "ToolSupport.h"
#include "tree/EditItemDlg.h"
#include "tree/FindDlg.h"
#include "tree/InsertItemDlg.h"

namespace {

bool Grab(QWidget& dialog, const QDir& dir, const char* name)
{
    dialog.show();
    tool::Settle();
    const bool saved = tool::SavePicture(dialog.grab(), dir.filePath(QString::fromUtf8(name)), "veltrin_dialog_screenshots");
    dialog.hide();
    return saved;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: veltrin_dialog_screenshots OUTDIR\n");
        return 2;
    }
    tool::UseOffscreenByDefault();
    QApplication app(argc, argv);
    const QDir dir(QString::fromLocal8Bit(argv[1]));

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

    const bool ok = Grab(insert, dir, "dialog_insert.png") && Grab(edit, dir, "dialog_edit.png") &&
                    Grab(find, dir, "dialog_find.png");
    return ok ? 0 : 1;
}
