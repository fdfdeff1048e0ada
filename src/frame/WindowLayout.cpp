#include "frame/WindowLayout.h"

#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStyle>

#include "model/StringTable.h"
#include "qt/QtString.h"
#include "results/BottomPanes.h"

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
    // With 1350 by 728 of room, an initial 1600 by 700 becomes 1350 by 700. The 200 by 150 floor
    // keeps a tiny screen from shrinking the limit to nothing.
    return initial.boundedTo(room.expandedTo(QSize(200, 150)));
}

bool CWindowLayout::Restore(QMainWindow& window, const Parts& parts, QSize initial)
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
        parts.splitter.restoreState(panes);
    const QByteArray bottom = settings.value(Key("BottomSplitter")).toByteArray();
    if (!bottom.isEmpty())
        parts.bottom.restoreState(bottom);
    parts.toolBar.setVisible(settings.value(Key("ToolBar"), true).toBool());
    parts.statusBar.setVisible(settings.value(Key("StatusBar"), true).toBool());
    // The bottom panes shown, by name; a profile of before the Problems pane has only
    // whether the XPath pane was.
    if (settings.contains(Key("BottomPanes"))) {
        parts.bottomPanes.ShowNamed(settings.value(Key("BottomPanes")).toStringList(),
                                    settings.value(Key("BottomCurrent")).toString());
    } else if (settings.value(Key("BottomPane"), false).toBool()) {
        parts.bottomPanes.ShowNamed({QString::fromLatin1(kXPathPaneName)}, {});
    }
    return !geometry.isEmpty();
}

void CWindowLayout::Save(const QMainWindow& window, const Parts& parts)
{
    QSettings settings = Profile();
    settings.setValue(Key("Geometry"), window.saveGeometry());
    settings.setValue(Key("Splitter"), parts.splitter.saveState());
    settings.setValue(Key("BottomSplitter"), parts.bottom.saveState());
    settings.setValue(Key("ToolBar"), !parts.toolBar.isHidden());
    settings.setValue(Key("StatusBar"), !parts.statusBar.isHidden());
    settings.setValue(Key("BottomPanes"), parts.bottomPanes.ShownNames());
    settings.setValue(Key("BottomCurrent"), parts.bottomPanes.CurrentName());
    settings.remove(Key("BottomPane"));
}
