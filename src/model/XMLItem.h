#pragma once
// The record of one element, held as its tree item's data. It carries the
// element's properties (attributes) and nothing else: the item's label is the
// element's name (a rename changes only the label), and a value given at insertion
// becomes the element's text child. Millions of records may be alive at once: one
// pointer each.

#include <string>
#include <string_view>
#include <vector>

#include "base/SmallBlockPool.h"
#include "model/PropertyMap.h"

class CXMLItem {
public:
    // A record has no properties when it is made: the element's name lives in its
    // item's label only, and a value given at insertion is a text child.
    CXMLItem() = default;
    CXMLItem(const CXMLItem& other) = default;
    CXMLItem& operator=(const CXMLItem&) = delete;

    int GetPropertyCount() const { return static_cast<int>(m_mapProperties.size()); }
    // The property at a 0-based position in name order; false (both strings empty) otherwise.
    bool GetProperty(int position, std::string& name, std::string& value) const;
    // Creates the property or, when overwrite is true, replaces its value. False when
    // the name exists and overwrite is false.
    bool SetProperty(std::string_view name, std::string_view value, bool overwrite);
    void RemoveAllProperties() { m_mapProperties.clear(); }
    // Replaces all properties at once, as RemoveAllProperties followed by SetProperty
    // for each pair in order (overwrite false: the first of equal names wins; true: the
    // last), in one step however many there are.
    // The vector is used as scratch space.
    void AssignProperties(std::vector<CPropertyMap::Entry>& properties, bool overwrite);

    // Records come from the small-block pool: millions of them load at once.
    static void* operator new(size_t bytes) { return pool::Allocate(bytes); }
    static void operator delete(void* p, size_t bytes) noexcept { pool::Free(p, bytes); }

    CPropertyMap m_mapProperties;
};
