// The engine against a table of our own: {document, expression, expected result},
// every axis, node test, operator and function, the numbers' text and rounding,
// strings beyond ASCII, namespaces, and errors with their positions.

#include <gtest/gtest.h>

#include "xpath/XPathFixture.h"

namespace {

// Elements, attributes and text for the axes and node tests.
constexpr char kTree[] = "<r><a id='1' k='x'><b>x</b><c/><b>y</b></a><d><e/><f n='2'>z</f></d></r>";
// Mixed content: three text items under p.
constexpr char kMixed[] = "<doc><p>one <i>two</i> three <b>four</b> five</p><q>  kept  </q></doc>";
// A later sibling of an ancestor: steps from a chain of ancestors must sort.
constexpr char kChain[] = "<r><a/><d><e><g/></e></d><z/></r>";
// The x turns into NaN as a number, so sum(//v) is NaN while count(//v) is still 4, and it makes
// no ordering comparison true. The value 2 stands under both v and w, which is what makes //v =
// //w true. The smallest v is 1 and the smallest w is 2, so //v < 1 and 1 >= //w are both false.
// Changing a value here moves several rows at once.
constexpr char kNumbers[] = "<n><v>1</v><v>2</v><v>3.5</v><v>x</v><w>2</w><w>10</w></n>";
// UTF-8 spelled in hex escapes, so that bytes and characters differ: s has 10 characters in 12
// bytes, j has 7 in 21, e has 3 in 9. A hex escape in C++ swallows every hex digit after it, so
// the character that follows one must not be 0-9 or a-f; here it is a blank, an m, an x, a '<' or
// a backslash. The language is set on l and inherited by m, which gives the count of 2 for
// lang('en'), while the document node has none.
constexpr char kText[] =
    "<t><s>Caf\xC3\xA9 cr\xC3\xA8me</s><j>\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\x86\xE3\x82\xAD"
    "\xE3\x82\xB9\xE3\x83\x88</j><e>\xF0\x9F\x98\x80x\xF0\x9F\x98\x80</e>"
    "<l xml:lang='en-GB'><m/></l></t>";
// A default namespace, a prefix, an undeclared default below, and attributes.
constexpr char kNs[] = "<root xmlns='urn:d' xmlns:p='urn:p'><p:a p:att='1' att='2'><b/></p:a>"
                       "<c xmlns=''><e/></c><q:z xmlns:q='urn:p'/></root>";

// The expected text carries no type: the number 2 and the string 2 are both written 2. A node-set
// stands in braces in document order, with {} for the empty set and {/} for the document node.
// Each element or text step has its position among siblings of the same name or kind, counted from
// 1, so /r[1]/a[1]/b[2] is the second b although it is the third child of a. Attributes and
// namespace nodes have no position.
struct Row {
    const char* doc;
    // Characters beyond ASCII are UTF-8 bytes here, as in the documents, so both sides of a string
    // function see the same encoding.
    const char* expr;
    // Compared as a whole, so the blanks, the ", " between nodes and their order all count.
    const char* expected;
};

const Row kRows[] = {
    // Axes.
    {kTree, "/r/a/*", "{/r[1]/a[1]/b[1], /r[1]/a[1]/c[1], /r[1]/a[1]/b[2]}"},
    {kTree, "count(/r/descendant::*)", "7"},
    {kTree, "/r/a/descendant-or-self::*", "{/r[1]/a[1], /r[1]/a[1]/b[1], /r[1]/a[1]/c[1], /r[1]/a[1]/b[2]}"},
    {kTree, "//c/parent::*", "{/r[1]/a[1]}"},
    {kTree, "//e/ancestor::*", "{/r[1], /r[1]/d[1]}"},
    {kTree, "//e/ancestor::*[1]", "{/r[1]/d[1]}"},
    {kTree, "//e/ancestor-or-self::*[2]", "{/r[1]/d[1]}"},
    {kTree, "//c/following-sibling::*", "{/r[1]/a[1]/b[2]}"},
    {kTree, "//c/preceding-sibling::*", "{/r[1]/a[1]/b[1]}"},
    {kTree, "//b[2]/preceding-sibling::*[1]", "{/r[1]/a[1]/c[1]}"},
    {kTree, "//c/following::*", "{/r[1]/a[1]/b[2], /r[1]/d[1], /r[1]/d[1]/e[1], /r[1]/d[1]/f[1]}"},
    {kTree, "//f/preceding::*", "{/r[1]/a[1], /r[1]/a[1]/b[1], /r[1]/a[1]/c[1], /r[1]/a[1]/b[2], /r[1]/d[1]/e[1]}"},
    {kTree, "//f/preceding::*[2]", "{/r[1]/a[1]/b[2]}"},
    {kTree, "//a/@id/following::*[1]", "{/r[1]/a[1]/b[1]}"},
    {kTree, "//a/attribute::*", "{/r[1]/a[1]/@id, /r[1]/a[1]/@k}"},
    {kTree, "//@*", "{/r[1]/a[1]/@id, /r[1]/a[1]/@k, /r[1]/d[1]/f[1]/@n}"},
    {kTree, "//a/self::a", "{/r[1]/a[1]}"},
    {kTree, "//a/self::b", "{}"},
    {kTree, "//@id/parent::a", "{/r[1]/a[1]}"},
    {kTree, "//@id/self::node()", "{/r[1]/a[1]/@id}"},
    {kTree, "count(//@id/self::*)", "0"},
    {kTree, "//a/namespace::*", "{/r[1]/a[1]/namespace::xml}"},
    {kTree, "/", "{/}"},
    {kTree, "/..", "{}"},
    {kTree, "count(//*/..)", "4"},
    {kChain, "//e/ancestor::*/*", "{/r[1]/a[1], /r[1]/d[1], /r[1]/d[1]/e[1], /r[1]/z[1]}"},
    {kChain, "//g/ancestor-or-self::*/following-sibling::*", "{/r[1]/z[1]}"},
    {kChain, "//a/following::*/*", "{/r[1]/d[1]/e[1], /r[1]/d[1]/e[1]/g[1]}"},
    {kChain, "//g/preceding::*/..", "{/r[1]}"},
    // Node tests.
    {kTree, "//b/text()", "{/r[1]/a[1]/b[1]/text()[1], /r[1]/a[1]/b[2]/text()[1]}"},
    {kTree, "count(//node())", "11"},
    {kTree, "count(/r/a/node())", "3"},
    {kTree, "count(//comment() | //processing-instruction())", "0"},
    {kMixed, "/doc/p/text()", "{/doc[1]/p[1]/text()[1], /doc[1]/p[1]/text()[2], /doc[1]/p[1]/text()[3]}"},
    {kMixed, "/doc/p/text()[2]", "{/doc[1]/p[1]/text()[2]}"},
    {kMixed, "string(/doc/p)", "onetwothreefourfive"},
    {kMixed, "string(/doc/q)", "  kept  "},
    // Predicates, positions, unions.
    {kTree, "//b[1]", "{/r[1]/a[1]/b[1]}"},
    {kTree, "(//b)[last()]", "{/r[1]/a[1]/b[2]}"},
    {kTree, "//*[last()]", "{/r[1], /r[1]/a[1]/b[2], /r[1]/d[1], /r[1]/d[1]/f[1]}"},
    {kTree, "//*[position() = 2]", "{/r[1]/a[1]/c[1], /r[1]/d[1], /r[1]/d[1]/f[1]}"},
    {kTree, "//a/*[@id or self::c]", "{/r[1]/a[1]/c[1]}"},
    {kTree, "//*[@id][1]", "{/r[1]/a[1]}"},
    {kTree, "//b[.='y']", "{/r[1]/a[1]/b[2]}"},
    {kTree, "//f | //c | //f", "{/r[1]/a[1]/c[1], /r[1]/d[1]/f[1]}"},
    {kTree, "(//f | //c)[1]", "{/r[1]/a[1]/c[1]}"},
    {kTree, "//a/b[2][.='y']", "{/r[1]/a[1]/b[2]}"},
    {kTree, "//a/b[.='y'][1]", "{/r[1]/a[1]/b[2]}"},
    {kTree, "//b[1.5]", "{}"},
    {kTree, "/r/*/*[last() - 1]", "{/r[1]/a[1]/c[1], /r[1]/d[1]/e[1]}"},
    // Operators and comparisons.
    {kNumbers, "1 + 2 * 3 - 4 div 8", "6.5"},
    {kNumbers, "7 mod 3", "1"},
    {kNumbers, "-7 mod 3", "-1"},
    {kNumbers, "7 mod -3", "1"},
    {kNumbers, "5.5 mod 2", "1.5"},
    {kNumbers, "- - 2", "2"},
    {kNumbers, "1 div 0", "Infinity"},
    {kNumbers, "-1 div 0", "-Infinity"},
    {kNumbers, "0 div 0", "NaN"},
    {kNumbers, "0 div 0 = 0 div 0", "false"},
    {kNumbers, "0 div 0 != 0 div 0", "true"},
    {kNumbers, "true() and false() or true()", "true"},
    {kNumbers, "1 < 2 and 2 <= 2 and 3 > 2 and 3 >= 3", "true"},
    {kNumbers, "'10' < '9'", "false"},
    {kNumbers, "'abc' = 'abc'", "true"},
    {kNumbers, "1 = '1.0'", "true"},
    {kNumbers, "true() = 'false'", "true"},
    {kNumbers, "//v = 2", "true"},
    {kNumbers, "//v = 4", "false"},
    {kNumbers, "//v != 1", "true"},
    {kNumbers, "//v > 3", "true"},
    {kNumbers, "//v < 1", "false"},
    {kNumbers, "//v = 'x'", "true"},
    {kNumbers, "//v = //w", "true"},
    {kNumbers, "//v != //v", "true"},
    {kNumbers, "//w > //v", "true"},
    {kNumbers, "//w < //v", "true"},
    {kNumbers, "//nothing = //nothing", "false"},
    {kNumbers, "//nothing != 'a'", "false"},
    {kNumbers, "//v = true()", "true"},
    {kNumbers, "//nothing = false()", "true"},
    {kNumbers, "2 > //v", "true"},
    {kNumbers, "1 >= //w", "false"},
    // Functions.
    {kNumbers, "count(//v)", "4"},
    {kNumbers, "sum(//w)", "12"},
    {kNumbers, "sum(//v)", "NaN"},
    {kNumbers, "number(//v[3])", "3.5"},
    {kNumbers, "number('  -12.5  ')", "-12.5"},
    {kNumbers, "number('1e3')", "NaN"},
    {kNumbers, "number('+1')", "NaN"},
    {kNumbers, "number('.5')", "0.5"},
    {kNumbers, "number('5.')", "5"},
    {kNumbers, "number(true())", "1"},
    {kNumbers, "boolean(//v)", "true"},
    {kNumbers, "boolean('')", "false"},
    {kNumbers, "boolean(0 div 0)", "false"},
    {kNumbers, "not(0)", "true"},
    {kNumbers, "string(//w)", "2"},
    {kNumbers, "string(true())", "true"},
    {kNumbers, "concat('a', 1, true())", "a1true"},
    {kNumbers, "starts-with('abc', 'ab')", "true"},
    {kNumbers, "contains('abc', 'bc')", "true"},
    {kNumbers, "contains('abc', '')", "true"},
    {kNumbers, "substring-before('1999/04/01', '/')", "1999"},
    {kNumbers, "substring-after('1999/04/01', '/')", "04/01"},
    {kNumbers, "substring-after('abc', 'x')", ""},
    {kNumbers, "substring('12345', 2, 3)", "234"},
    {kNumbers, "substring('12345', 2)", "2345"},
    {kNumbers, "substring('12345', 1.5, 2.6)", "234"},
    {kNumbers, "substring('12345', 0, 3)", "12"},
    {kNumbers, "substring('12345', 0 div 0, 3)", ""},
    {kNumbers, "substring('12345', 1, 0 div 0)", ""},
    {kNumbers, "substring('12345', -42, 1 div 0)", "12345"},
    {kNumbers, "substring('12345', -1 div 0, 1 div 0)", ""},
    {kNumbers, "string-length('abc')", "3"},
    {kNumbers, "normalize-space('  a \t\n b  ')", "a b"},
    {kNumbers, "translate('bar', 'abc', 'ABC')", "BAr"},
    {kNumbers, "translate('--aaa--', 'abc-', 'ABC')", "AAA"},
    {kNumbers, "translate('aba', 'aa', 'xy')", "xbx"},
    {kNumbers, "floor(-1.5)", "-2"},
    {kNumbers, "ceiling(-1.5)", "-1"},
    {kNumbers, "ceiling(1.2)", "2"},
    {kNumbers, "/n/v[position() = last()]", "{/n[1]/v[4]}"},
    {kNumbers, "name(/*)", "n"},
    {kNumbers, "local-name(//nothing)", ""},
    {kNumbers, "count(id('a b'))", "0"},
    {kText, "lang('en')", "false"},
    {kText, "count(//*[lang('en')])", "2"},
    {kText, "boolean(//m[lang('EN-gb')])", "true"},
    {kText, "boolean(//m[lang('en-US')])", "false"},
    // Numbers as text, and rounding.
    {kNumbers, "3.0", "3"},
    {kNumbers, "-0.25", "-0.25"},
    {kNumbers, "0.000001", "0.000001"},
    {kNumbers, "1000000 * 1000000 * 1000000 * 1000", "1000000000000000000000"},
    {kNumbers, "0.1 + 0.2", "0.30000000000000004"},
    {kNumbers, "-0", "0"},
    {kNumbers, "1 div -0", "-Infinity"},
    {kNumbers, "round(2.5)", "3"},
    {kNumbers, "round(-2.5)", "-2"},
    {kNumbers, "round(1.4999999999999998)", "1"},
    {kNumbers, "round(0.49999999999999994)", "0"},
    {kNumbers, "1 div round(-0.4)", "-Infinity"},
    {kNumbers, "round(0 div 0)", "NaN"},
    {kNumbers, "round(1 div 0)", "Infinity"},
    // Strings beyond ASCII count characters.
    {kText, "string-length(//s)", "10"},
    {kText, "substring(//j, 2, 3)", "\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\x86"},
    {kText, "string-length(//e)", "3"},
    {kText, "substring(//e, 2, 1)", "x"},
    {kText, "substring-before(//s, '\xC3\xA8')", "Caf\xC3\xA9 cr"},
    {kText, "translate(//s, '\xC3\xA9\xC3\xA8', 'eE')", "Cafe crEme"},
    {kText, "translate(//e, '\xF0\x9F\x98\x80', '-')", "-x-"},
    {kText, "//s[contains(., 'f\xC3\xA9 c')]", "{/t[1]/s[1]}"},
    {kText, "//*[string-length() = 7]", "{/t[1]/j[1]}"},
    // Namespaces: a prefix, the default namespace under a prefix of its own (d).
    {kNs, "/d:root/p:a", "{/d:root[1]/p:a[1]}"},
    {kNs, "/root", "{}"},
    {kNs, "count(//d:*)", "2"},
    {kNs, "//p:*", "{/d:root[1]/p:a[1], /d:root[1]/p:z[1]}"},
    {kNs, "//c/e", "{/d:root[1]/c[1]/e[1]}"},
    {kNs, "count(//d:c)", "0"},
    {kNs, "//p:a/@p:att", "{/d:root[1]/p:a[1]/@p:att}"},
    {kNs, "string(//p:a/@att)", "2"},
    {kNs, "count(//p:a/@*)", "2"},
    {kNs, "namespace-uri(//p:a/@p:att)", "urn:p"},
    {kNs, "namespace-uri(//p:a/@att)", ""},
    {kNs, "namespace-uri(/*)", "urn:d"},
    {kNs, "namespace-uri(//e)", ""},
    {kNs, "local-name(//p:z)", "z"},
    {kNs, "name(//p:z)", "q:z"},
    {kNs, "count(/d:root/namespace::*)", "3"},
    {kNs, "/d:root/namespace::p", "{/d:root[1]/namespace::p}"},
    {kNs, "count(//c/namespace::*)", "2"},
    {kNs, "count(//@*)", "2"},
};

// The checks are EXPECT, not ASSERT, so one wrong row does not hide those after it, and each
// failure prints its expression because the row number is not shown.
TEST(XPathConformance, Table)
{
    for (const Row& row : kRows) {
        // The fixture is only borrowed through the reference; the test neither copies nor frees
        // it.
        CXPathFixture& f = CXPathFixture::Of(row.doc);
        // Run also reports failures as text that begins with "error: ", so an expression that does
        // not compile shows its message here as a mismatch instead of stopping the loop. One side
        // is a string object, so the characters are compared and not the pointers.
        EXPECT_EQ(f.Run(row.expr), row.expected) << row.expr;
    }
}

// Errors are found before anything runs, and name the position in characters.
TEST(XPathConformance, Errors)
{
    // Positions start at 1, and the end of the expression is one past its last character: "//"
    // fails at 3. They count characters, not bytes: in the row with the accented letter the
    // bracket is character 7 but byte 8, since that letter takes two bytes. A wrong number of
    // arguments is reported at the function's name (1 for concat), an argument of the wrong type
    // at the argument itself (7 in count(1)), and a filter on a value at the value inside the
    // parentheses (2 in (1)[1]).
    const struct {
        const char* expr;
        // Written without the "error: " that Run puts in front; the loop below adds it.
        const char* message;
    } rows[] = {
        {"//", "XPath error at position 3: found the end of the expression while expecting a location step."},
        {"/a[", "XPath error at position 4: found the end of the expression while expecting an expression."},
        {"a b", "XPath error at position 3: found \"b\" while expecting an operator or the end of the expression."},
        {"a/ /b", "XPath error at position 4: found \"/\" while expecting a location step."},
        {"child::a[1", "XPath error at position 11: found the end of the expression while expecting \"]\"."},
        {"(1", "XPath error at position 3: found the end of the expression while expecting \")\"."},
        {"concat('a' 'b')", "XPath error at position 12: found \"'b'\" while expecting \",\" or \")\"."},
        {"1 +", "XPath error at position 4: found the end of the expression while expecting an expression."},
        {"child::",
         "XPath error at position 8: found the end of the expression while expecting a name or a node test."},
        {"processing-instruction(1)",
         "XPath error at position 24: found \"1\" while expecting a quoted target or \")\"."},
        {"'\xC3\xA9' + ]", "XPath error at position 7: found \"]\" while expecting an expression."},
        {"#", "XPath error at position 1: found \"#\" while expecting an expression."},
        {"'abc", "XPath error at position 1: the quoted text is not closed."},
        {"bogus::a", "XPath error at position 1: there is no axis \"bogus\"."},
        {"foo(1)", "XPath error at position 1: there is no function \"foo\"."},
        {"1 + p:f()", "XPath error at position 5: there is no function \"p:f\"."},
        {"concat('a')", "XPath error at position 1: concat() takes at least 2 arguments."},
        {"true(1)", "XPath error at position 1: true() takes no arguments."},
        {"not()", "XPath error at position 1: not() takes 1 argument."},
        {"substring('a')", "XPath error at position 1: substring() takes 2 or 3 arguments."},
        {"translate('a', 'b')", "XPath error at position 1: translate() takes 3 arguments."},
        {"count(1)", "XPath error at position 7: a node-set is needed here."},
        {"'a' | //b", "XPath error at position 1: a node-set is needed here."},
        {"(1)[1]", "XPath error at position 2: a node-set is needed here."},
        {"q:a", "XPath error at position 1: the prefix \"q\" is not bound to a namespace URI."},
        {"//q:*", "XPath error at position 3: the prefix \"q\" is not bound to a namespace URI."},
        {"$x", "XPath error at position 1: there are no variables ($x)."},
    };
    // One document serves all the rows, since none of them gets as far as reading it. The rows
    // with q rely on this fixture binding no such prefix; with q bound they would compile.
    CXPathFixture& f = CXPathFixture::Of(kTree);
    // The message is compared in full, so a change of wording in the parser has to be made here as
    // well.
    for (const auto& row : rows)
        EXPECT_EQ(f.Run(row.expr), std::string("error: ") + row.message) << row.expr;
}

// Nesting past the limit is an error, never a deep recursion; long flat runs are fine.
TEST(XPathConformance, Nesting)
{
    CXPathFixture& f = CXPathFixture::Of(kTree);
    // The parentheses balance, so the depth is the only thing wrong with this expression.
    const std::string deep = std::string(500, '(') + "1" + std::string(500, ')');
    // Each parenthesis is one character and one level: the first 200 are accepted, and the next
    // one, at character 201, is refused.
    EXPECT_EQ(f.Run(deep), "error: XPath error at position 201: the expression is nested more than 200 levels deep.");
    // Signs in front of a value count as levels too, although nothing encloses anything: of the
    // 300, the one at character 201 is refused.
    EXPECT_EQ(f.Run(std::string(300, '-') + "1"),
              "error: XPath error at position 201: the expression is nested more than 200 levels deep.");
    // Predicates inside predicates, /r[a[a[a and so on, none of them closed. The parser has to
    // give up on the way in: if it reached the end of the text, the message would ask for a "]"
    // instead of naming the limit.
    std::string preds = "/r";
    for (int i = 0; i < 300; ++i)
        preds += "[a";
    // Only part of the message is checked, because the position depends on how many levels one
    // predicate takes.
    EXPECT_NE(f.Run(preds).find("nested more than 200 levels"), std::string::npos);
    // The other side of the limit: 150 levels must still compile and give the value inside, so a
    // limit set far too low fails here.
    const std::string ok = std::string(150, '(') + "1" + std::string(150, ')');
    EXPECT_EQ(f.Run(ok), "1");
    // Three long expressions without nesting. Each has 5000 operators or steps, far more than the
    // 200 levels allowed, so the parser must not count a level for each one, and evaluating them
    // must not exhaust the stack.
    std::string sum = "0";
    std::string path = "/r";
    // Every operand names the same single node, so the result also shows that the union drops
    // duplicates: 5001 operands give one node.
    std::string unions = "//a";
    for (int i = 0; i < 5000; ++i) {
        sum += " + 1";
        path += "/self::r";
        unions += " | //a";
    }
    EXPECT_EQ(f.Run(sum), "5000");
    // Each self::r step keeps the one node it starts from, so the result stays the same however
    // long the path is.
    EXPECT_EQ(f.Run(path), "{/r[1]}");
    EXPECT_EQ(f.Run(unions), "{/r[1]/a[1]}");
}

} // namespace
