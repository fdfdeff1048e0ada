#pragma once
// The guard against entity expansion out of proportion to the input (libxml2 2.9
// lets a quadratic blow-up through): once a count of produced text passes
// xml_limits::kAmplificationFloor, it may not exceed kMaxAmplification times the
// bytes read. Two counts use it: the text delivered (character data, attribute values,
// comments and processing instructions) and the replacement text of entity references
// as they are looked up.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "xml/XmlLimits.h"

class CXmlAmplificationGuard {
public:
    void AddInput(uint64_t bytes) { m_bytesRead += bytes; }
    uint64_t BytesRead() const { return m_bytesRead; }

    // Adds more to the delivered text; false once it is out of proportion.
    bool AddText(size_t more) { return Add(m_textDelivered, m_textRoom, more); }
    // Adds more to the entities' replacement text; false once it is out of proportion.
    bool AddEntityText(size_t more) { return Add(m_entityText, m_entityRoom, more); }

    // The texts of the error, for the count that failed.
    void Describe(std::string& found, std::string& expected) const;

    uint64_t TextDelivered() const { return m_textDelivered; }
    uint64_t EntityText() const { return m_entityText; }

    // For a parse of the second part of a file (XmlSplitParse.h), whose first part is
    // counted elsewhere: each count also keeps the least room it had left under the
    // limit at any of its checks. A first part whose counts fit that room would have
    // passed every check of the whole file, given that this guard's bytes read never
    // run ahead of the whole file's at the same place.
    void TrackRoom() { m_trackRoom = true; }
    uint64_t TextRoom() const { return m_textRoom; }
    uint64_t EntityRoom() const { return m_entityRoom; }

private:
    // Inline: it runs for every piece of text and every start tag.
    bool Add(uint64_t& produced, uint64_t& room, size_t more)
    {
        produced += more;
        const uint64_t allowed = std::max(xml_limits::kAmplificationFloor, xml_limits::kMaxAmplification * m_bytesRead);
        if (produced <= allowed) {
            if (m_trackRoom)
                room = std::min(room, allowed - produced);
            return true;
        }
        m_failedAt = produced;
        return false;
    }

    uint64_t m_bytesRead = 0;
    uint64_t m_textDelivered = 0;
    uint64_t m_entityText = 0;
    uint64_t m_failedAt = 0; // the count that passed the limit
    bool m_trackRoom = false;
    uint64_t m_textRoom = UINT64_MAX;
    uint64_t m_entityRoom = UINT64_MAX;
};
