#pragma once
// The recent-file list of the File menu: the last files opened or saved, newest
// first, kept in the settings under "Recent File List" as File1, File2, ...

#include <string>
#include <vector>

class CRecentFileList {
public:
    static constexpr int kMaxEntries = 4;

    // Reads the list from the settings.
    void Load();
    // Puts the path first (moving it up if it is there already) and saves the list.
    void Add(const std::string& path);
    // Takes the path out and saves the list.
    void Remove(const std::string& path);
    const std::vector<std::string>& Files() const { return m_files; }

private:
    void Save() const;
    std::vector<std::string> m_files;
};
