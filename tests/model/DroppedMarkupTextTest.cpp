#include <gtest/gtest.h>

#include "model/DroppedMarkupText.h"
#include "model/StringTable.h"
#include "xml/XmlParser.h"

namespace {

struct Case {
    XmlDroppedMarkup dropped;
    const char* expected;
};

TEST(DroppedMarkupText, NamesEachKindWithItsCount)
{
    const Case cases[] = {
        {{}, ""},
        {{1, 0, false, 0}, "1 comment"},
        {{12, 1, true, 0}, "12 comments, 1 processing instruction and a document type declaration"},
        {{0, 2, false, 0}, "2 processing instructions"},
        {{0, 0, true, 1}, "a document type declaration and the markers of 1 CDATA section"},
        {{3, 0, false, 4}, "3 comments and the markers of 4 CDATA sections"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribeDroppedMarkup(c.dropped), c.expected);
}

// The note's verb agrees with the list: one thing "is", several "are"; the markers
// of a CDATA section are two.
TEST(DroppedMarkupText, TheVerbAgreesWithTheList)
{
    const Case cases[] = {
        {{1, 0, false, 0}, "Note: this file has 1 comment, which is not saved."},
        {{2, 0, false, 0}, "Note: this file has 2 comments, which are not saved."},
        {{0, 1, false, 0}, "Note: this file has 1 processing instruction, which is not saved."},
        {{0, 3, false, 0}, "Note: this file has 3 processing instructions, which are not saved."},
        {{0, 0, true, 0}, "Note: this file has a document type declaration, which is not saved."},
        {{0, 0, false, 1}, "Note: this file has the markers of 1 CDATA section, which are not saved."},
        {{1, 1, false, 0}, "Note: this file has 1 comment and 1 processing instruction, which are not saved."},
        {{12, 1, true, 2},
         "Note: this file has 12 comments, 1 processing instruction, a document type declaration and the "
         "markers of 2 CDATA sections, which are not saved."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DroppedMarkupSentence(str::kDroppedMarkupNote, c.dropped), c.expected);
}

} // namespace
