#include "app/EditorApp.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QSettings>

#include "frame/MainFrame.h"
#include "model/StringTable.h"
#include "qt/QtClipboard.h"
#include "qt/QtPrompt.h"
#include "qt/QtString.h"
#include "qt/QtUrlOpener.h"

void CEditorApp::InitProfile()
{
    // The settings live under Quenmark/Veltrin (QSettings' default scope).
    QCoreApplication::setOrganizationName(ToQString(str::kOrganization));
    QCoreApplication::setApplicationName(ToQString(str::kAppTitle));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELTRIN_VERSION));
    // The desktop entry's name: the window and the task bar show the installed icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(VELTRIN_DESKTOP_ID));
}

void CEditorApp::OpenStartupFile(CMainFrame& frame, const std::string& path)
{
    if (!path.empty())
        frame.OpenDocumentFile(path);
}

bool CEditorApp::RunFirstTimeStep(const std::function<void()>& showProducts)
{
    const QString key =
        QStringLiteral("%1/%2").arg(QLatin1String(str::kSettingsSection), QLatin1String(str::kFirstTime));
    if (QSettings().value(key, 1).toInt() == 0)
        return false;
    showProducts();
    // Written only once the dialog has closed: a run that ends while it is open shows it again.
    QSettings().setValue(key, 0);
    return true;
}

void CEditorApp::ShowProductsDialog(CMainFrame& frame)
{
    frame.OnOtherProducts();
}

int CEditorApp::RunEditor(int argc, char** argv)
{
    QApplication app(argc, argv); // takes Qt's own options out of the command line
    InitProfile();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/res/app.svg")));

    QCommandLineParser parser;
    parser.setApplicationDescription(ToQString(str::kCliDescription));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), ToQString(str::kCliFileArg), QStringLiteral("[FILE]"));
    parser.process(app);
    const QStringList files = parser.positionalArguments();

    CMainFrame frame;
    // The program ends with the window: a large document's memory goes back to the
    // system at once.
    frame.SetLeaveDocumentAtExit(true);
    // Message boxes and file dialogs belong to the main window from here on.
    CQtPrompt prompt(&frame, str::kAppTitle);
    CPromptScope promptScope(prompt);
    CQtClipboard clipboard;
    CClipboardScope clipboardScope(clipboard);
    CQtUrlOpener urlOpener;
    CUrlOpenerScope urlOpenerScope(urlOpener);

    frame.show();
    // Opened once the event loop runs, so that the window is placed before a message
    // about the file is centred on it.
    if (!files.isEmpty()) {
        const std::string path = ToStdString(files.constFirst());
        QMetaObject::invokeMethod(
            &frame, [&frame, path] { OpenStartupFile(frame, path); }, Qt::QueuedConnection);
    }
    // After the file, once the window is up: the products dialog on the first run.
    QMetaObject::invokeMethod(
        &frame, [&frame] { RunFirstTimeStep([&frame] { ShowProductsDialog(frame); }); }, Qt::QueuedConnection);
    return app.exec();
}
