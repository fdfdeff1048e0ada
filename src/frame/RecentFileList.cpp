/*
 * Keeps a vector of paths and its copy in the profile in step. Load replaces the vector from the
 * settings; Add and Remove change the vector first and then have Save rewrite the stored slots
 * from it. Load has to come before the first Add, or that save would replace the stored list with
 * the one new path.
 */
#include "frame/RecentFileList.h"

#include <QSettings>
#include <algorithm>

#include "model/StringTable.h"
#include "qt/QtString.h"

namespace {

constexpr char kSection[] = "Recent File List";

QString KeyFor(int index)
{
    return QStringLiteral("%1/File%2").arg(QLatin1String(kSection)).arg(index + 1);
}

} // namespace

void CRecentFileList::Load()
{
    const QSettings settings(ToQString(str::kOrganization), ToQString(str::kAppTitle));
    m_files.clear();
    for (int i = 0; i < kMaxEntries; ++i) {
        const std::string path = ToStdString(settings.value(KeyFor(i)).toString());
        // Skipping an empty slot or a repeat closes the gap: File1 and File3 alone load as entries
        // 0 and 1.
        if (!path.empty() && std::find(m_files.begin(), m_files.end(), path) == m_files.end())
            m_files.push_back(path);
    }
}

void CRecentFileList::Add(const std::string& path)
{
    if (path.empty())
        return;
    std::erase(m_files, path);
    m_files.insert(m_files.begin(), path);
    if (m_files.size() > static_cast<size_t>(kMaxEntries))
        m_files.resize(kMaxEntries);
    Save();
}

void CRecentFileList::Remove(const std::string& path)
{
    if (std::erase(m_files, path) > 0)
        Save();
}

void CRecentFileList::Save() const
{
    QSettings settings(ToQString(str::kOrganization), ToQString(str::kAppTitle));
    // Goes over all the slots, not just the filled ones: after three paths shrink to two, File3
    // must be removed or the next Load would bring it back.
    for (int i = 0; i < kMaxEntries; ++i) {
        if (i < static_cast<int>(m_files.size()))
            settings.setValue(KeyFor(i), ToQString(m_files[i]));
        else
            settings.remove(KeyFor(i));
    }
}
