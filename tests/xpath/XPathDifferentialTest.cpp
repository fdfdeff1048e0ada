// The engine against pugixml's XPath on generated documents and generated
// expressions, seeded, so that every run asks the same questions. Left out, as
// pugixml documents them: namespace nodes and the namespace axis, names with
// prefixes (pugixml matches names as written), and texts that pugixml would keep in
// pieces (CDATA next to text), and characters beyond ASCII (pugixml's string
// functions count UTF-8 bytes); attributes are written in name order, which is the
// order the records keep.

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "xpath/XPathFixture.h"
#include "xpath/XPathNumber.h"

namespace {

// The steps are those of SplitMix64. The generator is written out because the standard library's
// distributions may give different numbers on different implementations, while this gives the same
// sequence everywhere. Every draw moves the shared state on, so one draw added, removed or
// reordered changes all documents and expressions after it.
class CRandom {
public:
    explicit CRandom(uint64_t seed) : m_state(seed) {}
    uint64_t Next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // n must not be 0. The result is 0 to n - 1.
    size_t Below(size_t n) { return static_cast<size_t>(Next() % n); }
    // Below(100) gives 0 to 99, so Chance(35) holds for 35 of the 100 values.
    bool Chance(unsigned percent) { return Below(100) < percent; }
    // The pool is taken as an array by reference so that its size is deduced; a plain pointer
    // would not compile.
    template <size_t N> const char* Pick(const char* const (&pool)[N]) { return pool[Below(N)]; }

private:
    uint64_t m_state;
};

const char* const kNames[] = {"a", "b", "c", "d"};
const char* const kAttrs[] = {"id", "x", "y"}; // in name order
const char* const kValues[] = {"1", "2", "3", "a", "b", "10"};
// ASCII only: pugixml's string functions count UTF-8 bytes, ours characters (the
// conformance table covers those).
const char* const kTexts[] = {"w", "1", "2", "v w", "3.5", "x", "-4", "a &amp; b"};

// Writes one element and, by recursion, its content. Document starts it at depth 1, and an element
// at depth 5 gets no children, which ends the recursion.
void Element(CRandom& r, std::string& out, int depth)
{
    const char* name = r.Pick(kNames);
    out += '<';
    out += name;
    for (const char* a : kAttrs) {
        if (r.Chance(35)) {
            out += ' ';
            out += a;
            out += "='";
            out += r.Pick(kValues);
            out += '\'';
        }
    }
    // At most 4 children. At the depth limit no number is drawn.
    const size_t children = depth < 5 ? r.Below(5) : 0;
    // An element without children is written as <a/> or <a></a>, about half of the time each.
    if (children == 0 && r.Chance(50)) {
        out += "/>";
        return;
    }
    out += '>';
    // Two texts in a row would be read as a single text node, "w" and "1" as "w1", so a text is
    // always followed by an element or the end tag.
    bool lastText = false;
    for (size_t i = 0; i < children; ++i) {
        if (!lastText && r.Chance(30)) {
            out += r.Pick(kTexts);
            lastText = true;
        } else {
            Element(r, out, depth + 1);
            lastText = false;
        }
    }
    out += "</";
    out += name;
    out += '>';
}

// The root's name is not in kNames, so /r/ in a path can only mean the document element, which has
// 1 to 6 child elements.
std::string Document(CRandom& r)
{
    std::string out = "<r>";
    const size_t n = 1 + r.Below(6);
    for (size_t i = 0; i < n; ++i)
        Element(r, out, 1);
    return out + "</r>";
}

// The empty entries stand for the short form of child::, so 4 of the 14 choices are the child
// axis.
const char* const kAxes[] = {"child::",
                             "descendant::",
                             "descendant-or-self::",
                             "parent::",
                             "ancestor::",
                             "ancestor-or-self::",
                             "following-sibling::",
                             "preceding-sibling::",
                             "following::",
                             "preceding::",
                             "self::",
                             "",
                             "",
                             ""};
const char* const kTests[] = {"a", "b", "c", "d", "*", "node()", "text()", "a", "b"};
// Mixes positions, which depend on the axis direction, with tests of values and of other nodes.
const char* const kPredicates[] = {
    "[1]",
    "[2]",
    "[last()]",
    "[position() < 3]",
    "[@x]",
    "[@x = '1']",
    "[not(@y)]",
    "[name() = 'b']",
    "[count(*) > 1]",
    "[. = 'w']",
    "[a]",
    "[text()]",
    "[@id > 1]",
    "[last() - 1]",
    "[position() mod 2 = 0]",
    "[@*]",
    "[starts-with(., 'v')]",
    "[b or c]",
    "[count(preceding-sibling::*) = 1]",
    "[@x = ../@x]",
    "[. = following::*]",
    "[ancestor::d]",
    "[position() = 1 + 1]",
    "[not(position() = last())]",
    "[descendant::text() = 'w']",
    "[@id = //@x]",
    "[-@x < -1]",
    "[@x * 2 = 4]",
    "[sum(*/@id) > 2]",
    "[normalize-space(.) != .]",
};

// The short steps . and .. return early because XPath 1.0 allows no predicate after them. Other
// steps may get two predicates, where the second counts positions in what the first left.
std::string Step(CRandom& r)
{
    if (r.Chance(10))
        return r.Chance(50) ? ".." : ".";
    std::string s;
    if (r.Chance(12)) {
        s = r.Chance(50) ? "@*" : std::string("@") + r.Pick(kAttrs);
    } else {
        s = r.Pick(kAxes);
        s += r.Pick(kTests);
    }
    if (r.Chance(35))
        s += r.Pick(kPredicates);
    if (r.Chance(10))
        s += r.Pick(kPredicates);
    return s;
}

std::string Path(CRandom& r)
{
    std::string p = r.Chance(50) ? "//" : "/r/";
    if (r.Chance(15)) // one node to start from
        p = std::string("(//") + r.Pick(kNames) + ")[" + std::to_string(1 + r.Below(3)) + "]/";
    const size_t steps = 1 + r.Below(3);
    for (size_t i = 0; i < steps; ++i) {
        if (i)
            p += r.Chance(20) ? "//" : "/";
        p += Step(r);
    }
    // The parentheses make the number count over the whole result: (//b)[1] is one node, //b[1]
    // one for each parent.
    if (r.Chance(10))
        p = "(" + p + ")[" + std::to_string(1 + r.Below(3)) + "]";
    // The recursion happens in one path out of ten, so it ends quickly.
    if (r.Chance(10))
        p += " | " + Path(r);
    return p;
}

// Operators such as = and < bind more loosely than |, so p needs no parentheses before them. In
// the sum, /@x applies only to the last operand when p is a union.
std::string Expression(CRandom& r)
{
    const std::string p = Path(r);
    switch (r.Below(16)) {
    case 0:
        return "count(" + p + ")";
    case 1:
        return "string(" + p + ")";
    case 2:
        return "sum(" + p + "/@x)";
    case 3:
        return "boolean(" + p + ")";
    case 4:
        return "name(" + p + ")";
    case 5:
        return "string-length(" + p + ")";
    case 6:
        return "normalize-space(" + p + ")";
    case 7:
        return p + " = 'w'";
    case 8:
        return p + " = 1";
    case 9:
        return p + " < 2";
    case 10:
        return p + " != " + Path(r);
    case 11:
        return "number(" + p + ") + 1";
    case 12:
        return "concat(local-name(" + p + "), '-', count(" + p + "))";
    case 13:
        return "substring(string(" + p + "), 2, 3)";
    case 14:
        return "translate(string(" + p + "), 'wv', 'WV')";
    default:
        return p;
    }
}

// pugixml's node as a canonical path, as ours writes it.
std::string PugiPath(const pugi::xpath_node& n)
{
    std::string tail;
    pugi::xml_node node = n.node();
    // For an attribute, node() is empty and parent() is the element that owns it.
    if (n.attribute()) {
        tail = std::string("/@") + n.attribute().name();
        node = n.parent();
    }
    std::vector<std::string> steps;
    for (; node && node.type() != pugi::node_document; node = node.parent()) {
        const bool text = node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
        size_t position = 1;
        // In <r><a/>w<a/></r> the second a has one earlier a and becomes a[2], while the text
        // becomes text()[1].
        for (pugi::xml_node s = node.previous_sibling(); s; s = s.previous_sibling()) {
            const bool sText = s.type() == pugi::node_pcdata || s.type() == pugi::node_cdata;
            if (text ? sText : (s.type() == pugi::node_element && std::string(s.name()) == node.name()))
                ++position;
        }
        steps.push_back(std::string(text ? "text()" : node.name()) + "[" + std::to_string(position) + "]");
    }
    std::string s;
    // The steps were collected from the node upwards, so they are joined in reverse.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        s += "/" + *it;
    if (s.empty() && tail.empty())
        s = "/";
    return s + tail;
}

// pugixml's result in the fixture's form; numbers as ours print them.
std::string PugiRun(const pugi::xml_document& doc, const std::string& expr, XPathType type)
{
    const pugi::xpath_query q(expr.c_str());
    switch (type) {
    case XPathType::Number:
        // Printing both numbers with the same function leaves only their values to differ.
        return xpath::NumberText(q.evaluate_number(doc));
    case XPathType::Boolean:
        return q.evaluate_boolean(doc) ? "true" : "false";
    case XPathType::String:
        return q.evaluate_string(doc);
    case XPathType::NodeSet:
        break;
    }
    pugi::xpath_node_set set = q.evaluate_node_set(doc);
    // pugixml may return a set unsorted; ours is listed in document order.
    set.sort();
    std::string s = "{";
    for (const pugi::xpath_node& n : set) {
        if (s.size() > 1)
            s += ", ";
        s += PugiPath(n);
    }
    return s + "}";
}

TEST(XPathDifferential, AgreesWithPugixml)
{
    CRandom r(20);
    int compared = 0;
    for (int d = 0; d < 100; ++d) {
        const std::string xml = Document(r);
        CXPathFixture& ours = CXPathFixture::Of(xml);
        pugi::xml_document pugi;
        ASSERT_TRUE(pugi.load_string(xml.c_str())) << xml;
        for (int i = 0; i < 50; ++i) {
            const std::string expr = Expression(r);
            XPathError error;
            const CXPathExpression compiled = CXPathExpression::Compile(expr, ours.prefixes, error);
            // A failure to compile ends the test, because the result type needed below would mean
            // nothing.
            ASSERT_FALSE(error) << expr;
            EXPECT_EQ(ours.Run(expr), PugiRun(pugi, expr, compiled.Type())) << expr << "\non " << xml;
            ++compared;
        }
    }
    // 100 documents with 50 expressions each; mismatches above do not lower the count.
    EXPECT_EQ(compared, 5000);
}

} // namespace
