#include <gtest/gtest.h>

#include "model/DroppedMarkupText.h"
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

} // namespace
