#include "frame/FileWatch.h"

#include <QFileInfo>

#include "qt/QtString.h"

CFileWatch::CFileWatch(QObject* parent) : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &CFileWatch::OnSettled);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &CFileWatch::OnEvent);
    // The folder too: a file replaced by a rename, or written again after being
    // deleted, is a new file that the old watch does not follow.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &CFileWatch::OnEvent);
}

void CFileWatch::Watch(const std::string& path)
{
    m_settle.stop();
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_path = path;
    m_folder = path.empty() ? std::string() : ToStdString(QFileInfo(ToQString(path)).absolutePath());
    m_base = m_seen = StampOf(m_path);
    AddPaths();
}

bool CFileWatch::ChangedOnDisk() const
{
    return !m_path.empty() && !(StampOf(m_path) == m_base);
}

void CFileWatch::AddPaths()
{
    if (m_path.empty())
        return;
    const QString file = ToQString(m_path);
    if (!m_watcher.files().contains(file) && QFileInfo::exists(file))
        m_watcher.addPath(file);
    const QString folder = ToQString(m_folder);
    if (!m_watcher.directories().contains(folder) && QFileInfo::exists(folder))
        m_watcher.addPath(folder);
}

void CFileWatch::OnEvent()
{
    if (m_path.empty())
        return;
    AddPaths(); // a replaced file is watched anew
    m_settle.start();
}

void CFileWatch::OnSettled()
{
    AddPaths();
    const FileStamp now = StampOf(m_path);
    if (now == m_seen)
        return; // another file of the folder, or our own save
    const bool gone = m_seen.exists && !now.exists;
    m_seen = now;
    if (gone)
        emit removed();
    else if (now.exists)
        emit changed();
}
