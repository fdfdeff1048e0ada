/*
 * Checks the text helpers on UTF-8 input, from decoding and searching to cutting and escaping.
 * Positions and limits count bytes, while results must still respect whole characters, so the
 * inputs mix one- to four-byte characters. Each test stands alone and shares no state with the
 * others.
 */
#include <gtest/gtest.h>

#include "base/TextServices.h"

namespace {

constexpr auto npos = std::string_view::npos;

TEST(TextServices, DecodeAdvancesOverEveryByte)
{
    // Eight bytes give four characters, with pos going 0, 1, 3, 4, 8. The stray FF becomes U+FFFD
    // and is stepped over as one byte; if pos stood still there, the loop would never end.
    const std::string s = "a\xC3\xA9\xFF\xF0\x9F\x98\x80";
    size_t pos = 0;
    std::u32string out;
    while (pos < s.size())
        out.push_back(text::DecodeNext(s, pos));
    EXPECT_EQ(out, std::u32string(U"a\u00E9\uFFFD\U0001F600"));
}

TEST(TextServices, LowerCasingIsFullUnicode)
{
    EXPECT_EQ(text::ToLower("ABC xyz"), "abc xyz");
    EXPECT_EQ(text::ToLower("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9"); // ÉTÉ -> été
    EXPECT_EQ(text::ToLower("\xCE\xA3\xCE\x9F"), "\xCF\x83\xCE\xBF");   // ΣΟ -> σο
    // The result can be longer than the input: two bytes become three here, so offsets in lowered
    // text need not fit the original.
    EXPECT_EQ(text::ToLower("\xC4\xB0"), "i\xCC\x87");                  // İ -> i + combining dot
    EXPECT_TRUE(text::EqualsNoCase("Href", "HREF"));
    EXPECT_FALSE(text::EqualsNoCase("Href", "HREFS"));
}

struct FindCase {
    const char* hay;
    const char* needle;
    size_t from;
    bool matchCase;
    size_t expected;
};

TEST(TextServices, FindNeverMatchesInsideACharacter)
{
    // An empty needle matches at from itself, and a start past the end gives npos. Without
    // matchCase the offset still counts the original's bytes: 1 in the row that starts with x.
    const FindCase cases[] = {
        {"hello world", "world", 0, true, 6},
        {"hello world", "World", 0, true, npos},
        {"hello world", "World", 0, false, 6},
        {"abcabc", "abc", 1, true, 3},
        {"abc", "", 2, true, 2},
        {"abc", "x", 5, true, npos},
        // "é" is C3 A9, "é" after "à" (C3 A0): the byte A9 alone never matches.
        {"\xC3\xA0\xC3\xA9", "\xA9", 0, true, npos},
        {"\xC3\xA0\xC3\xA9", "\xC3\xA9", 0, true, 2},
        {"x\xC3\x89t\xC3\xA9", "\xC3\xA9T", 0, false, 1},
        {"\xE2\x82\xAC", "\x82", 0, false, npos},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::Find(c.hay, c.needle, c.from, c.matchCase), c.expected) << c.hay << " / " << c.needle;
}

TEST(TextServices, LettersAndDigitsPerCharacter)
{
    EXPECT_TRUE(text::IsAlpha(U'\u00E9'));
    EXPECT_TRUE(text::IsAlpha(U'\u540D'));
    EXPECT_FALSE(text::IsAlpha(U'-'));
    EXPECT_FALSE(text::IsAlpha(U'7'));
    EXPECT_TRUE(text::IsAlnum(U'7'));
    EXPECT_FALSE(text::IsAlnum(U':'));
}

TEST(TextServices, FormatFillsTheTablesPlaceholders)
{
    EXPECT_EQ(text::Format("Error on line %d. Found %S while expecting %S\r\n", {3, "</b>", "</a>"}),
              "Error on line 3. Found </b> while expecting </a>\r\n");
    EXPECT_EQ(text::Format("100%% %s", {"done"}), "100% done");
    // A placeholder with no argument left stays in the text as it is.
    EXPECT_EQ(text::Format("%s and %s", {"one"}), "one and %s");
}

TEST(TextServices, HeadsAndTailsHoldWholeCharacters)
{
    // The literal is split before b because b is a hex digit and would be read as part of the \xa9
    // escape.
    const std::string_view s = "a\xc3\xa9"
                               "b\xe6\x9c\xa8"; // a é b 木: 1 + 2 + 1 + 3 bytes
    struct Case {
        size_t max;
        const char* head;
        const char* tail;
    };
    // A character that does not fit whole is dropped: with 2 bytes, Head stops after a, since é
    // would end at byte 3, and Tail is empty, since 木 needs 3.
    const Case cases[] = {
        {0, "", ""},
        {1, "a", ""},
        {2, "a", ""},
        {3, "a\xc3\xa9", "\xe6\x9c\xa8"},
        {4,
         "a\xc3\xa9"
         "b",
         "b\xe6\x9c\xa8"},
        {6,
         "a\xc3\xa9"
         "b",
         "\xc3\xa9"
         "b\xe6\x9c\xa8"},
        {7,
         "a\xc3\xa9"
         "b\xe6\x9c\xa8",
         "a\xc3\xa9"
         "b\xe6\x9c\xa8"},
        {99,
         "a\xc3\xa9"
         "b\xe6\x9c\xa8",
         "a\xc3\xa9"
         "b\xe6\x9c\xa8"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::Head(s, c.max), c.head) << c.max;
        EXPECT_EQ(text::Tail(s, c.max), c.tail) << c.max;
    }
}

TEST(TextServices, EscapedTextStaysOnOneLine)
{
    std::string out = "kept ";
    // The backslash is doubled too, so a real tab and a typed \t stay distinguishable.
    text::AppendEscaped(out, "a\tb\nc\rd\\e f \xc3\xa9");
    EXPECT_EQ(out, "kept a\\tb\\nc\\rd\\\\e f \xc3\xa9");
}

} // namespace
