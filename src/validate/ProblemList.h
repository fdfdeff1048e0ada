#pragma once
// The problems a validation found, as a compact list that holds a million of them
// at once: each is its item, the property it is about and its message, 16 bytes;
// the messages, which repeat, are kept once each, their texts in pages of 1 MiB
// (never moved once written) with an open-addressing index over them: a distinct
// message costs its text and about 30 bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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
    std::string_view Message(size_t i) const { return Text(m_entries[i].message); }
    bool IsWarning(size_t i) const { return m_warning[m_entries[i].message]; }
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
    struct Stored {
        const char* text;
        uint32_t size;
        uint32_t hash;
    };
    std::string_view Text(uint32_t id) const { return {m_messages[id].text, m_messages[id].size}; }
    uint32_t Intern(std::string_view message, bool warning);
    const char* Keep(std::string_view message);
    void Grow();
    static constexpr size_t kRepeatWindow = 8;
    static constexpr size_t kPage = size_t(1) << 20;
    static constexpr uint32_t kFree = UINT32_MAX;

    std::vector<Entry> m_entries;
    std::vector<Stored> m_messages;
    std::vector<std::unique_ptr<char[]>> m_pages; // the texts, kPage bytes each
    std::vector<std::unique_ptr<char[]>> m_long;  // a long text each
    size_t m_pageUsed = 0;                        // of the last page
    std::vector<bool> m_warning;
    std::vector<uint32_t> m_slots; // the index: message ids, kFree where empty; a power of two
    size_t m_errors = 0;
};
