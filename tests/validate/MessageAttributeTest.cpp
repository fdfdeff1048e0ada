// Which property a validator's message is about, and the compact problem list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/PropertyMap.h"
#include "validate/MessageAttribute.h"
#include "validate/NamespaceScope.h"
#include "validate/ProblemList.h"

namespace {

// Pairs messages in the wording of the different validators with the position, in name order, of
// the property each one is about, or -1. A name in braces goes through the namespaces in scope:
// '{urn:t}g' becomes t:g because xmlns:t declares urn:t, so the answer is 2. Nothing declares
// urn:other, and isbn is not a property here, so both give -1.
TEST(MessageAttribute, FindsThePropertyTheMessageNames)
{
    CPropertyMap properties;
    std::vector<CPropertyMap::Entry> entries = {
        {"id", "1"},          {"lang", "en"},    {"t:g", "2"},
        {"xmlns:t", "urn:t"}, {"xsi:type", "T"}, {"xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance"}};
    properties.Assign(entries);
    // In name order: id 0, lang 1, t:g 2, xmlns:t 3, xmlns:xsi 4, xsi:type 5.
    CNamespaceScope scope;
    // The scope reads its declarations from the same properties, so xmlns:t and xmlns:xsi are
    // known before the first message is looked up.
    scope.Open(properties);
    const std::pair<const char*, int> cases[] = {
        {"Element 'book', attribute 'lang': [facet 'enumeration'] The value 'de' is not an element of the set.", 1},
        {"Element 'r', attribute '{urn:t}g': 'x' is not a valid value of the atomic type 'xs:int'.", 2},
        {"Element 'b', attribute '{http://www.w3.org/2001/XMLSchema-instance}type': The QName value 'T' ...", 5},
        {"Element 'b', attribute '{urn:other}g': nope", -1},
        {"Element 'book': The attribute 'isbn' is required but missing.", -1},
        {"Element 'book': Missing child element(s).", -1},
        {"No declaration for attribute id of element book", 0},
        {"Value \"de\" for attribute lang of book is not among the enumerated set", 1},
        {"Invalid attribute lang for element book", 1},
        {"Invalid attribute g for element r", 2}, // the local name alone (RELAX NG)
        {"Syntax of value for attribute id of book is not valid", 0},
        {"Attribute nothing", -1},
        {"", -1},
    };
    for (const auto& [message, position] : cases)
        EXPECT_EQ(PropertyNamedIn(message, properties, &scope), position) << message;
    // Without a scope the prefix for urn:t cannot be found, so the message that gave 2 above now
    // gives -1.
    EXPECT_EQ(PropertyNamedIn("Element 'r', attribute '{urn:t}g': x", properties, nullptr), -1);
    EXPECT_EQ(PropertyPosition(properties, "xsi:type"), 5);
    // PropertyPosition compares the whole name, so "type" does not find xsi:type, whereas
    // PropertyNamedIn accepted the bare "g" for t:g.
    EXPECT_EQ(PropertyPosition(properties, "type"), -1);
}

// An entry is the item, property, text and severity together, while equal texts are stored once
// and shared between entries. Small lists check the counts, then a large one checks that texts
// still read back exactly.
TEST(ProblemList, KeepsEachMessageOnceAndDropsRepeats)
{
    CProblemList list;
    // Two distinct handles with no tree behind them: the list only has to store and compare them.
    const TreeItem a = TreeItem::Unpack(0x100000001);
    const TreeItem b = TreeItem::Unpack(0x100000002);
    list.Add(a, -1, "bad", false);
    list.Add(b, 0, "bad", false);
    list.Add(a, -1, "bad", false); // a repeat among the last few: dropped
    list.Add(a, 1, "bad", false);  // another property: kept
    list.Add(b, -1, "careful", true);
    // Five calls less one repeat leave 4 entries: three errors and one warning, sharing the two
    // texts "bad" and "careful".
    ASSERT_EQ(list.Count(), 4u);
    EXPECT_EQ(list.ErrorCount(), 3u);
    EXPECT_EQ(list.MessageCount(), 2u);
    // The dropped repeat takes no index, so index 2 is the entry added with property 1.
    EXPECT_EQ(list.Item(2), a);
    EXPECT_EQ(list.Property(2), 1);
    EXPECT_EQ(list.Message(3), "careful");
    EXPECT_TRUE(list.IsWarning(3));
    EXPECT_FALSE(list.IsWarning(0));
    // Clearing also forgets the stored texts; the exact counts further down rely on starting from
    // zero.
    list.Clear();
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.MessageCount(), 0u);

    // Messages over several pages of text, a long one, an empty one: each read back as added.
    std::vector<std::string> messages;
    for (int i = 0; i < 30000; ++i)
        messages.push_back("Element 'item', attribute 'n': 'x" + std::to_string(i) + "' is not a valid value.");
    // The long text goes in at 100 and the empty one at 200, after it, so neither moves the other.
    // With the 30000 numbered texts that makes 30002 different messages.
    messages.insert(messages.begin() + 100, std::string(300000, 'v'));
    messages.insert(messages.begin() + 200, std::string());
    for (size_t i = 0; i < messages.size(); ++i)
        list.Add(a, static_cast<int>(i), messages[i], false);
    // The second item doubles the entries to 60004 but adds no text, so MessageCount stays at
    // 30002.
    for (size_t i = 0; i < messages.size(); ++i)
        list.Add(b, -1, messages[i], false); // the same messages, kept once
    ASSERT_EQ(list.Count(), 2 * messages.size());
    EXPECT_EQ(list.MessageCount(), messages.size());
    for (size_t i = 0; i < messages.size(); ++i) {
        ASSERT_EQ(list.Message(i), messages[i]) << i;
        ASSERT_EQ(list.Message(messages.size() + i), messages[i]) << i;
    }
}

// Each Open adds one element's declarations and each Close takes the latest away, so calls must
// nest as the elements do.
TEST(NamespaceScope, InnerDeclarationsHideOuterOnesUntilClosed)
{
    CPropertyMap outer;
    // Only xmlns and xmlns:p declare something; id is there to be passed over, hence the 2
    // declarations below.
    std::vector<CPropertyMap::Entry> a = {{"xmlns", "urn:d"}, {"xmlns:p", "urn:p"}, {"id", "1"}};
    outer.Assign(a);
    CPropertyMap inner;
    std::vector<CPropertyMap::Entry> b = {{"xmlns", ""}, {"xmlns:p", "urn:q"}, {"xmlnsish", "x"}};
    inner.Assign(b);
    CNamespaceScope scope;
    scope.Open(outer);
    EXPECT_EQ(scope.Lookup(""), "urn:d");
    EXPECT_EQ(scope.Lookup("p"), "urn:p");
    // The xml prefix is bound without any declaration, as the XML namespaces standard requires.
    EXPECT_EQ(scope.Lookup("xml"), "http://www.w3.org/XML/1998/namespace");
    EXPECT_EQ(scope.Declared().size(), 2u);
    scope.Open(inner);
    EXPECT_EQ(scope.Lookup(""), std::nullopt); // undeclared by xmlns=""
    EXPECT_EQ(scope.Lookup("p"), "urn:q");
    EXPECT_EQ(scope.Lookup("z"), std::nullopt);
    EXPECT_EQ(scope.Declared().size(), 2u); // xmlnsish declares nothing
    scope.Close();
    EXPECT_EQ(scope.Lookup(""), "urn:d");
    EXPECT_EQ(scope.Lookup("p"), "urn:p");
    scope.Close();
    EXPECT_EQ(scope.Lookup("p"), std::nullopt);
    EXPECT_EQ(scope.Depth(), 0u);

    // A name splits only at a single colon with text on both sides; otherwise all of it is the
    // local name and the prefix is empty, as with ":a", "p:" and "p:a:b".
    const std::pair<const char*, std::pair<const char*, const char*>> names[] = {
        {"a", {"", "a"}}, {"p:a", {"p", "a"}}, {":a", {"", ":a"}}, {"p:", {"", "p:"}}, {"p:a:b", {"", "p:a:b"}}};
    for (const auto& [name, split] : names) {
        EXPECT_EQ(SplitQName(name).prefix, split.first) << name;
        EXPECT_EQ(SplitQName(name).local, split.second) << name;
    }
}

} // namespace
