#pragma once
// Shared by the widget tests: settings kept in a temporary folder, small trees built
// by hand, fixture files, and the points of rows for real mouse events.

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "model/XMLEditorDoc.h"
#include "model/XMLItem.h"
#include "platform/TreeStore.h"

namespace guitest {

// Before the first settings object of the process: never the real home folder.
inline void IsolateSettings(const QTemporaryDir& dir)
{
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
}

using Props = std::initializer_list<std::pair<const char*, const char*>>;

// An element as the loader makes it: images 1 and 0, a record with the properties.
inline TreeItem AddElement(CTreeStore& tree, const char* name, Props props = {}, TreeItem parent = {})
{
    const TreeItem item = tree.InsertItem(name, kImageElementClosed, kImageElementOpen, parent);
    auto* record = new CXMLItem(name);
    for (const auto& [n, v] : props)
        record->SetProperty(n, v, false);
    tree.SetItemData(item, reinterpret_cast<uintptr_t>(record));
    return item;
}

// A text item: image 2, bold, no record.
inline TreeItem AddText(CTreeStore& tree, const char* text, TreeItem parent)
{
    const TreeItem item = tree.InsertItem(text, kImageText, kImageText, parent);
    tree.SetBold(item, true);
    return item;
}

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<cannot read>";
    return file.readAll();
}

// The centre of an index's row in the view's viewport.
inline QPoint RowPoint(const QAbstractItemView* view, const QModelIndex& index)
{
    return view->visualRect(index).center();
}

// A menu as text, one entry per action: "&Copy to clipboard" for an enabled item,
// "(&Paste from clipboard)" for a greyed one, "-" for a separator.
inline QStringList MenuEntries(const QMenu& menu)
{
    QStringList entries;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator())
            entries << QStringLiteral("-");
        else if (action->isEnabled())
            entries << action->text();
        else
            entries << QLatin1Char('(') + action->text() + QLatin1Char(')');
    }
    return entries;
}

} // namespace guitest
