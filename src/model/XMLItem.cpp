/*
 * Reads an element's attributes by checked position and writes them singly or in bulk, all through
 * its property map.
 */
#include "model/XMLItem.h"

bool CXMLItem::GetProperty(int position, std::string& name, std::string& value) const
{
    // Tested before the cast below, which would turn -1 into a huge index.
    if (position < 0 || position >= GetPropertyCount()) {
        name.clear();
        value.clear();
        return false;
    }
    const auto entry = m_mapProperties.at(static_cast<size_t>(position));
    name.assign(entry.first);
    value.assign(entry.second);
    return true;
}

bool CXMLItem::SetProperty(std::string_view name, std::string_view value, bool overwrite)
{
    if (!overwrite && m_mapProperties.Contains(name))
        return false;
    m_mapProperties.Set(name, value);
    return true;
}

void CXMLItem::AssignProperties(std::vector<CPropertyMap::Entry>& properties, bool overwrite)
{
    // The map's flag has the opposite sense: overwrite false passes true, so the first of equal
    // names stays.
    m_mapProperties.Assign(properties, !overwrite);
}
