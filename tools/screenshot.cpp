// veltrin_screenshot [--size WxH] [--loading | --xpath EXPR | --validate SCHEMA] FILE OUT.png:
// the editor window with FILE open, its tree expanded and the first element below the
// top one selected (the first <book> of samples/catalog.xml), grabbed as a picture.
// With --loading, the window while FILE loads instead: the status bar's progress past
// half way (FILE must be large enough to take a second or so). With --xpath, the XPath
// pane open below, EXPR evaluated and its second row followed. With --validate, the
// XPath pane and then the Problems pane in front of it, FILE validated against SCHEMA
// (chosen as Choose schema... takes it) and its second problem followed. Runs on the
// offscreen platform unless QT_QPA_PLATFORM says otherwise; settings go to a temporary
// folder.

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QIcon>
#include <QPixmap>
#include <QProgressBar>
#include <QSize>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

#include "ToolSupport.h"
#include "frame/CommandTable.h"
#include "frame/LoadProgress.h"
#include "frame/MainFrame.h"
#include "model/XMLEditorDoc.h"
#include "results/ProblemsPane.h"
#include "results/XPathPane.h"
#include "services/Prompt.h"
#include "store/TreeStore.h"
#include "tree/LeftView.h"

namespace {

int Usage()
{
    std::fprintf(
        stderr, "usage: veltrin_screenshot [--size WxH] [--loading | --xpath EXPR | --validate SCHEMA] FILE OUT.png\n");
    return 2;
}

// The first element child of the top element (an element carries a record).
TreeItem FirstElementBelowTop(const CTreeStore& tree)
{
    const TreeItem top = CXMLEditorDoc::DocumentElement(tree);
    for (TreeItem c = tree.GetChildItem(top); c; c = tree.GetNextSiblingItem(c)) {
        if (tree.IsElement(c))
            return c;
    }
    return top;
}

} // namespace

int main(int argc, char* argv[])
{
    int width = 1000;
    int height = 640;
    std::vector<std::string> paths;
    bool loading = false;
    const char* xpath = nullptr;
    const char* schema = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--loading") {
            loading = true;
        } else if (arg == "--xpath" && i + 1 < argc) {
            xpath = argv[++i];
        } else if (arg == "--validate" && i + 1 < argc) {
            schema = argv[++i];
        } else if (arg == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 200 || height < 150)
                return Usage();
        } else if (!arg.empty() && arg[0] != '-') {
            paths.push_back(arg);
        } else {
            return Usage();
        }
    }
    if (paths.size() != 2 || int(loading) + int(xpath != nullptr) + int(schema != nullptr) > 1)
        return Usage();

    tool::UseOffscreenByDefault();
    QApplication app(argc, argv);
    QTemporaryDir settingsDir;
    tool::UseTemporaryProfile(settingsDir);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/res/app.svg")));

    CMainFrame frame;
    if (!tool::ShowAndOpen(frame, QSize(width, height), paths[0].c_str(), "veltrin_screenshot"))
        return 1;
    QPixmap picture;
    if (loading) {
        // Grabbed from the event loop once the bar shows more than half read.
        QEventLoop wait;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            const CLoadProgress* progress = frame.GetLoadProgress();
            if (!frame.IsLoading()) {
                wait.quit();
            } else if (picture.isNull() && progress->isVisible() &&
                       progress->Bar()->value() * 2 > progress->Bar()->maximum()) {
                picture = frame.grab();
                frame.CancelLoad();
            }
        });
        poll.start();
        wait.exec();
        if (picture.isNull()) {
            std::fprintf(stderr, "veltrin_screenshot: %s loaded before its progress showed\n", paths[0].c_str());
            return 1;
        }
    } else {
        tool::WaitForLoad(frame);
        CTreeStore& tree = frame.GetTree();
        frame.GetLeftPane()->ExpandAll({});
        tree.SelectItem(FirstElementBelowTop(tree));
        if (xpath) {
            frame.OnCommand(cmd::kFindXPath);
            CXPathPane* pane = frame.GetXPathPane();
            tool::Settle();
            while (pane->IsRunning()) // the prefix table is filled from the document first
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            pane->ExpressionBox()->setEditText(QString::fromUtf8(xpath));
            pane->Evaluate();
            while (pane->IsRunning())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            pane->Step(1);
            pane->Step(1);
            pane->FocusExpression();
        }
        if (schema) {
            // The XPath pane's tab beside the Problems pane's, which comes to the front.
            frame.OnCommand(cmd::kViewXPathPane);
            tool::Settle();
            CScriptedPrompt prompt;
            prompt.m_paths = {schema};
            CPromptScope scope(prompt);
            frame.OnCommand(cmd::kChooseSchema);
            CProblemsPane* pane = frame.GetProblemsPane();
            while (pane->IsRunning())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            frame.OnCommand(cmd::kNextProblem);
            frame.OnCommand(cmd::kNextProblem);
        }
        tool::Settle();
        picture = frame.grab();
    }

    return tool::SavePicture(picture, QString::fromStdString(paths[1]), "veltrin_screenshot") ? 0 : 1;
}
