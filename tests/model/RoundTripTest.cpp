// Loading and saving together: load -> save -> load gives the same tree, and
// save -> load -> save the same bytes.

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

struct Loaded {
    std::string dump;  // the tree
    std::string saved; // the tree in the save format
    std::vector<std::string> messages;
};

Loaded LoadAndSave(const std::string& xml)
{
    CTempDir dir;
    const std::string path = dir.File("doc.xml");
    WriteFile(path, xml);
    CScriptedPrompt prompt;
    CPromptScope scope(prompt);
    CTreeStore tree;
    CXMLEditorDoc doc(tree);
    Loaded result;
    doc.LoadXMLFile(path);
    result.messages = prompt.Texts();
    result.dump = DumpTree(tree);
    CStringSink sink;
    doc.SaveTree(sink);
    result.saved = sink.m_bytes;
    return result;
}

struct Case {
    const char* name;
    std::string xml;
    std::string dump;  // the tree loaded from xml; empty: not checked
    std::string saved; // its save format; empty: not checked
};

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

const std::vector<Case>& Cases()
{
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
         "a [t=v & w]\n  \"v & w\"\n", "<a t=\"v &amp; w\">v &amp; w</a>\r\n"},
        {"CDATA", "<c><![CDATA[if (a < b && c > d) ]]></c>", "c\n  \"if (a < b && c > d) \"\n",
         "<c>if (a &lt; b &amp;&amp; c &gt; d) </c>\r\n"},
        {"CDATA and text across a comment", "<c>one <![CDATA[<two>]]><!-- c --><?pi x?> three</c>",
         "c\n  \"one <two> three\"\n", ""},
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
        {"CR LF inside CDATA", "<a><![CDATA[x\r\ny\rz]]></a>", "a\n  \"x\ny\nz\"\n", "<a>x\ny\nz</a>\r\n"},
        {"namespace declarations as written",
         "<a xmlns:p=\"\" xmlns:xml=\"http://www.w3.org/XML/1998/namespace\" xmlns:xmlns=\"u\"\n"
         "   xmlns=\"http://www.w3.org/XML/1998/namespace\"><q:b q:c=\"1\"/></a>",
         "a [xmlns=http://www.w3.org/XML/1998/namespace xmlns:p= xmlns:xml=http://www.w3.org/XML/1998/namespace "
         "xmlns:xmlns=u]\n  q:b [q:c=1]\n",
         ""},
        {"DTD defaults are not properties",
         "<!DOCTYPE e [<!ATTLIST e xmlns CDATA #FIXED \"\" xmlns:z CDATA \"u\" d CDATA \"v\">]><e/>", "e\n",
         "<e></e>\r\n\r\n"},
        {"Shift_JIS read as Windows-31J",
         "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><p v=\"C:\\x~\">http://h/~u\\\x87\x40</p>",
         "p [v=C:\\x~]\n  \"http://h/~u\\\xE2\x91\xA0\"\n", "<p v=\"C:\\x~\">http://h/~u\\\xE2\x91\xA0</p>\r\n"},
    };
    return cases;
}

} // namespace

TEST(RoundTrip, Table)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Loaded first = LoadAndSave(c.xml);
        ASSERT_TRUE(first.messages.empty()) << first.messages.front();
        if (!c.dump.empty()) {
            EXPECT_EQ(first.dump, c.dump);
        }
        if (!c.saved.empty()) {
            EXPECT_EQ(first.saved, c.saved);
        }
        ASSERT_FALSE(first.saved.empty());

        // The saved form loads to the same tree and saves to the same bytes.
        const Loaded second = LoadAndSave(first.saved);
        ASSERT_TRUE(second.messages.empty()) << second.messages.front();
        EXPECT_EQ(second.dump, first.dump);
        EXPECT_EQ(second.saved, first.saved);
    }
}
