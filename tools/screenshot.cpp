// veltrin_screenshot [--size WxH] FILE OUT.png: the editor window with FILE open,
// its tree expanded and the first element below the top one selected (the first
// <book> of samples/catalog.xml), grabbed as a picture. Runs on the offscreen
// platform unless QT_QPA_PLATFORM says otherwise; settings go to a temporary folder.

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

#include "app/EditorApp.h"
#include "frame/MainFrame.h"
#include "tree/LeftView.h"
#include "platform/TreeStore.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: veltrin_screenshot [--size WxH] FILE OUT.png\n");
    return 2;
}

void Settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// The first element child of the top element (an element carries a record).
TreeItem FirstElementBelowTop(const CTreeStore& tree)
{
    for (TreeItem c = tree.GetChildItem(tree.GetRootItem()); c; c = tree.GetNextSiblingItem(c)) {
        if (tree.IsElement(c))
            return c;
    }
    return tree.GetRootItem();
}

} // namespace

int main(int argc, char* argv[])
{
    int width = 1000;
    int height = 640;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 200 || height < 150)
                return Usage();
        } else if (!arg.empty() && arg[0] != '-') {
            paths.push_back(arg);
        } else {
            return Usage();
        }
    }
    if (paths.size() != 2)
        return Usage();

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Opening a file writes the recent-file list: never into the real home folder.
    QTemporaryDir settingsDir;
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    CEditorApp::InitProfile();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/res/app.svg")));

    CMainFrame frame;
    frame.resize(width, height);
    frame.show();
    frame.activateWindow();
    Settle();
    if (!frame.OpenDocumentFile(paths[0])) {
        std::fprintf(stderr, "veltrin_screenshot: cannot open %s\n", paths[0].c_str());
        return 1;
    }
    Settle();

    CTreeStore& tree = frame.GetTree();
    frame.GetLeftPane()->ExpandAll({});
    tree.SelectItem(FirstElementBelowTop(tree));
    Settle();

    const QPixmap picture = frame.grab();
    if (!picture.save(QString::fromStdString(paths[1]), "PNG")) {
        std::fprintf(stderr, "veltrin_screenshot: cannot write %s\n", paths[1].c_str());
        return 1;
    }
    std::printf("%s: %dx%d\n", paths[1].c_str(), picture.width(), picture.height());
    return 0;
}
