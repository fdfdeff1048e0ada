/*
 * Words the error for a count that broke the limit; m_failedAt is set only when Add fails, so call
 * it after that.
 */
#include "xml/XmlAmplificationGuard.h"

#include <cstdio>

#include "xml/XmlLimits.h"

void CXmlAmplificationGuard::Describe(std::string& found, std::string& expected) const
{
    // Two 20-digit counts still leave the longer text under 120 characters.
    char buf[160];
    std::snprintf(buf, sizeof buf, "entity references expanding %llu bytes of input into more than %llu bytes of text",
                  static_cast<unsigned long long>(m_bytesRead), static_cast<unsigned long long>(m_failedAt));
    found = buf;
    std::snprintf(buf, sizeof buf, "at most %llu times as much text as input",
                  static_cast<unsigned long long>(xml_limits::kMaxAmplification));
    expected = buf;
}
