#include "frame/WindowLayout.h"

#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStyle>

#include "model/StringTable.h"
#include "qt/QtString.h"

namespace {

QSettings Profile()
{
    return QSettings(ToQString(str::kOrganization), ToQString(str::kAppTitle));
}

QString Key(const char* name)
{
    return QStringLiteral("%1/%2").arg(QLatin1String(CWindowLayout::kSection), QLatin1String(name));
}

} // namespace

QSize CWindowLayout::FitToScreen(const QWidget& window, QSize initial)
{
    const QScreen* screen = window.screen();
    if (!screen)
        return initial;
    // The frame the window manager adds is not known before the window is shown; leave
    // room for a title bar and borders of the usual size.
    const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QSize room = screen->availableGeometry().size() - QSize(16, title + 16);
    return initial.boundedTo(room.expandedTo(QSize(200, 150)));
}

bool CWindowLayout::Restore(QMainWindow& window, QSplitter& splitter, QWidget& toolBar, QWidget& statusBar,
                            QSize initial)
{
    const QSettings settings = Profile();
    const QByteArray geometry = settings.value(Key("Geometry")).toByteArray();
    // restoreGeometry moves a window that would be off every screen back onto one.
    if (geometry.isEmpty() || !window.restoreGeometry(geometry)) {
        window.resize(FitToScreen(window, initial));
        if (const QScreen* screen = window.screen()) {
            QRect frame(QPoint(), window.size());
            frame.moveCenter(screen->availableGeometry().center());
            window.move(frame.topLeft());
        }
    }
    const QByteArray panes = settings.value(Key("Splitter")).toByteArray();
    if (!panes.isEmpty())
        splitter.restoreState(panes);
    toolBar.setVisible(settings.value(Key("ToolBar"), true).toBool());
    statusBar.setVisible(settings.value(Key("StatusBar"), true).toBool());
    return !geometry.isEmpty();
}

void CWindowLayout::Save(const QMainWindow& window, const QSplitter& splitter, const QWidget& toolBar,
                         const QWidget& statusBar)
{
    QSettings settings = Profile();
    settings.setValue(Key("Geometry"), window.saveGeometry());
    settings.setValue(Key("Splitter"), splitter.saveState());
    settings.setValue(Key("ToolBar"), !toolBar.isHidden());
    settings.setValue(Key("StatusBar"), !statusBar.isHidden());
}
