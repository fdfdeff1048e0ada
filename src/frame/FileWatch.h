#pragma once
// Watches the open document's file for changes by other programs. Editors often
// write a file in several steps (truncate, write, rename over it): the watch waits
// until the file has been quiet for a moment and then reports once per change,
// comparing the file's stamp with the one last seen. Our own saves stop the watch and
// start it again on the new file, so they never report.

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <string>

#include "files/FileStamp.h"

class CFileWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kSettleMs = 250;

    explicit CFileWatch(QObject* parent = nullptr);

    // Watches path from now on, taking the file as it is now as loaded or saved; an
    // empty path stops watching.
    void Watch(const std::string& path);
    void Stop() { Watch({}); }
    const std::string& Path() const { return m_path; }
    // The file on disk is not the one loaded or last saved (changed, or gone).
    bool ChangedOnDisk() const;

signals:
    // Another program changed the file (it exists and differs from what was seen).
    void changed();
    // The file was deleted or renamed away.
    void removed();

private:
    void OnEvent();
    void OnSettled();
    void AddPaths();

    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    std::string m_path;
    std::string m_folder;
    FileStamp m_base; // as loaded or last saved
    FileStamp m_seen; // as last reported (or the base)
};
