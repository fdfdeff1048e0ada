#pragma once
// The guard against entity expansion out of proportion to the input (libxml2 2.9
// lets a quadratic blow-up through): once a count of produced text passes
// xml_limits::kAmplificationFloor, it may not exceed kMaxAmplification times the
// bytes read. Two counts use it: the text delivered (character data and attribute
// values) and the replacement text of entity references as they are looked up.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/XmlLimits.h"

class CXmlAmplificationGuard {
public:
    void AddInput(uint64_t bytes) { m_bytesRead += bytes; }
    uint64_t BytesRead() const { return m_bytesRead; }

    // Adds more to the delivered text; false once it is out of proportion.
    bool AddText(size_t more) { return Add(m_textDelivered, more); }
    // Adds more to the entities' replacement text; false once it is out of proportion.
    bool AddEntityText(size_t more) { return Add(m_entityText, more); }

    // The texts of the error, for the count that failed.
    void Describe(std::string& found, std::string& expected) const;

private:
    // Inline: it runs for every piece of text and every start tag.
    bool Add(uint64_t& produced, size_t more)
    {
        produced += more;
        if (produced <= xml_limits::kAmplificationFloor || produced <= xml_limits::kMaxAmplification * m_bytesRead)
            return true;
        m_failedAt = produced;
        return false;
    }

    uint64_t m_bytesRead = 0;
    uint64_t m_textDelivered = 0;
    uint64_t m_entityText = 0;
    uint64_t m_failedAt = 0; // the count that passed the limit
};
