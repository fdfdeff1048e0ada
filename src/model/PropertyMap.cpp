#include "model/PropertyMap.h"

#include <algorithm>

namespace {
bool NameLess(const CPropertyMap::Entry& e, std::string_view name)
{
    return std::string_view(e.first) < name;
}
}  // namespace

std::vector<CPropertyMap::Entry>::iterator CPropertyMap::LowerBound(std::string_view name)
{
    return std::lower_bound(m_entries.begin(), m_entries.end(), name, NameLess);
}

const CPropertyMap::Entry* CPropertyMap::Find(std::string_view name) const
{
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), name, NameLess);
    return it != m_entries.end() && it->first == name ? &*it : nullptr;
}

std::string& CPropertyMap::operator[](std::string_view name)
{
    auto it = LowerBound(name);
    if (it == m_entries.end() || it->first != name)
        it = m_entries.emplace(it, std::string(name), std::string());
    return it->second;
}

void CPropertyMap::AssignUnsorted(std::vector<Entry>&& entries)
{
    // Stable sort keeps file order among equal names, so the last one can win.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.first < b.first; });
    std::vector<Entry> unique;
    unique.reserve(entries.size());
    for (auto& e : entries) {
        if (!unique.empty() && unique.back().first == e.first)
            unique.back().second = std::move(e.second);
        else
            unique.push_back(std::move(e));
    }
    unique.shrink_to_fit();
    m_entries = std::move(unique);
}
