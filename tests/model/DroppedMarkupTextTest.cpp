#include <gtest/gtest.h>

#include "model/DroppedMarkupText.h"

namespace {

struct Case {
    DroppedMarkup dropped;
    const char* expected;
};

TEST(DroppedMarkupText, NamesTheCdataMarkersWithTheirCount)
{
    const Case cases[] = {
        {{}, ""},
        {{1}, "the markers of 1 CDATA section"},
        {{4}, "the markers of 4 CDATA sections"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribeDroppedMarkup(c.dropped), c.expected);
}

} // namespace
