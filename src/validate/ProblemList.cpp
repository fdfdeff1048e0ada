#include "validate/ProblemList.h"

uint32_t CProblemList::Intern(std::string_view message, bool warning)
{
    auto& index = m_index[warning ? 1 : 0];
    if (const auto it = index.find(message); it != index.end())
        return it->second;
    const auto id = static_cast<uint32_t>(m_messages.size());
    m_messages.push_back({std::string(message), warning});
    index.emplace(m_messages.back().text, id);
    return id;
}

void CProblemList::Add(TreeItem item, int property, std::string_view message, bool warning)
{
    const uint32_t id = Intern(message, warning);
    const uint64_t packed = item.Pack();
    // The last few only: an item rarely has more problems than that.
    const size_t stop = m_entries.size() > kRepeatWindow ? m_entries.size() - kRepeatWindow : 0;
    for (size_t i = m_entries.size(); i-- > stop;) {
        if (m_entries[i].item == packed && m_entries[i].property == property && m_entries[i].message == id)
            return;
    }
    m_entries.push_back({packed, property, id});
    if (!warning)
        ++m_errors;
}

void CProblemList::Clear()
{
    m_entries.clear();
    m_messages.clear();
    m_index[0].clear();
    m_index[1].clear();
    m_errors = 0;
}
