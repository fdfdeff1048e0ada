/*
 * Prepares and drives the main window for small command-line programs. The platform is chosen
 * before the QApplication exists, and settings are redirected before a frame is built. A load can
 * outlast ShowAndOpen, so WaitForLoad comes before anything that needs the whole document.
 */
#include "ToolSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPixmap>
#include <QSettings>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/EditorApp.h"
#include "frame/MainFrame.h"

namespace tool {

void UseOffscreenByDefault()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void UseTemporaryProfile(const QTemporaryDir& dir)
{
    QStandardPaths::setTestModeEnabled(true);
    // setPath affects only QSettings objects created afterwards, so both formats are redirected
    // before InitProfile.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    CEditorApp::InitProfile();
}

void Settle()
{
    // Handling one event can post others, such as a paint after a layout, so one round may not be
    // enough.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

bool ShowAndOpen(CMainFrame& frame, QSize size, const char* path, const char* tool)
{
    frame.resize(size);
    frame.show();
    frame.activateWindow();
    Settle();
    if (!frame.OpenDocumentFile(path)) {
        std::fprintf(stderr, "%s: cannot open %s\n", tool, path);
        return false;
    }
    return true;
}

void WaitForLoad(CMainFrame& frame)
{
    QEventLoop wait;
    QObject::connect(&frame, &CMainFrame::documentLoaded, &wait, &QEventLoop::quit);
    // With no load running, no signal would come to end exec().
    if (frame.IsLoading())
        wait.exec();
    Settle();
}

double StatusMiB(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    // The colon stops a field matching a longer name.
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line)) {
        // strtod skips the padding and stops at the unit: 2048 kB gives 2.0.
        if (line.compare(0, key.size(), key) == 0)
            return std::strtod(line.c_str() + key.size(), nullptr) / 1024.0; // kB
    }
    return 0;
}

bool SavePicture(const QPixmap& picture, const QString& path, const char* tool)
{
    if (!picture.save(path, "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, qPrintable(path));
        return false;
    }
    std::printf("%s: %dx%d\n", qPrintable(path), picture.width(), picture.height());
    return true;
}

} // namespace tool
