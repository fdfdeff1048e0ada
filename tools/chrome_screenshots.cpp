// veltrin_chrome_screenshots OUTDIR [SUFFIX]: the main window with an open main-menu
// popup (Edit, with Copy highlighted and Paste greyed; View, with its check marks),
// the About box and the products dialog, each grabbed as OUTDIR/NAME SUFFIX.png. Runs
// on the offscreen platform unless QT_QPA_PLATFORM says otherwise; settings go to a
// temporary folder.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QSize>
#include <QTemporaryDir>

#include <cstdio>

#include "ToolSupport.h"
#include "frame/AboutDlg.h"
#include "frame/CommandTable.h"
#include "frame/MainFrame.h"
#include "frame/ProductsDlg.h"
#include "model/XMLEditorDoc.h"
#include "store/TreeStore.h"
#include "tree/LeftView.h"

namespace {

bool Save(const QPixmap& picture, const QDir& dir, const QString& name)
{
    return tool::SavePicture(picture, dir.filePath(name), "veltrin_chrome_screenshots");
}

// The window with one of its menus open under its title, the given item highlighted.
QPixmap WindowWithMenu(CMainFrame& frame, int menuIndex, int highlighted)
{
    QMenu* menu = frame.GetMenus().at(menuIndex);
    QMenuBar* bar = frame.menuBar();
    const QRect title = bar->actionGeometry(menu->menuAction());
    bar->setActiveAction(menu->menuAction());
    tool::Settle();
    if (!menu->isVisible())
        menu->popup(bar->mapToGlobal(title.bottomLeft()));
    tool::Settle();
    if (QAction* action = frame.GetAction(highlighted))
        menu->setActiveAction(action);
    tool::Settle();
    QPixmap shot = frame.grab();
    QPainter painter(&shot);
    painter.drawPixmap(frame.mapFromGlobal(menu->mapToGlobal(QPoint(0, 0))), menu->grab());
    painter.end();
    menu->hide();
    bar->setActiveAction(nullptr);
    tool::Settle();
    return shot;
}

QPixmap Dialog(QDialog& dialog)
{
    dialog.show();
    tool::Settle();
    const QPixmap picture = dialog.grab();
    dialog.hide();
    return picture;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: veltrin_chrome_screenshots OUTDIR [SUFFIX]\n");
        return 2;
    }
    tool::UseOffscreenByDefault();
    QApplication app(argc, argv);
    QTemporaryDir settingsDir;
    tool::UseTemporaryProfile(settingsDir);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/res/app.svg")));
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const QString suffix = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();

    CMainFrame frame;
    tool::ShowAndOpen(frame, QSize(760, 420), VELTRIN_SAMPLE, "veltrin_chrome_screenshots");
    tool::Settle();
    CTreeStore& tree = frame.GetTree();
    frame.GetLeftPane()->ExpandAll({});
    tree.SelectItem(tree.GetChildItem(CXMLEditorDoc::DocumentElement(tree)));
    tool::Settle();

    bool ok = Save(WindowWithMenu(frame, 1, cmd::kEditCopy), dir, QStringLiteral("menu_edit%1.png").arg(suffix));
    ok =
        ok && Save(WindowWithMenu(frame, 3, cmd::kMoveItemDown), dir, QStringLiteral("menu_actions%1.png").arg(suffix));
    ok = ok && Save(WindowWithMenu(frame, 2, cmd::kViewStatusBar), dir, QStringLiteral("menu_view%1.png").arg(suffix));
    CAboutDlg about(&frame);
    ok = ok && Save(Dialog(about), dir, QStringLiteral("dialog_about%1.png").arg(suffix));
    CProductsDlg products(&frame);
    ok = ok && Save(Dialog(products), dir, QStringLiteral("dialog_products%1.png").arg(suffix));
    return ok ? 0 : 1;
}
