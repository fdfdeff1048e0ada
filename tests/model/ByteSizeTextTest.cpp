// Sizes as the user reads them in messages.

#include <gtest/gtest.h>

#include <cstdint>

#include "model/ByteSizeText.h"

TEST(DescribeByteSize, Table)
{
    struct Case {
        uint64_t bytes;
        const char* text;
        const char* shortText;
    };
    // Units step by 1000 and show one rounded decimal: 999,949 still reads 999.9 KB, while 999,950
    // would round to 1000.0 KB and so moves up to 1.0 MB. Below 1000 the exact count is the whole
    // text, so both functions agree there.
    const Case cases[] = {
        {0, "0 bytes", "0 bytes"},
        {999, "999 bytes", "999 bytes"},
        {1000, "1.0 KB (1,000 bytes)", "1.0 KB"},
        {123456, "123.5 KB (123,456 bytes)", "123.5 KB"},
        {999949, "999.9 KB (999,949 bytes)", "999.9 KB"},
        {999950, "1.0 MB (999,950 bytes)", "1.0 MB"},
        {4294967296, "4.3 GB (4,294,967,296 bytes)", "4.3 GB"},
        {4000002000000, "4.0 TB (4,000,002,000,000 bytes)", "4.0 TB"},
        {UINT64_MAX, "18.4 EB (18,446,744,073,709,551,615 bytes)", "18.4 EB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DescribeByteSize(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(ShortByteSize(c.bytes), c.shortText) << c.bytes;
    }
}
