// Loading and saving together: load -> save -> load gives the same tree, and
// save -> load -> save the same bytes; comments, processing instructions, CDATA
// sections, the document type declaration and xml:space="preserve" included.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/FileSink.h"
#include "model/XMLEditorDoc.h"
#include "services/Prompt.h"
#include "store/TreeStore.h"
#include "support/TestSupport.h"
#include "support/TreeDump.h"

namespace {

// Holds what one load and one save leave behind, as plain copies, so two rounds can be compared
// after their tree and document are gone. LoadAndSave fills it and the Table test reads it: a
// first round starts from a case's XML, a second from the first round's saved bytes, and both must
// agree in dump and saved, with messages empty in each.
struct Loaded {
    std::string dump;  // the tree
    std::string saved; // the tree in the save format
    // Texts the prompt was given up to the end of the load. An empty list is how the test tells
    // that a load went through without complaint.
    std::vector<std::string> messages;
};

// Runs one round: the XML goes through a real file, because LoadXMLFile takes a path, while the
// save goes to memory. No load or save result is handed back, so a caller has to check messages
// and saved before it relies on dump.
Loaded LoadAndSave(const std::string& xml)
{
    CTempDir dir;
    const std::string path = dir.File("doc.xml");
    WriteFile(path, xml);
    CScriptedPrompt prompt;
    // Must be in place before the load, so that a message lands in the scripted prompt and can be
    // read back. Being declared after the prompt, the scope ends before the prompt it refers to is
    // destroyed.
    CPromptScope scope(prompt);
    CTreeStore tree;
    // Declared after the tree because the document works on that tree and frees the records its
    // items point to. Locals are destroyed in reverse order, so the tree is still there when the
    // document goes.
    CXMLEditorDoc doc(tree);
    Loaded result;
    doc.LoadXMLFile(path);
    // Taken between load and save, so the list covers the load alone; a text shown during SaveTree
    // would not be in it.
    result.messages = prompt.Texts();
    // Dumped before the save, so it shows the tree just as the loader built it.
    result.dump = DumpTree(tree);
    CStringSink sink;
    // SaveTree writes the tree directly, without the step in which Serialize first stores a
    // selected item's rows. Nothing is selected and no panes are set here, so the records go out
    // as loaded.
    doc.SaveTree(sink);
    result.saved = sink.m_bytes;
    return result;
}

// One row of the table. The second round runs for a row even when both expected strings are empty,
// so such a row still tests that the saved form is stable. As empty means unchecked, a row cannot
// demand an empty dump or empty output.
struct Case {
    const char* name;
    std::string xml;
    std::string dump;  // the tree loaded from xml; empty: not checked
    std::string saved; // its save format; empty: not checked
};

// Builds depth nested elements around one text: Deep(2) gives "<d><d>x</d></d>". Each level costs
// 3 + 4 bytes, so Deep(1000) is 7,001 bytes long. The depth must be at least 1, since Deep(0) is a
// bare "x" with no root element.
std::string Deep(int depth)
{
    std::string xml;
    for (int i = 0; i < depth; ++i)
        xml += "<d>";
    xml += "x";
    for (int i = 0; i < depth; ++i)
        xml += "</d>";
    return xml;
}

// Built on the first call and kept until the program ends, so the returned reference and the name
// pointers used in the trace stay valid.
const std::vector<Case>& Cases()
{
    // Dumps indent by two blanks per level, saves by four. Both list properties in name order, so
    // lang, id comes out as id, lang. The writer ends its own lines with CR LF, while a line break
    // inside a text, comment or CDATA section stays LF. An element without children is followed by
    // an empty line. Under xml:space="preserve" no layout is added. Output is UTF-8: the Shift_JIS
    // bytes 87 40 are saved as E2 91 A0.
    static const std::vector<Case> cases = {
        {"catalogue",
         "<?xml version=\"1.0\"?>\n<catalog version=\"1\">\n  <book lang=\"en\" id=\"b1\">XML &amp; You</book>\n"
         "  <empty flag=\"on\"/>\n  <note>Hello<br/>World</note>\n</catalog>\n",
         "catalog [version=1]\n  book [id=b1 lang=en]\n    \"XML & You\"\n  empty [flag=on]\n  note\n"
         "    \"Hello\"\n    br\n    \"World\"\n",
         "<catalog version=\"1\">\r\n    <book id=\"b1\" lang=\"en\">XML &amp; You</book>\r\n"
         "    <empty flag=\"on\"></empty>\r\n\r\n    <note>\r\n        Hello\r\n        <br></br>\r\n\r\n"
         "        World\r\n    </note>\r\n</catalog>\r\n"},
        {"mixed content", "<p>Hello <b>bold</b> and <i>it</i> tail</p>",
         "p\n  \"Hello\"\n  b\n    \"bold\"\n  \"and\"\n  i\n    \"it\"\n  \"tail\"\n", ""},
        {"entities and character references",
         "<a x=\"&amp;&lt;&gt;&quot;&apos;\">&amp; &lt;tag&gt; &#233; &#x4E2D; &#x1F600;</a>",
         "a [x=&<>\"']\n  \"& <tag> \xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80\"\n",
         "<a x=\"&amp;&lt;&gt;&quot;&apos;\">&amp; &lt;tag&gt; \xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80</a>\r\n"},
        {"escaped reference stays text", "<a v=\"&amp;amp;\">&amp;lt;</a>", "a [v=&amp;]\n  \"&lt;\"\n",
         "<a v=\"&amp;amp;\">&amp;lt;</a>\r\n"},
        {"internal entity", "<!DOCTYPE a [<!ENTITY e \"v &amp; w\">]><a t=\"&e;\">&e;</a>",
         "<!DOCTYPE a [<!ENTITY e \"v &amp; w\">]>\na [t=v & w]\n  \"v & w\"\n",
         "<!DOCTYPE a [<!ENTITY e \"v &amp; w\">]>\r\n<a t=\"v &amp; w\">v &amp; w</a>\r\n"},
        {"CDATA", "<c><![CDATA[if (a < b && c > d) ]]></c>", "c\n  <![CDATA[if (a < b && c > d) ]]>\n",
         "<c>\r\n    <![CDATA[if (a < b && c > d) ]]>\r\n</c>\r\n"},
        {"CDATA and text beside a comment", "<c>one <![CDATA[<two>]]><!-- c --><?pi x?> three</c>",
         "c\n  \"one <two>\"\n  <!-- c -->\n  <?pi x?>\n  \"three\"\n", ""},
        {"non-ASCII names and text",
         "<\xC3\xBC\xC3\xA9 \xE6\x97\xA5=\"\xE6\x9C\xAC\">\xF0\x9F\x98\x80 caf\xC3\xA9</\xC3\xBC\xC3\xA9>", "", ""},
        {"attributes with TAB, LF, CR and quotes",
         "<a v=\"a&#9;b&#10;c&#13;d\" q='say \"hi\"' s=\"it's\" raw=\"x\ty\nz\"/>",
         "a [q=say \"hi\" raw=x y z s=it's v=a\tb\nc\rd]\n",
         "<a q=\"say &quot;hi&quot;\" raw=\"x y z\" s=\"it&apos;s\" v=\"a&#9;b&#10;c&#13;d\"></a>\r\n\r\n"},
        {"lone text kept exactly", "<a>  two\n  lines  </a>", "a\n  \"  two\n  lines  \"\n",
         "<a>  two\n  lines  </a>\r\n"},
        {"CR in text", "<a>one&#13;\ntwo</a>", "a\n  \"one\r\ntwo\"\n", "<a>one&#13;\ntwo</a>\r\n"},
        {"whitespace between elements gives no item", "<a>\n  <b/>\n  <c> </c>\n</a>", "a\n  b\n  c\n",
         "<a>\r\n    <b></b>\r\n\r\n    <c></c>\r\n\r\n</a>\r\n"},
        {"texts among elements are trimmed", "<a>\n  one\n  <b/>\n  two  \n</a>", "a\n  \"one\"\n  b\n  \"two\"\n", ""},
        {"empty attribute value", "<a v=\"\"/>", "a [v=]\n", "<a v=\"\"></a>\r\n\r\n"},
        {"deep", Deep(1000), "", ""},
        {"CR LF inside CDATA", "<a><![CDATA[x\r\ny\rz]]></a>", "a\n  <![CDATA[x\ny\nz]]>\n",
         "<a>\r\n    <![CDATA[x\ny\nz]]>\r\n</a>\r\n"},
        {"namespace declarations as written",
         "<a xmlns:p=\"\" xmlns:xml=\"http://www.w3.org/XML/1998/namespace\" xmlns:xmlns=\"u\"\n"
         "   xmlns=\"http://www.w3.org/XML/1998/namespace\"><q:b q:c=\"1\"/></a>",
         "a [xmlns=http://www.w3.org/XML/1998/namespace xmlns:p= xmlns:xml=http://www.w3.org/XML/1998/namespace "
         "xmlns:xmlns=u]\n  q:b [q:c=1]\n",
         ""},
        {"DTD defaults are not properties",
         "<!DOCTYPE e [<!ATTLIST e xmlns CDATA #FIXED \"\" xmlns:z CDATA \"u\" d CDATA \"v\">]><e/>",
         "<!DOCTYPE e [<!ATTLIST e xmlns CDATA #FIXED \"\" xmlns:z CDATA \"u\" d CDATA \"v\">]>\ne\n",
         "<!DOCTYPE e [<!ATTLIST e xmlns CDATA #FIXED \"\" xmlns:z CDATA \"u\" d CDATA \"v\">]>\r\n<e></e>\r\n\r\n"},
        {"Shift_JIS read as Windows-31J",
         "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><p v=\"C:\\x~\">http://h/~u\\\x87\x40</p>",
         "p [v=C:\\x~]\n  \"http://h/~u\\\xE2\x91\xA0\"\n", "<p v=\"C:\\x~\">http://h/~u\\\xE2\x91\xA0</p>\r\n"},

        // Kept markup.
        {"comments and processing instructions before, between, inside and after",
         "<?xml version=\"1.0\"?>\n<!-- licence -->\n<?xml-stylesheet type=\"text/xsl\" href=\"s.xsl\"?>\n<r>\n"
         "  <!-- first -->\n  <a>x</a>\n  <?p d?>\n  <b><!-- inside b --></b>\n</r>\n<!-- after -->\n<?tail?>\n",
         "<!-- licence -->\n<?xml-stylesheet type=\"text/xsl\" href=\"s.xsl\"?>\nr\n  <!-- first -->\n  a\n    \"x\"\n"
         "  <?p d?>\n  b\n    <!-- inside b -->\n<!-- after -->\n<?tail?>\n",
         "<!-- licence -->\r\n<?xml-stylesheet type=\"text/xsl\" href=\"s.xsl\"?>\r\n<r>\r\n    <!-- first -->\r\n"
         "    <a>x</a>\r\n    <?p d?>\r\n    <b>\r\n        <!-- inside b -->\r\n    </b>\r\n</r>\r\n"
         "<!-- after -->\r\n<?tail?>\r\n"},
        {"multi-line comment", "<r><!--\r\n  one\r\n  two\r\n--></r>", "r\n  <!--\n  one\n  two\n-->\n",
         "<r>\r\n    <!--\n  one\n  two\n-->\r\n</r>\r\n"},
        {"comment between texts separates them", "<p>a<!--c-->b</p>", "p\n  \"a\"\n  <!--c-->\n  \"b\"\n",
         "<p>\r\n    a\r\n    <!--c-->\r\n    b\r\n</p>\r\n"},
        {"empty comment", "<r><!----></r>", "r\n  <!---->\n", "<r>\r\n    <!---->\r\n</r>\r\n"},
        {"processing instructions with and without data", "<?a?><r><?b  two  words ?><?c?></r>",
         "<?a?>\nr\n  <?b two  words ?>\n  <?c?>\n", "<?a?>\r\n<r>\r\n    <?b two  words ?>\r\n    <?c?>\r\n</r>\r\n"},
        {"DOCTYPE with an internal subset",
         "<!DOCTYPE r [\r\n  <!ENTITY e \"<b>&#38;amp;</b>\">\r\n  <!-- in the subset ]> -->\r\n"
         "  <!ATTLIST r id ID #IMPLIED>\r\n]>\r\n<r id=' i '>&e;</r>",
         "<!DOCTYPE r [\n  <!ENTITY e \"<b>&#38;amp;</b>\">\n  <!-- in the subset ]> -->\n  <!ATTLIST r id ID "
         "#IMPLIED>\n]>\nr [id=i]\n  b\n    \"&\"\n",
         "<!DOCTYPE r [\n  <!ENTITY e \"<b>&#38;amp;</b>\">\n  <!-- in the subset ]> -->\n  <!ATTLIST r id ID "
         "#IMPLIED>\n]>\r\n<r id=\"i\">\r\n    <b>&amp;</b>\r\n</r>\r\n"},
        {"DOCTYPE with a SYSTEM identifier, never read", "<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r/>",
         "<!DOCTYPE r SYSTEM \"file:///etc/passwd\">\nr\n",
         "<!DOCTYPE r SYSTEM \"file:///etc/passwd\">\r\n<r></r>\r\n\r\n"},
        {"DOCTYPE with PUBLIC identifiers, never read",
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
         "'http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd'><html/>",
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
         "'http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd'>\nhtml\n",
         ""},
        {"CDATA alone with layout around", "<script>\n<![CDATA[\nif (a < b) go();\n]]>\n</script>",
         "script\n  <![CDATA[\nif (a < b) go();\n]]>\n",
         "<script>\r\n    <![CDATA[\nif (a < b) go();\n]]>\r\n</script>\r\n"},
        {"CDATA with ]]> inside", "<a><![CDATA[x]]]]><![CDATA[>y]]></a>", "a\n  <![CDATA[x]]>y]]>\n",
         "<a>\r\n    <![CDATA[x]]]]><![CDATA[>y]]>\r\n</a>\r\n"},
        {"CDATA sections one after another are one", "<a><![CDATA[x]]><![CDATA[y]]> <![CDATA[z]]></a>",
         "a\n  \"xy z\"\n", "<a>xy z</a>\r\n"},
        {"CDATA mixed with text", "<a>x <![CDATA[<y>]]> z</a>", "a\n  \"x <y> z\"\n", "<a>x &lt;y&gt; z</a>\r\n"},
        {"CDATA among elements", "<a><b/><![CDATA[ <c> ]]><d/></a>", "a\n  b\n  <![CDATA[ <c> ]]>\n  d\n",
         "<a>\r\n    <b></b>\r\n\r\n    <![CDATA[ <c> ]]>\r\n    <d></d>\r\n\r\n</a>\r\n"},
        {"xml:space nested and switched back to default",
         "<r>\n  <pre xml:space=\"preserve\">  two  <b> bold </b>\n  <i/> <!-- c --><![CDATA[ x ]]>"
         "<q xml:space=\"default\">\n    <z/>   t  \n  </q>\t</pre>\n  <p> trimmed </p>\n</r>",
         "r\n  pre [xml:space=preserve]\n    \"  two  \"\n    b\n      \" bold \"\n    \"\n  \"\n    i\n    \" \"\n"
         "    <!-- c -->\n    <![CDATA[ x ]]>\n    q [xml:space=default]\n      z\n      \"t\"\n    \"\t\"\n"
         "  p\n    \" trimmed \"\n",
         "<r>\r\n    <pre xml:space=\"preserve\">  two  <b> bold </b>\n  <i></i> <!-- c --><![CDATA[ x ]]>"
         "<q xml:space=\"default\">\r\n            <z></z>\r\n\r\n            t\r\n        </q>\t</pre>\r\n"
         "    <p> trimmed </p>\r\n</r>\r\n"},
        {"xml:space on the root, empty elements and a lone CDATA inside",
         "<r xml:space='preserve'><e/><f><![CDATA[]]]]><![CDATA[>]]></f><g><![CDATA[y]]></g></r>", "",
         "<r xml:space=\"preserve\"><e></e><f><![CDATA[]]]]><![CDATA[>]]></f><g><![CDATA[y]]></g></r>\r\n"},
        {"everything",
         "<?xml version='1.0'?><!DOCTYPE d [<!ENTITY x 'y'>]><!--c--><?p q?><d>&x;<![CDATA[z]]></d><!--e-->", "", ""},
    };
    return cases;
}

} // namespace

// A row's XML need not equal its saved form: "<br/>" becomes "<br></br>" and "&#233;" becomes the
// character itself. The bytes must therefore repeat only from the first save on, which is why the
// second round starts from first.saved and not from the row.
TEST(RoundTrip, Table)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Loaded first = LoadAndSave(c.xml);
        // The streamed front() is evaluated only when the assertion fails, so it is not called on
        // an empty list. A failing ASSERT leaves the whole test, and later rows do not run; a
        // failing EXPECT lets the loop go on.
        ASSERT_TRUE(first.messages.empty()) << first.messages.front();
        if (!c.dump.empty()) {
            EXPECT_EQ(first.dump, c.dump);
        }
        if (!c.saved.empty()) {
            EXPECT_EQ(first.saved, c.saved);
        }
        // An empty tree saves as 0 bytes. Rows that leave both columns empty would not notice that
        // above, and the second round would have no document to load.
        ASSERT_FALSE(first.saved.empty());

        // The saved form loads to the same tree and saves to the same bytes.
        const Loaded second = LoadAndSave(first.saved);
        // A message here means the writer produced something the loader complains about, although
        // the row's own XML loaded quietly.
        ASSERT_TRUE(second.messages.empty()) << second.messages.front();
        // Compared with the first round, not with the row, so rows without an expected dump are
        // covered too. It would show indentation or line ends added by the writer coming back as
        // text, or a TAB in a property value written raw instead of as "&#9;" and read back as a
        // blank.
        EXPECT_EQ(second.dump, first.dump);
        EXPECT_EQ(second.saved, first.saved);
    }
}
