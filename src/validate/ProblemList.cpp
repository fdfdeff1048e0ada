/*
 * Records problems as small entries that share their messages by id. Add has Intern find or create
 * the id through m_slots, and Keep copies a new text into storage that stays put. An id indexes
 * both m_messages and m_warning, so the two must grow together; the same text as an error and as a
 * warning gets two ids.
 */
#include "validate/ProblemList.h"

#include <cstring>
#include <functional>

namespace {
uint32_t HashOf(std::string_view message, bool warning)
{
    const size_t hash = std::hash<std::string_view>()(message);
    return static_cast<uint32_t>(hash ^ (hash >> 32)) ^ (warning ? 0x9E3779B9u : 0u);
}
} // namespace

void CProblemList::Grow()
{
    std::vector<uint32_t> slots(m_slots.empty() ? 1024 : m_slots.size() * 2, kFree);
    // The mask replaces a modulo only because the size is a power of two: 1024 slots give 1023.
    const size_t mask = slots.size() - 1;
    for (uint32_t id = 0; id < m_messages.size(); ++id) {
        size_t at = m_messages[id].hash & mask;
        // The kept messages are distinct, so any free slot will do and no texts are compared.
        while (slots[at] != kFree)
            at = (at + 1) & mask;
        slots[at] = id;
    }
    m_slots.swap(slots);
}

uint32_t CProblemList::Intern(std::string_view message, bool warning)
{
    // At most half full, so that a search ends soon at a free slot.
    if ((m_messages.size() + 1) * 2 > m_slots.size())
        Grow();
    const uint32_t hash = HashOf(message, warning);
    // Taken after Grow, which changes the size: with 512 messages kept in 1024 slots, 513 * 2
    // exceeds 1024 and the table doubles first.
    const size_t mask = m_slots.size() - 1;
    size_t at = hash & mask;
    for (; m_slots[at] != kFree; at = (at + 1) & mask) {
        const uint32_t id = m_slots[at];
        // The stored hash is compared first, so that texts are rarely compared in vain.
        if (m_messages[id].hash == hash && m_warning[id] == warning && Text(id) == message)
            return id;
    }
    const auto id = static_cast<uint32_t>(m_messages.size());
    m_messages.push_back({Keep(message), static_cast<uint32_t>(message.size()), hash});
    m_warning.push_back(warning);
    m_slots[at] = id;
    return id;
}

const char* CProblemList::Keep(std::string_view message)
{
    char* at = nullptr;
    if (message.size() > kPage / 8) {
        // A long message (one that quotes a long value) in a block of its own.
        m_long.push_back(std::make_unique_for_overwrite<char[]>(message.size()));
        at = m_long.back().get();
    } else {
        // Texts here are at most 131,072 bytes, so starting a new page wastes less than that at
        // the end of the old one.
        if (m_pages.empty() || kPage - m_pageUsed < message.size()) {
            m_pages.push_back(std::make_unique_for_overwrite<char[]>(kPage));
            m_pageUsed = 0;
        }
        at = m_pages.back().get() + m_pageUsed;
        m_pageUsed += message.size();
    }
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!message.empty())
        std::memcpy(at, message.data(), message.size());
    return at;
}

void CProblemList::Add(TreeItem item, int property, std::string_view message, bool warning)
{
    const uint32_t id = Intern(message, warning);
    const uint64_t packed = item.Pack();
    // The last few only: an item rarely has more problems than that.
    const size_t stop = m_entries.size() > kRepeatWindow ? m_entries.size() - kRepeatWindow : 0;
    // With 20 entries stop is 12, so entries 19 down to 12 are compared.
    for (size_t i = m_entries.size(); i-- > stop;) {
        if (m_entries[i].item == packed && m_entries[i].property == property && m_entries[i].message == id)
            return;
    }
    m_entries.push_back({packed, property, id});
    if (!warning)
        ++m_errors;
}

// Assigning a fresh list frees the texts too, so views obtained from Message end here.
void CProblemList::Clear()
{
    *this = CProblemList();
}
