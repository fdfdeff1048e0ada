#pragma once
// An element's properties: unique names in byte order (std::string's operator<
// compares as unsigned char, which for UTF-8 is code point order), each with a
// value. Held as one sorted vector: small, and positional access is constant time.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CPropertyMap {
public:
    using Entry = std::pair<std::string, std::string>;

    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    const Entry& at(size_t i) const { return m_entries[i]; }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

    // The entry with this name, or nullptr.
    const Entry* Find(std::string_view name) const;
    // Inserts name (with an empty value) if missing; returns its value.
    std::string& operator[](std::string_view name);
    void clear() { m_entries.clear(); }

    // Replaces the content with entries in any order; for a repeated name the last
    // value wins. Sorting once keeps loading an element with many attributes fast.
    void AssignUnsorted(std::vector<Entry>&& entries);

    bool operator==(const CPropertyMap&) const = default;

private:
    std::vector<Entry>::iterator LowerBound(std::string_view name);
    std::vector<Entry> m_entries;
};
