#pragma once
// The problems a validation found, as a compact list that holds a million of them
// at once: each is its item, the property it is about and its message, and the
// messages, which repeat, are kept once each.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/TreeStore.h"

class CProblemList {
public:
    size_t Count() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }
    // Problems that are errors; the others are warnings, which leave a document valid.
    size_t ErrorCount() const { return m_errors; }

    TreeItem Item(size_t i) const { return TreeItem::Unpack(m_entries[i].item); }
    // The position of the property (in the record's name order) that the problem is
    // about, or -1 for the element itself.
    int Property(size_t i) const { return m_entries[i].property; }
    std::string_view Message(size_t i) const { return m_messages[m_entries[i].message].text; }
    bool IsWarning(size_t i) const { return m_messages[m_entries[i].message].warning; }
    // Distinct messages kept.
    size_t MessageCount() const { return m_messages.size(); }

    // Adds a problem; the same message for the same item and property as one of the
    // last few problems is not added again (a validator may report a problem twice on
    // its way).
    void Add(TreeItem item, int property, std::string_view message, bool warning);
    void Clear();

private:
    struct Entry {
        uint64_t item; // the packed handle
        int32_t property;
        uint32_t message;
    };
    struct StoredMessage {
        std::string text;
        bool warning;
    };
    uint32_t Intern(std::string_view message, bool warning);
    static constexpr size_t kRepeatWindow = 8;

    std::vector<Entry> m_entries;
    std::deque<StoredMessage> m_messages; // stable, so the index can view their texts
    std::unordered_map<std::string_view, uint32_t> m_index[2];
    size_t m_errors = 0;
};
