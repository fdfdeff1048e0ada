// Property strings parsed into rows, and adding a row under the overwrite question.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "model/PropertyParser.h"
#include "model/PropertyRules.h"
#include "model/StringTable.h"
#include "services/Prompt.h"
#include "store/ListRows.h"

namespace {

// "name=value" per row, ";" between rows.
std::string Dump(const CListRows& rows)
{
    std::string out;
    for (int r = 0; r < rows.GetItemCount(); ++r)
        out += (r ? ";" : "") + rows.GetItemText(r, 0) + "=" + rows.GetItemText(r, 1);
    return out;
}

void Fill(CListRows& rows, const std::vector<std::pair<std::string, std::string>>& initial)
{
    // Rows are inserted directly, not through AddPropertyRow, so setting up never asks a question.
    // InsertItem returns the new row's index, which is then used to put the value in column 1.
    for (const auto& [name, value] : initial)
        rows.SetItemText(rows.InsertItem(rows.GetItemCount(), name, PropertyImageFor(name)), 1, value);
}

// The parse as the pane runs it: every token through ParsePropertyPair, each pair
// through AddPropertyRow; false means "Incorrect input!".
bool Parse(CListRows& rows, std::string_view text)
{
    // A callback that returns false ends the parse. Rows are added as their pairs are found and
    // are not taken back, so the pairs before a bad one stay in the list.
    return ParsePropertyTokens(text, [&rows](std::string_view token) {
        return ParsePropertyPair(
            token, [&rows](const std::string& name, const std::string& value) { AddPropertyRow(rows, name, value); });
    });
}

struct ParseCase {
    // Also turned into the test's name below, so two labels must still differ once their
    // punctuation is replaced.
    const char* label;
    const char* input;
    std::vector<std::pair<std::string, std::string>> before;
    std::vector<MsgAnswer> answers; // to overwrite questions
    const char* rows;               // afterwards
    bool accepted;                  // false: "Incorrect input!"
    int questions;                  // overwrite questions asked
};

// A token runs up to the closing quote of its value, so whatever stands between two values belongs
// to the next name: in a="1", b="2" the second token starts with the comma, which cleaning
// removes, while letters such as junk stay and give junkb. Cleaning also drops leading digits, so
// 1st becomes st. A name cleaned down to nothing is accepted but adds no row (case 10), whereas a
// name missing from the input is refused (case 14).
const ParseCase kParseCases[] = {
    {"1 two pairs", "color=\"red\" size=\"10\"", {}, {}, "color=red;size=10", true, 0},
    {"2 blanks around", "   color=\"red\"   ", {}, {}, "color=red", true, 0},
    {"3 no separator", "a=\"1\"b=\"2\"", {}, {}, "a=1;b=2", true, 0},
    {"4 comma joins the next name", "a=\"1\", b=\"2\"", {}, {}, "a=1;b=2", true, 0},
    {"5 blanks around equals", "a = \"x y\"", {}, {}, "a=x y", true, 0},
    {"6 equals inside value", "title=\"a=b\"", {}, {}, "title=a=b", true, 0},
    {"7 digit first", "1st=\"x\"", {}, {}, "st=x", true, 0},
    {"8 colon dropped", "a:b=\"1\"", {}, {}, "ab=1", true, 0},
    {"9 junk joins the next name", "a=\"1\" junk b=\"2\"", {}, {}, "a=1;junkb=2", true, 0},
    {"10 name cleaned away", "123=\"x\"", {}, {}, "", true, 0},
    {"11 single quotes", "a='1'", {}, {}, "", false, 0},
    {"12 unclosed value", "a=\"1", {}, {}, "", false, 0},
    {"13 quote last", "a=\"", {}, {}, "", false, 0},
    {"14 empty name", "=\"1\"", {}, {}, "", false, 0},
    {"15 empty value", "a=\"\"", {}, {}, "", false, 0},
    {"16 no equals", "a\"1\"", {}, {}, "", false, 0},
    {"17 equals only inside quotes", "x\"a=b\"", {}, {}, "", false, 0},
    {"18 bad tail keeps the first pair", "a=\"1\" b", {}, {}, "a=1", false, 0},
    {"19 existing name, Yes", "a=\"2\"", {{"a", "1"}}, {MsgAnswer::Yes}, "a=2", true, 1},
    {"19 existing name, No", "a=\"2\"", {{"a", "1"}}, {MsgAnswer::No}, "a=1", true, 1},
    {"19 existing name, parsing goes on", "a=\"2\" b=\"3\"", {{"a", "1"}}, {MsgAnswer::No}, "a=1;b=3", true, 1},
    {"empty string", "", {}, {}, "", true, 0},
    {"other case is another name", "A=\"2\"", {{"a", "1"}}, {}, "a=1;A=2", true, 0},
    {"tab is not skipped but cleaned", "a=\"1\"\tb=\"2\"", {}, {}, "a=1;b=2", true, 0},
    {"line break inside value kept", "a=\"x\ny\"", {}, {}, "a=x\ny", true, 0},
    {"markup and blanks in value kept", "v=\" <&> \"", {}, {}, "v= <&> ", true, 0},
    {"accented name kept", "größe=\"1\"", {}, {}, "größe=1", true, 0},
    {"bad second pair keeps the first", "a=\"1\" =\"2\" c=\"3\"", {}, {}, "a=1", false, 0},
};

class PropertyParse : public testing::TestWithParam<ParseCase> {};

TEST_P(PropertyParse, Rows)
{
    const ParseCase& c = GetParam();
    CScriptedPrompt prompt;
    // The scope is declared after the prompt and so ends before it.
    CPromptScope scope(prompt);
    prompt.m_answers.assign(c.answers.begin(), c.answers.end());
    CListRows rows;
    Fill(rows, c.before);
    EXPECT_EQ(Parse(rows, c.input), c.accepted);
    // Checked for refused input too, where the rows already added must remain.
    EXPECT_EQ(Dump(rows), c.rows);
    // The parser itself says nothing (it cleans names silently); only the overwrite
    // question can come up.
    EXPECT_EQ(prompt.Texts(), std::vector<std::string>(c.questions, str::kPropertyExists));
}

INSTANTIATE_TEST_SUITE_P(Examples, PropertyParse, testing::ValuesIn(kParseCases),
                         [](const testing::TestParamInfo<ParseCase>& info) {
                             // Test names may hold just letters, digits and underscores, so each
                             // other byte becomes an underscore: "19 existing name, Yes" turns
                             // into 19_existing_name__Yes. The cast is needed because isalnum is
                             // undefined for negative char values.
                             std::string name;
                             for (const char* p = info.param.label; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(PropertyParsePair, TokenMustEndInItsClosingQuote)
{
    std::vector<std::string> added;
    // Records each accepted pair, to show that a refused token never reaches the callback.
    auto add = [&added](const std::string& n, const std::string& v) { added.push_back(n + "=" + v); };
    EXPECT_TRUE(ParsePropertyPair("a=\"1\"", add));
    EXPECT_FALSE(ParsePropertyPair("a=\"1", add));
    EXPECT_FALSE(ParsePropertyPair("a=\"1\"x", add));
    // Ending in a quote is not enough: the last character has to be the quote that closes the
    // value, and here that is the one before it.
    EXPECT_FALSE(ParsePropertyPair("a=\"1\"\"", add));
    EXPECT_FALSE(ParsePropertyPair("", add));
    EXPECT_EQ(added, std::vector<std::string>{"a=1"});
}

struct AddCase {
    const char* label;
    std::vector<std::pair<std::string, std::string>> before;
    const char* name;
    const char* value;
    // Supplied for every case, also where no question is expected; the number of messages shown
    // tells whether it was needed.
    MsgAnswer answer;
    AddRowResult result;
    const char* rows;
};

// Names are compared with regard to case, so with both A and a present, Yes changes the row a and
// leaves A alone. An overwritten row keeps its place. An empty name or value is ignored before any
// question, even when the name exists.
const AddCase kAddCases[] = {
    {"new name appended", {{"b", "1"}}, "a", "x", MsgAnswer::No, AddRowResult::Added, "b=1;a=x"},
    {"other case appended", {{"A", "1"}}, "a", "x", MsgAnswer::No, AddRowResult::Added, "A=1;a=x"},
    {"same name, Yes", {{"A", "1"}, {"a", "1"}}, "a", "x", MsgAnswer::Yes, AddRowResult::Overwritten, "A=1;a=x"},
    {"same name, No", {{"A", "1"}, {"a", "1"}}, "a", "x", MsgAnswer::No, AddRowResult::Kept, "A=1;a=1"},
    {"empty name", {{"a", "1"}}, "", "x", MsgAnswer::Yes, AddRowResult::Ignored, "a=1"},
    {"empty value", {{"a", "1"}}, "a", "", MsgAnswer::Yes, AddRowResult::Ignored, "a=1"},
};

TEST(AddPropertyRow, AddsOrAsksBeforeOverwriting)
{
    for (const AddCase& c : kAddCases) {
        SCOPED_TRACE(c.label);
        // A new prompt for each case, so that no unused answer or earlier message carries over.
        CScriptedPrompt prompt;
        CPromptScope scope(prompt);
        prompt.m_answers = {c.answer};
        CListRows rows;
        Fill(rows, c.before);
        EXPECT_EQ(AddPropertyRow(rows, c.name, c.value), c.result);
        EXPECT_EQ(Dump(rows), c.rows);
        // Overwritten and Kept are the two outcomes of the question; Added and Ignored come about
        // without one.
        const bool asked = c.result == AddRowResult::Overwritten || c.result == AddRowResult::Kept;
        ASSERT_EQ(prompt.m_shown.size(), asked ? 1u : 0u);
        if (asked) {
            EXPECT_EQ(prompt.m_shown[0].text, str::kPropertyExists);
            EXPECT_EQ(prompt.m_shown[0].buttons, MsgButtons::YesNo);
            EXPECT_EQ(prompt.m_shown[0].icon, MsgIcon::None);
        }
    }
}

TEST(AddPropertyRow, IconFollowsTheName)
{
    // No prompt is set up, since the four names differ and no overwrite question can arise.
    CListRows rows;
    // Icons are chosen without regard to case, unlike the comparison of names: Type and VALUE get
    // their special images. The whole name must match, so hrefs falls back to the general one.
    for (const char* name : {"href", "Type", "VALUE", "hrefs"})
        AddPropertyRow(rows, name, "1");
    std::vector<int> images;
    for (int r = 0; r < rows.GetItemCount(); ++r)
        images.push_back(rows.GetItemImage(r));
    EXPECT_EQ(images, (std::vector<int>{kImageHref, kImageType, kImageValue, kImageProperty}));
}

} // namespace
