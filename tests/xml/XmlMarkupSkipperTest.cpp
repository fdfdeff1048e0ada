#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "xml/XmlMarkupSkipper.h"

namespace {

// Where the skipper, begun as `begin` says, ends in text fed in the given blocks: the
// offset just past what it skips, or npos when it is still inside at the end.
size_t EndIn(std::string_view begin, std::string_view text, const std::vector<size_t>& blocks)
{
    CXmlMarkupSkipper skipper;
    if (begin == "cdata")
        skipper.BeginInCdata();
    else if (begin == "declaration")
        skipper.BeginInDeclaration();
    else if (begin == "\"" || begin == "'")
        skipper.BeginQuote(begin[0]);
    else
        EXPECT_TRUE(skipper.Begin(begin[1])); // "<!" or "<?"
    size_t at = 0;
    for (const size_t size : blocks) {
        const size_t end = skipper.Skip(text.data() + at, 0, size);
        if (!skipper.Active())
            return at + end;
        EXPECT_EQ(end, size);
        at += size;
    }
    return std::string::npos;
}

} // namespace

// Each construct ends at the first '>' that closes it, whatever '<', '>', quotes or
// brackets it holds, and wherever the blocks of input end.
TEST(XmlMarkupSkipper, EachConstructEndsWhereItCloses)
{
    const struct {
        const char* name;
        const char* begin; // what was read before text
        std::string_view text;
        size_t end; // just past the construct; npos: not closed
    } cases[] = {
        {"comment", "<!", "-- a > b -- c ->-->x", 19},
        {"comment's own dashes do not close it", "<!", "-->-->x", 6},
        {"unclosed comment", "<!", "-- a -", std::string::npos},
        {"CDATA section", "<!", "[CDATA[ <a> ]] > ]>]]>x", 22},
        {"processing instruction", "<?", "p > ?? >?>x", 10},
        {"processing instruction ends at ?> even in quotes", "<?", "p a='?>'", 7},
        {"document type without a subset", "<!", "DOCTYPE r SYSTEM 'a>b'>x", 23},
        {"document type with a subset", "<!",
         "DOCTYPE r [<!ENTITY e '<b>]>'><!-- ]> --><?p ]>?><!ATTLIST r a CDATA \"]>\">]>x", 76},
        {"conditional section in the subset", "<!", "DOCTYPE r [<![INCLUDE[<!ENTITY e 'x'>]]>]>x", 42},
        {"comment in the subset before its end", "<!", "DOCTYPE r [<!-- x -->] >x", 24},
        {"double-quoted value", "\"", "a > < ' b\"x", 10},
        {"single-quoted value", "'", "a \" >'x", 6},
        {"inside a CDATA section", "cdata", "x ]> ]]>y", 8},
        {"inside a declaration", "declaration", "x [ > ] >y", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t n = c.text.size();
        EXPECT_EQ(EndIn(c.begin, c.text, {n}), c.end);
        EXPECT_EQ(EndIn(c.begin, c.text, std::vector<size_t>(n, 1)), c.end) << "bytes one by one";
        for (size_t cut = 0; cut <= n; ++cut)
            EXPECT_EQ(EndIn(c.begin, c.text, {cut, n - cut}), c.end) << "cut at " << cut;
    }
}
