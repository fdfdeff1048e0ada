#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

#include "xml/XmlEventRecord.h"

using namespace event_record;

// A length takes one byte below 255, else five, and reads back as written; one that
// does not fit 32 bits is refused before anything is written (in every build: a
// wrong length would corrupt every event after it).
TEST(XmlEventRecord, LengthsReadBackOrAreRefused)
{
    for (const uint64_t n : {uint64_t(0), uint64_t(254), uint64_t(255), uint64_t(256), uint64_t(UINT32_MAX)}) {
        SCOPED_TRACE(n);
        char buffer[kMaxLenSize] = {};
        char* p = buffer;
        PutLen(p, n);
        EXPECT_EQ(static_cast<size_t>(p - buffer), LenSize(n));
        const char* q = buffer;
        EXPECT_EQ(GetLen(q), n);
        EXPECT_EQ(q, p);
    }
    for (const uint64_t n : {uint64_t(UINT32_MAX) + 1, uint64_t(5) << 32}) {
        SCOPED_TRACE(n);
        char buffer[kMaxLenSize] = {};
        char* p = buffer;
        EXPECT_THROW(PutLen(p, n), std::length_error);
        EXPECT_EQ(p, buffer);
    }
}
