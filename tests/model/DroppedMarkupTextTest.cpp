/*
 * Pins the wording for CDATA markers that a save would lose: first the bare list, empty when
 * nothing was dropped, then the whole note built around that list. Both tables set a count of one
 * against a larger one, where the noun must change.
 */
#include <gtest/gtest.h>

#include "model/DroppedMarkupText.h"
#include "model/StringTable.h"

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

// The note's verb agrees with what it names: the markers of a CDATA section are two.
TEST(DroppedMarkupText, TheVerbAgreesWithTheList)
{
    const Case cases[] = {
        {{1}, "Note: this file has the markers of 1 CDATA section, which are not saved."},
        {{2}, "Note: this file has the markers of 2 CDATA sections, which are not saved."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DroppedMarkupSentence(str::kDroppedMarkupNote, c.dropped), c.expected);
}

} // namespace
