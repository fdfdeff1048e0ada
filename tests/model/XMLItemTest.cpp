#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/Sanitizer.h"
#include "model/NameRules.h"
#include "model/PropertyRules.h"
#include "model/XMLItem.h"

namespace {

// Joins the names by position with commas. An empty name in first place shows as a leading comma.
std::string Names(const CXMLItem& item)
{
    std::string out, name, value;
    for (int i = 0; i < item.GetPropertyCount(); ++i) {
        item.GetProperty(i, name, value);
        out += (i ? "," : "") + name;
    }
    return out;
}

TEST(XMLItem, GetPropertyOutOfRangeLeavesBothStringsEmpty)
{
    CXMLItem item;
    item.SetProperty("x", "1", true);
    for (int position : {-1, 1, 100}) {
        std::string name = "old", value = "old";
        EXPECT_FALSE(item.GetProperty(position, name, value)) << position;
        EXPECT_EQ(name, "");
        EXPECT_EQ(value, "");
    }
}

TEST(XMLItem, SetPropertyOverwritesOnlyWhenAllowed)
{
    CXMLItem item;
    ASSERT_TRUE(item.SetProperty("a", "1", false));
    EXPECT_FALSE(item.SetProperty("a", "2", false));
    EXPECT_EQ(*item.m_mapProperties.Find("a"), "1");
    EXPECT_TRUE(item.SetProperty("a", "2", true));
    EXPECT_EQ(*item.m_mapProperties.Find("a"), "2");
    EXPECT_EQ(item.GetPropertyCount(), 1);
}

TEST(XMLItem, PropertiesEnumerateInByteOrder)
{
    CXMLItem item;
    for (const char* name : {"b", "B", "_", "a", "A", "\xC3\xA9t\xC3\xA9", "Z9", "aa"})
        item.SetProperty(name, "v", true);
    item.SetProperty("", "x", true); // an empty name is stored and sorts first
    EXPECT_EQ(Names(item), ",A,B,Z9,_,a,aa,b,\xC3\xA9t\xC3\xA9");
}

TEST(XMLItem, CopyIsIndependent)
{
    CXMLItem source;
    source.SetProperty("p", "1", true);
    CXMLItem copy(source);
    copy.SetProperty("p", "2", true);
    copy.SetProperty("q", "3", true);
    EXPECT_EQ(Names(source), "p");
    EXPECT_EQ(*source.m_mapProperties.Find("p"), "1");
    EXPECT_EQ(Names(copy), "p,q");
    // A record is its properties alone: the name is the item's label, and a record
    // is made without one.
    EXPECT_EQ(sizeof(CXMLItem), sizeof(void*));
    static_assert(!std::is_constructible_v<CXMLItem, std::string_view>, "the name lives in the label only");
}

#if defined(VELTRIN_ADDRESS_SANITIZER)
// Records live in the pool's chunks, outside the heap; the leak checker scans them,
// so that a property block that only a record points to is in use while the record
// is. The window leaves its document to the system at the end: no leak.
TEST(XMLItemDeathTest, WhatALiveRecordPointsToIsNoLeak)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static CXMLItem* kept = new CXMLItem;
            kept->SetProperty("big", std::string(1000, 'x'), true); // too large for the pool: from the heap
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
#endif

TEST(PropertyMap, AssignSortsAndKeepsTheLastOrFirstDuplicate)
{
    for (bool keepFirst : {false, true}) {
        // "a" occurs twice, with "2" before "4": keepFirst leaves "2", otherwise "4" wins, and 4
        // entries become 3.
        std::vector<CPropertyMap::Entry> entries{{"z", "1"}, {"a", "2"}, {"M", "3"}, {"a", "4"}};
        CPropertyMap map;
        map.Assign(entries, keepFirst);
        ASSERT_EQ(map.size(), 3u);
        EXPECT_EQ(map.at(0), CPropertyMap::Entry("M", "3"));
        EXPECT_EQ(map.at(1), CPropertyMap::Entry("a", keepFirst ? "2" : "4"));
        EXPECT_EQ(map.at(2), CPropertyMap::Entry("z", "1"));
    }
}

TEST(PropertyMap, SetKeepsOrderAndSurvivesViewsIntoItself)
{
    CPropertyMap map;
    map.Set("b", "2");
    map.Set("a", std::string(40, 'x'));
    map.Set("c", "");
    map.Set("b", map.at(0).second); // a value taken from the map itself
    std::string all;
    for (const auto& [name, value] : map)
        all += std::string(name) + "=" + std::string(value) + ";";
    EXPECT_EQ(all, "a=" + std::string(40, 'x') + ";b=" + std::string(40, 'x') + ";c=;");
    CPropertyMap copy = map;
    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(copy.size(), 3u);
    EXPECT_FALSE(copy.Find("d").has_value());
}

struct NameCase {
    const char* input;
    bool valid;
    const char* cleaned;
};

TEST(NameRules, ValidityAndCleaning)
{
    const NameCase cases[] = {
        {"", true, ""},
        {"_x1", true, "_x1"},
        {"1x", false, "x"},
        {"my-name", false, "myname"},
        {"1-my-name:x", false, "mynamex"},
        {"xml:lang", false, "xmllang"},
        {"9", false, ""},
        {"1st item", false, "stitem"},
        {"123", false, ""},
        {"caf\xC3\xA9", true, "caf\xC3\xA9"},                           // an accented letter is a letter
        {"\xC3\xA9t\xC3\xA9", true, "\xC3\xA9t\xC3\xA9"},               // also first
        {"\xE5\x90\x8D\xE5\x89\x8D", true, "\xE5\x90\x8D\xE5\x89\x8D"}, // CJK letters
        {"a.b", false, "ab"},
        {"\xD9\xA3x", false, "x"}, // an Arabic-Indic digit cannot start a name
        {"x\xD9\xA3", true, "x\xD9\xA3"},
        {"a\xFF"
         "b",
         false, "ab"}, // a malformed byte is never a name character
        {"\xF0\x9F\x98\x80"
         "a",
         false, "a"}, // emoji is not a letter
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidName(c.input), c.valid) << c.input;
        std::string s = c.input;
        RemoveEscapeChars(s);
        EXPECT_EQ(s, c.cleaned) << c.input;
        EXPECT_TRUE(IsValidName(s)) << c.input;
    }
}

TEST(PropertyRules, ImageByNameIgnoringCase)
{
    EXPECT_EQ(PropertyImageFor("href"), kImageHref);
    EXPECT_EQ(PropertyImageFor("Type"), kImageType);
    EXPECT_EQ(PropertyImageFor("VALUE"), kImageValue);
    // The whole name has to match, so a longer name that merely starts with "href" gets the
    // general image.
    EXPECT_EQ(PropertyImageFor("hrefs"), kImageProperty);
    EXPECT_EQ(PropertyImageFor(""), kImageProperty);
}

} // namespace
