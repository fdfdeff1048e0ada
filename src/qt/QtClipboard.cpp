/*
 * Reads and writes the system clipboard as UTF-8 text, and reports no text or failure when there
 * is no GUI application to own a clipboard.
 */
#include "qt/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "qt/QtString.h"

namespace {

QClipboard* SystemClipboard()
{
    // No application object (a command line run): no clipboard.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

bool CQtClipboard::HasText() const
{
    const QClipboard* clipboard = SystemClipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasText();
}

std::optional<std::string> CQtClipboard::GetText() const
{
    // Sets no text apart from empty text, and makes sure that SystemClipboard() below is not null.
    if (!HasText())
        return std::nullopt;
    return ToStdString(SystemClipboard()->text());
}

bool CQtClipboard::SetText(std::string_view text)
{
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard)
        return false;
    clipboard->setText(ToQString(text));
    return true;
}
