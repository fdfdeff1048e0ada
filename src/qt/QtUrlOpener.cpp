#include "qt/QtUrlOpener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "qt/QtString.h"

bool CQtUrlOpener::OpenUrl(std::string_view url)
{
    // Only web addresses: a setting must not make the dialog start a local program.
    const QUrl address(ToQString(url), QUrl::StrictMode);
    if (!address.isValid() || (address.scheme() != QLatin1String("https") && address.scheme() != QLatin1String("http")))
        return false;
    return QDesktopServices::openUrl(address);
}
