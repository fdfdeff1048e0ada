#include "app/EditorApp.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include "frame/MainFrame.h"
#include "model/StringTable.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtPrompt.h"

void CEditorApp::InitProfile()
{
    // The settings live under Quenmark/Veltrin (QSettings' default scope).
    QCoreApplication::setOrganizationName(QString::fromUtf8(str::kOrganization));
    QCoreApplication::setApplicationName(QString::fromUtf8(str::kAppTitle));
}

void CEditorApp::OpenStartupFile(CMainFrame& frame, const std::string& path)
{
    if (!path.empty())
        frame.OpenDocumentFile(path);
}

int CEditorApp::RunEditor(int argc, char** argv)
{
    QApplication app(argc, argv);
    InitProfile();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/res/app.svg")));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(str::kCliDescription));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QString::fromUtf8(str::kCliFileArg), QStringLiteral("[FILE]"));
    parser.process(app);
    const QStringList files = parser.positionalArguments();

    CMainFrame frame;
    // Message boxes and file dialogs belong to the main window from here on.
    CQtPrompt prompt(&frame);
    CPromptScope promptScope(prompt);
    CQtClipboard clipboard;
    CClipboardScope clipboardScope(clipboard);

    frame.show();
    if (!files.isEmpty())
        OpenStartupFile(frame, files.constFirst().toStdString());
    return app.exec();
}
