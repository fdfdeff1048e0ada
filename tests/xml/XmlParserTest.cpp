/*
 * Runs XML texts through CXmlParser, from memory and from files, and checks two things: how the
 * parse ended and which events reached the handler, the latter written out as a compact log.
 * Tables hold the short cases, one row to a test, while the larger inputs are built in loops whose
 * counts are chosen around a limit or a guard. Many tests repeat a document in blocks of several
 * sizes, because a result must not depend on where a block of input ends. Tests share no state:
 * handlers, temporary directories and sockets belong to the test that makes them.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <iconv.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/EventLog.h"
#include "support/SplitDocuments.h"
#include "support/TestSupport.h"
#include "xml/XmlParser.h"

namespace {

// The outcome and the events of one parse, kept together because a failed parse has both: the
// error, and the log of what was delivered before it.
struct Parsed {
    XmlParseResult result;
    std::string log;
};

// Parses from memory in blocks of the default size. The recorder is gone when this returns, so the
// log goes into the result's own string. With joined text the expected logs can show neighbouring
// pieces of character data as one quoted run, for example 'ee' for two references to an entity
// holding e.
Parsed Parse(std::string_view xml)
{
    CEventLog recorder(CEventLog::Text::Joined);
    Parsed p;
    p.result = CXmlParser::ParseBuffer(xml, recorder);
    p.log = recorder.Log();
    return p;
}

// ---------------------------------------------------------------------------
// Events.

struct EventCase {
    // Becomes the last part of the test's name, so it must be unique in its table and use only
    // characters that GoogleTest accepts there, such as letters and digits.
    const char* name;
    // A C string, so its length is found by its first NUL byte; a document containing one needs a
    // test of its own.
    const char* xml;
    // The notation: a start tag as <name a=value> without quotes round the value, every end tag as
    // </>, text in single quotes, a CDATA section in double square brackets, and a processing
    // instruction as target|data. Comments and the DOCTYPE appear as in XML.
    const char* log;
};

class XmlParserEvents : public testing::TestWithParam<EventCase> {};

// Success is asserted before the logs are compared: a failed parse leaves a partial log, and the
// error's description says more than the difference would.
TEST_P(XmlParserEvents, Streams)
{
    const EventCase& c = GetParam();
    const Parsed p = Parse(c.xml);
    ASSERT_TRUE(p.result) << p.result.Description();
    EXPECT_EQ(p.log, c.log);
}

// Rows pair input with its log, and several come as opposites. A carriage return in the file is
// normalised to a line feed, but one written as &#13; stays. For declared types, '  x \t y ' as
// NMTOKENS becomes 'x y', while ' x  y ' as CDATA keeps its spaces. An entity with the value
// v&amp;w between brackets gives the single text '[v&w]'. Attributes that exist only as DTD
// defaults must not appear in the log, although the DOCTYPE that declares them does.
const EventCase kEventCases[] = {
    {"Attributes", "<a x='1' y=\"2\"/>", "<a x=1 y=2></>"},
    {"Nested", "<a><b/><c>t</c></a>", "<a><b></><c>'t'</></>"},
    {"PrefixesStayInNames", "<x:a xmlns:x='urn:x' x:b='1'/>", "<x:a xmlns:x=urn:x x:b=1></>"},
    {"DefaultNamespaceIsAnAttribute", "<a xmlns='urn:d'><b/></a>", "<a xmlns=urn:d><b></></>"},
    {"UndeclaredElementPrefixLoads", "<p:a/>", "<p:a></>"},
    {"UndeclaredAttributePrefixLoads", "<a q:b='1'/>", "<a q:b=1></>"},
    {"OddNamesKeptWhole", "<a:b:c/>", "<a:b:c></>"},
    {"CdataBetweenText", "<a>x<![CDATA[<y>]]>z</a>", "<a>'x'[[<y>]]'z'</>"},
    {"CommentAndPiBetweenText", "<a>x<!-- c -->y<?p d?>z</a>", "<a>'x'<!-- c -->'y'<?p|d?>'z'</>"},
    {"PrologAndEpilog", "<?xml version='1.0'?>\n<!-- c -->\n<a/>\n<?p?>\n", "<!-- c --><a></><?p|?>"},
    {"PredefinedEntities", "<a v='&lt;&amp;&gt;'>&quot;&apos;&amp;</a>", "<a v=<&>>'\"'&'</>"},
    {"CharacterReferences", "<a v='&#65;&#x42;'>&#x10348;&#233;</a>", "<a v=AB>'\xF0\x90\x8D\x88\xC3\xA9'</>"},
    {"InternalEntityInText", "<!DOCTYPE a [<!ENTITY e 'v&amp;w'>]><a>[&e;]</a>",
     "<!DOCTYPE a [<!ENTITY e 'v&amp;w'>]><a>'[v&w]'</>"},
    {"InternalEntityWithMarkup", "<!DOCTYPE a [<!ENTITY e '<b>i</b>t'>]><a>&e;&e;</a>",
     "<!DOCTYPE a [<!ENTITY e '<b>i</b>t'>]><a><b>'i'</>'t'<b>'i'</>'t'</>"},
    {"InternalEntityInAttribute", "<!DOCTYPE a [<!ENTITY e 'v'>]><a x='1&e;2'/>",
     "<!DOCTYPE a [<!ENTITY e 'v'>]><a x=1v2></>"},
    {"NestedEntities", "<!DOCTYPE a [<!ENTITY e 'e'><!ENTITY f '&e;&e;'>]><a>&f;</a>",
     "<!DOCTYPE a [<!ENTITY e 'e'><!ENTITY f '&e;&e;'>]><a>'ee'</>"},
    {"DtdDefaultsAreNotAdded", "<!DOCTYPE a [<!ATTLIST a d CDATA 'def'>]><a/>",
     "<!DOCTYPE a [<!ATTLIST a d CDATA 'def'>]><a></>"},
    {"ExternalSubsetNotNeeded", "<!DOCTYPE a SYSTEM 'nowhere.dtd'><a>t</a>",
     "<!DOCTYPE a SYSTEM 'nowhere.dtd'><a>'t'</>"},
    {"AttributeWhitespaceNormalised", "<a v='x\ty\nz'/>", "<a v=x y z></>"},
    {"LineEndsNormalised", "<a>x\r\ny\rz</a>", "<a>'x\ny\nz'</>"},
    {"EmptyAttributeValue", "<a v=''/>", "<a v=></>"},
    {"CdataLineEndsNormalised", "<a><![CDATA[x\r\ny\rz\n]]></a>", "<a>[[x\ny\nz\n]]</>"},
    {"CdataCrBeforeItsEnd", "<a><![CDATA[x\r]]><![CDATA[\ny]]></a>", "<a>[[x\n]][[\ny]]</>"},
    {"CharacterReferenceCrStays", "<a v='&#13;'>x&#13;&#10;y</a>", "<a v=\r>'x\r\ny'</>"},
    // Every namespace declaration stays, as written.
    {"EmptyPrefixDeclaration", "<a xmlns:p=''/>", "<a xmlns:p=></>"},
    {"XmlPrefixDeclaration", "<a xmlns:xml='http://www.w3.org/XML/1998/namespace'/>",
     "<a xmlns:xml=http://www.w3.org/XML/1998/namespace></>"},
    {"XmlnsPrefixDeclaration", "<a xmlns:xmlns='urn:x'/>", "<a xmlns:xmlns=urn:x></>"},
    {"XmlNamespaceAsDefault", "<a xmlns='http://www.w3.org/XML/1998/namespace'/>",
     "<a xmlns=http://www.w3.org/XML/1998/namespace></>"},
    {"EmptyDefaultNamespace", "<a xmlns='urn:d'><b xmlns=''/></a>", "<a xmlns=urn:d><b xmlns=></></>"},
    {"PrefixReusedForTwoNamespaces", "<a xmlns:p='u'><b xmlns:p='v' p:c='1'/></a>",
     "<a xmlns:p=u><b xmlns:p=v p:c=1></></>"},
    {"AttributesInFileOrder", "<a z='1' xmlns:q='u' b='2'/>", "<a z=1 xmlns:q=u b=2></>"},
    {"DeclarationsInsideAnEntity",
     "<!DOCTYPE a [<!ENTITY e \"<b xmlns:q='' xmlns:xml='http://www.w3.org/XML/1998/namespace'/>\">]><a>&e;</a>",
     "<!DOCTYPE a [<!ENTITY e \"<b xmlns:q='' xmlns:xml='http://www.w3.org/XML/1998/namespace'/>\">]>"
     "<a><b xmlns:q= xmlns:xml=http://www.w3.org/XML/1998/namespace></></>"},
    // DTD defaults are not part of the file, namespace declarations included.
    {"DtdNamespaceDefaultsAreNotAdded", "<!DOCTYPE e [<!ATTLIST e xmlns CDATA #FIXED '' xmlns:z CDATA 'u'>]><e/>",
     "<!DOCTYPE e [<!ATTLIST e xmlns CDATA #FIXED '' xmlns:z CDATA 'u'>]><e></>"},
    {"DeclaredTokenTypesNormalised",
     "<!DOCTYPE a [<!ATTLIST a t NMTOKENS #IMPLIED c CDATA #IMPLIED i ID #IMPLIED>]><a t='  x \t y ' c=' x  y ' i=' "
     "z'/>",
     "<!DOCTYPE a [<!ATTLIST a t NMTOKENS #IMPLIED c CDATA #IMPLIED i ID #IMPLIED>]><a t=x y c= x  y  i=z></>"},
    {"FirstAttributeDeclarationBinds",
     "<!DOCTYPE a [<!ATTLIST a t CDATA #IMPLIED><!ATTLIST a t NMTOKEN #IMPLIED>]><a t=' x'/>",
     "<!DOCTYPE a [<!ATTLIST a t CDATA #IMPLIED><!ATTLIST a t NMTOKEN #IMPLIED>]><a t= x></>"},
    {"DtdDefaultsInsideAnEntityAreNotAdded", "<!DOCTYPE a [<!ATTLIST b d CDATA 'x'><!ENTITY e '<b/>'>]><a>&e;</a>",
     "<!DOCTYPE a [<!ATTLIST b d CDATA 'x'><!ENTITY e '<b/>'>]><a><b></></>"},
};

// ValuesIn copies the rows, which is harmless because they hold only pointers to string literals.
// The lambda replaces GoogleTest's running numbers with the row's name, so a failure names its
// case.
INSTANTIATE_TEST_SUITE_P(All, XmlParserEvents, testing::ValuesIn(kEventCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Errors: status, line, found and expected.

struct ErrorCase {
    const char* name;
    const char* xml;
    // The class of the failure, which a caller can branch on without reading the texts.
    XmlStatus status;
    // Counted from 1, and it is the line where the fault is noticed: input that stops after a line
    // feed is reported on the line that follows it.
    int line;
    // Compared whole, so a change in the wording of a message has to be made here too.
    const char* found;
    const char* expected;
};

class XmlParserErrors : public testing::TestWithParam<ErrorCase> {};

// Uses EXPECT throughout, so that one run shows each part of the error that differs. The last
// check covers the conversion to bool, which callers use to tell success from failure.
TEST_P(XmlParserErrors, Describe)
{
    const ErrorCase& c = GetParam();
    const Parsed p = Parse(c.xml);
    EXPECT_EQ(p.result.status, c.status) << p.result.Description();
    EXPECT_EQ(p.result.line, c.line);
    EXPECT_EQ(p.result.found, c.found);
    EXPECT_EQ(p.result.expected, c.expected);
    EXPECT_FALSE(p.result);
}

const ErrorCase kErrorCases[] = {
    {"MismatchedEndTag", "<a>\n  <c/>\n</b>", XmlStatus::SyntaxError, 3, "</b>", "</a>"},
    {"MismatchedPrefixedEndTag", "<p:a>\n</p:b>", XmlStatus::SyntaxError, 2, "</p:b>", "</p:a>"},
    {"PrematureEnd", "<a>\n<b>text", XmlStatus::SyntaxError, 2, "end of file", "</b>"},
    {"PrematureEndInTag", "<a><b x='1'", XmlStatus::SyntaxError, 1, "end of file", ">"},
    {"PrematureEndInComment", "<a><!-- c", XmlStatus::SyntaxError, 1, "end of file", "-->"},
    {"PrematureEndInCdata", "<a><![CDATA[x", XmlStatus::SyntaxError, 1, "end of file", "]]>"},
    {"EmptyFile", "", XmlStatus::SyntaxError, 1, "end of file", "a document element"},
    {"OnlyWhiteSpace", " \n\t", XmlStatus::SyntaxError, 2, "end of file", "a document element"},
    {"OnlyDeclaration", "<?xml version='1.0'?>\n", XmlStatus::SyntaxError, 2, "end of file", "a document element"},
    {"JunkAfterDocument", "<a/>\njunk", XmlStatus::SyntaxError, 2, "junk", "end of file"},
    {"SecondDocumentElement", "<a/>\n<b/>", XmlStatus::SyntaxError, 2, "<b/>", "end of file"},
    {"TextBeforeDocument", "hello<a/>", XmlStatus::SyntaxError, 1, "hello", "a document element"},
    {"UndefinedEntity", "<a>\n&foo;</a>", XmlStatus::EntityError, 2, "&foo;", "an entity declared in the document"},
    {"UndefinedEntityInAttribute", "<a v='&foo;'/>", XmlStatus::EntityError, 1, "&foo;",
     "an entity declared in the document"},
    {"EntityOfExternalSubset", "<!DOCTYPE a SYSTEM 'a.dtd'>\n<a>&foo;</a>", XmlStatus::EntityError, 2, "&foo;",
     "an entity declared in the document"},
    {"UndefinedEntityInsideEntity", "<!DOCTYPE a [<!ENTITY e '&u;'>]>\n<a>&e;</a>", XmlStatus::EntityError, 2, "&u;",
     "an entity declared in the document"},
    {"UndefinedParameterEntity", "<!DOCTYPE a [ %u; ]><a/>", XmlStatus::EntityError, 1, "%u;",
     "an entity declared in the document"},
    {"RecursiveEntity", "<!DOCTYPE a [<!ENTITY e '&e;'>]><a>&e;</a>", XmlStatus::AmplificationError, 1,
     "entity references that refer to themselves or expand too much", "entities of reasonable size"},
    {"ControlCharacter", "<a>x\x01</a>", XmlStatus::SyntaxError, 1, "character U+0001", "a character allowed in XML"},
    {"ControlCharacterReference", "<a>&#1;</a>", XmlStatus::SyntaxError, 1, "character U+0001",
     "a character allowed in XML"},
    {"MissingSemicolon", "<a>x &amp y</a>", XmlStatus::SyntaxError, 1, "white space", ";"},
    {"UnquotedAttribute", "<a b=1/>", XmlStatus::SyntaxError, 1, "1/", "\" or '"},
    {"MissingEquals", "<a\n b/>", XmlStatus::SyntaxError, 2, "/", "="},
    {"DuplicateAttribute", "<a b='1' b='2'/>", XmlStatus::SyntaxError, 1, "attribute b again", "each attribute once"},
    {"DuplicatePrefixedAttribute", "<r xmlns:p='u' p:a='1' p:a='2'/>", XmlStatus::SyntaxError, 1, "attribute p:a again",
     "each attribute once"},
    {"DuplicateNamespaceDeclaration", "<r xmlns:p='u' xmlns:p='v'/>", XmlStatus::SyntaxError, 1,
     "attribute xmlns:p again", "each attribute once"},
    {"TextAfterDoctype", "<!DOCTYPE a>[<!ENTITY e 'x'>]><a>&e;</a>", XmlStatus::SyntaxError, 1, "[",
     "a document element"},
    {"UnsupportedVersion", "<?xml version=\"0.0\"?><a/>", XmlStatus::SyntaxError, 1, "version \"0.0\"",
     "version \"1.0\""},
    {"NotationWithoutIdentifier", "<!DOCTYPE a [\n<!NOTATION n >]><a/>", XmlStatus::SyntaxError, 2,
     "notation \"n\" without an identifier", "a SYSTEM or PUBLIC identifier"},
    {"LessThanInAttribute", "<a b='<'/>", XmlStatus::SyntaxError, 1, "<", "an attribute value without '<'"},
    {"InvalidElementName", "<1/>", XmlStatus::SyntaxError, 1, "1/", "a name"},
    {"CdataEndInText", "<a>]]></a>", XmlStatus::SyntaxError, 1, "]]>", "text without ]]>"},
    {"DoubleHyphenInComment", "<a><!-- x -- y --></a>", XmlStatus::SyntaxError, 1, "--", "-->"},
    {"UnknownEncoding", "<?xml version='1.0' encoding='klingon'?><a/>", XmlStatus::EncodingError, 1,
     "encoding \"klingon\"", "an encoding this program knows (for example UTF-8, UTF-16, ISO-8859-1)"},
    {"InvalidUtf8", "<a>\nok\n\xC3\x28</a>", XmlStatus::EncodingError, 3,
     "bytes that are not UTF-8 (0xC3 0x28 0x3C 0x2F)", "UTF-8 text (or an encoding declaration)"},
    {"BinaryFile",
     "\x7F"
     "ELF\x02\x01\x01",
     XmlStatus::SyntaxError, 1, "character U+007F", "a document element"},
};

INSTANTIATE_TEST_SUITE_P(All, XmlParserErrors, testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The length 10 is given explicitly: 3 for the start tag, 3 for x, NUL and y, and 4 for the end
// tag. A view made from the literal alone would stop at the NUL, and the parse would then fail as
// a truncated document instead.
TEST(XmlParser, NulByteInsideText)
{
    // (The table holds C strings; this one has its NUL in the middle.)
    const Parsed p = Parse(std::string_view("<a>x\0y</a>", 10));
    EXPECT_EQ(p.result.status, XmlStatus::SyntaxError);
    EXPECT_EQ(p.result.found, "character U+0000");
}

// Fixes the sentence put together from line, found and expected, which the tables check only as
// separate fields.
TEST(XmlParser, DescriptionNamesLineFoundAndExpected)
{
    const Parsed p = Parse("<a>\n</b>");
    EXPECT_EQ(p.result.Description(), "Error on line 2: found </b> while expecting </a>.");
}

// Every prefix of a document either parses or fails with a complete description.
TEST(XmlParser, TruncatedPrefixesFailCleanly)
{
    // Holds a declaration, a DOCTYPE with an entity, attributes in both kinds of quotes, a
    // comment, a processing instruction, references, CDATA and a two-byte character, so that
    // cutting after each byte lands inside every one of these.
    const std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE r [<!ENTITY e \"x\">]>\n"
                            "<r a=\"1\" b='&e;'><!-- c --><?pi x?>\n<s>t&amp;&#65;<![CDATA[c]]></s><t/>\xC3\xA9</r>\n";
    // Runs from the empty document to the one that lacks only the last byte.
    for (size_t n = 0; n < doc.size(); ++n) {
        const Parsed p = Parse(std::string_view(doc).substr(0, n));
        // A prefix may rightly succeed: the longest one lacks only the line feed after </r> and is
        // a complete document.
        if (p.result)
            continue;
        // These three fields make up the description, so a gap in one of them would give the user
        // an unfinished sentence. The prefix length is printed to show where the cut was.
        EXPECT_GE(p.result.line, 1) << n;
        EXPECT_FALSE(p.result.found.empty()) << n;
        EXPECT_FALSE(p.result.expected.empty()) << n;
    }
    // The control: it shows that the failures above come from the cuts and not from the document
    // itself.
    const Parsed full = Parse(doc);
    ASSERT_TRUE(full.result) << full.result.Description();
    // White space between the parts of the prolog is not an event, but the line feed after the
    // processing instruction is inside r and so is text. The references join t to form 't&A',
    // whereas the CDATA section stays apart from that text.
    EXPECT_EQ(full.log, "<!DOCTYPE r [<!ENTITY e \"x\">]><r a=1 b=x><!-- c --><?pi|x?>'\n'<s>'t&A'[[c]]</><t></>"
                        "'\xC3\xA9'</>");
}

// libxml2 hands long CDATA over in pieces of about 300 bytes: a CR LF cut between two
// pieces is still one line end, whatever the block size.
TEST(XmlParser, CdataLineEndsAcrossPieces)
{
    // Moves the CR LF one byte at a time, from after 290 x's to after 309, so that one of the
    // positions falls on the cut near 300 bytes. The 400 z's keep the section going well beyond
    // it.
    for (size_t at = 290; at < 310; ++at) {
        const std::string doc = "<a><![CDATA[" + std::string(at, 'x') + "\r\ny" + std::string(400, 'z') + "]]></a>";
        // One pair of brackets and one line feed: the pieces must join into a single section, and
        // the CR LF must not turn into two line ends when its halves arrive separately.
        const std::string expected = "<a>[[" + std::string(at, 'x') + "\ny" + std::string(400, 'z') + "]]</>";
        // Blocks of one byte also separate the CR from the LF in the input itself; the largest
        // size takes this short document in one go.
        for (size_t blockSize : {size_t(1), size_t(7), CXmlParser::kBlockSize}) {
            CEventLog recorder(CEventLog::Text::Joined);
            const XmlParseResult result = CXmlParser::ParseBuffer(doc, recorder, blockSize);
            ASSERT_TRUE(result) << result.Description();
            EXPECT_EQ(recorder.Log(), expected) << at << " in blocks of " << blockSize;
        }
    }
}

// Bytes that are not UTF-8 inside a CDATA section fail the load as they do in text
// (libxml2 lets some pass there, and the saved text would then not load again): the
// same status and texts, wherever the blocks end. (Where libxml2 itself refuses them
// in a section, it names the line the piece starts on.)
TEST(XmlParser, CdataRefusesWhatTextRefuses)
{
    const char* const kBad[] = {
        "\xC0\xA7",         // an overlong form
        "\xED\xA0\x80",     // a surrogate
        "\xF4\x90\x80\x80", // past U+10FFFF
        "\x80",             // a lone continuation byte
        "\xE2\x82",         // cut short
    };
    for (const char* bad : kBad) {
        // The four W's fill up the bytes that the error message quotes after the bad ones. Without
        // them a lone 0x80 would be followed by </ in the text and by ]] in the section, and the
        // two messages could not be compared.
        const std::string tail = std::string("Q") + bad + "WWWW";
        const std::string asText = "<a>x\r\n<b>y\nz</b>\n" + tail + "</a>";
        const std::string inCdata = "<a>x\r\n<b>y\nz</b><![CDATA[\n" + tail + "]]></a>";
        for (size_t blockSize : {size_t(1), size_t(7), CXmlParser::kBlockSize}) {
            // Both parses write to this recorder; its log is not looked at, only the two results
            // are.
            CEventLog recorder(CEventLog::Text::Joined);
            const XmlParseResult expected = CXmlParser::ParseBuffer(asText, recorder, blockSize);
            const XmlParseResult result = CXmlParser::ParseBuffer(inCdata, recorder, blockSize);
            // Asserted first, because the text version is the yardstick: if it did not fail as
            // expected, comparing the other result with it would prove nothing.
            ASSERT_EQ(expected.status, XmlStatus::EncodingError) << expected.Description();
            EXPECT_EQ(result.status, XmlStatus::EncodingError) << bad << " in blocks of " << blockSize;
            EXPECT_EQ(result.found, expected.found) << "in blocks of " << blockSize;
            EXPECT_EQ(result.expected, expected.expected) << "in blocks of " << blockSize;
            EXPECT_GE(result.line, expected.line - 1) << "in blocks of " << blockSize;
            EXPECT_LE(result.line, expected.line) << "in blocks of " << blockSize;
        }
    }
    // Valid multi-byte text, the replacement character included, still passes.
    CEventLog recorder(CEventLog::Text::Joined);
    // With blocks of one byte, each of these characters of two, three and four bytes arrives cut.
    // The check must wait for the rest of a character instead of refusing its first half.
    const XmlParseResult fine =
        CXmlParser::ParseBuffer("<a><![CDATA[\xC3\xA9\xEF\xBF\xBD\xF0\x9F\x98\x80]]></a>", recorder, 1);
    EXPECT_TRUE(fine) << fine.Description();
    EXPECT_EQ(recorder.Log(), "<a>[[\xC3\xA9\xEF\xBF\xBD\xF0\x9F\x98\x80]]</>");
}

// ---------------------------------------------------------------------------
// Comments, processing instructions, CDATA sections and the document type
// declaration, as written, wherever the blocks end.

struct MarkupCase {
    const char* name;
    const char* xml;
    // In the notation of the event table. The XML declaration gives no event, so it does not
    // appear here even where the input has one.
    const char* log;
};

// Markup is kept as written except for line ends: CR LF and a lone CR become a line feed. For a
// processing instruction, the white space after the target is dropped and the rest of the data is
// kept, so <?q  spaced  data ?> gives 'spaced  data ' with its last space. An empty CDATA section
// is still reported. Markup in an entity's text is delivered again at each reference, hence the
// doubled log for two references.
const MarkupCase kMarkupCases[] = {
    {"Nothing", "<?xml version='1.0'?><a x='1'>t<b/></a>", "<a x=1>'t'<b></></>"},
    {"CommentsEverywhere", "<!-- a --><a><!-- b -->x<!-- c --></a><!-- d -->",
     "<!-- a --><a><!-- b -->'x'<!-- c --></><!-- d -->"},
    {"EmptyAndMultiLineComments", "<a><!----><!--\r\n two\r lines\n--></a>", "<a><!----><!--\n two\n lines\n--></>"},
    {"ProcessingInstructions", "<?xml version='1.0'?><?style x?><a><?p?><?q  spaced  data ?></a><?r?>",
     "<?style|x?><a><?p|?><?q|spaced  data ?></><?r|?>"},
    {"DoctypeWithInternalSubset",
     "<!DOCTYPE a [<!-- in the subset --><?pi in the subset?><!ENTITY e 'x'><!ATTLIST a d CDATA 'v'>]><a>&e;</a>",
     "<!DOCTYPE a [<!-- in the subset --><?pi in the subset?><!ENTITY e 'x'><!ATTLIST a d CDATA 'v'>]><a>'x'</>"},
    {"DoctypeWithoutSubset", "<!DOCTYPE a SYSTEM 'a.dtd'><a/>", "<!DOCTYPE a SYSTEM 'a.dtd'><a></>"},
    {"DoctypePublicOnLines",
     "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"\r\n  "
     "\"http://www.w3.org/xhtml1-strict.dtd\">\r\n<html/>",
     "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"\n  \"http://www.w3.org/xhtml1-strict.dtd\"><html></>"},
    {"DoctypeAfterLookalikes",
     "\xEF\xBB\xBF<?xml version='1.0'?><!-- <!DOCTYPE fake> --><?p <!DOCTYPE x>?>\n<!DOCTYPE a [<!ENTITY e "
     "\"]>\">]><a>&e;</a>",
     "<!-- <!DOCTYPE fake> --><?p|<!DOCTYPE x>?><!DOCTYPE a [<!ENTITY e \"]>\">]><a>']>'</>"},
    // libxml2 reads the internal subset once it sees "]" and ">": the declaration is
    // fed in one piece, so that a comment or processing instruction holding them is
    // read whole wherever the blocks end.
    {"DoctypeWithMarkupThatLooksLikeItsEnd",
     "<?xml version='1.0'?>\n<!DOCTYPE a [\n<!-- ]> -->\n<?pi ]>?>\n<!-- ] > -->\n<!ENTITY e 'x'>\n]>\n<a>&e;</a>",
     "<!DOCTYPE a [\n<!-- ]> -->\n<?pi ]>?>\n<!-- ] > -->\n<!ENTITY e 'x'>\n]><a>'x'</>"},
    {"DoctypeInLatin1", "<?xml version='1.0' encoding='ISO-8859-1'?><!DOCTYPE a [<!ENTITY e '\xE9'>]><a>&e;</a>",
     "<!DOCTYPE a [<!ENTITY e '\xC3\xA9'>]><a>'\xC3\xA9'</>"},
    {"CdataSections", "<a><![CDATA[x]]><![CDATA[]]>y<b><![CDATA[<z>]]></b></a>", "<a>[[x]][[]]'y'<b>[[<z>]]</></>"},
    {"MarkupInsideAnEntity", "<!DOCTYPE a [<!ENTITY e '<!--c--><?p d?><![CDATA[x]]>'>]><a>&e;&e;</a>",
     "<!DOCTYPE a [<!ENTITY e '<!--c--><?p d?><![CDATA[x]]>'>]><a><!--c--><?p|d?>[[x]]<!--c--><?p|d?>[[x]]</>"},
    {"All", "<?xml version='1.0'?>\n<!DOCTYPE a>\n<!-- c --><?p?><a><![CDATA[x]]><!-- d --></a>",
     "<!DOCTYPE a><!-- c --><?p|?><a>[[x]]<!-- d --></>"},
};

class XmlParserMarkup : public testing::TestWithParam<MarkupCase> {};

// A fresh recorder for each block size keeps the logs from adding up. The size is part of the
// messages, since a fault here usually shows up at one size only.
TEST_P(XmlParserMarkup, IsReportedAsWritten)
{
    const MarkupCase& c = GetParam();
    for (size_t blockSize : {size_t(1), size_t(7), CXmlParser::kBlockSize}) {
        CEventLog recorder(CEventLog::Text::Joined);
        const XmlParseResult result = CXmlParser::ParseBuffer(c.xml, recorder, blockSize);
        ASSERT_TRUE(result) << result.Description() << " in blocks of " << blockSize;
        EXPECT_EQ(recorder.Log(), c.log) << "blocks of " << blockSize;
    }
}

INSTANTIATE_TEST_SUITE_P(All, XmlParserMarkup, testing::ValuesIn(kMarkupCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The declaration's text is taken from a copy of the input before the document
// element, cut at the comments before it: a long prolog, a long declaration and a
// declaration longer than libxml2's lookahead all come back whole.
TEST(XmlParser, DoctypeAfterALongProlog)
{
    // About 248,000 bytes of comments, followed by a declaration of about 176,000. Both span many
    // blocks at the two smaller sizes, while the largest size holds the document in a single
    // block.
    std::string comments;
    for (int i = 0; i < 3000; ++i)
        comments += "<!-- comment " + std::to_string(i) + " " + std::string(60, 'c') + " -->\n";
    std::string entities;
    for (int i = 0; i < 3000; ++i)
        entities += "<!ENTITY e" + std::to_string(i) + " '" + std::string(40, 'v') + "'>\n";
    const std::string declaration = "DOCTYPE r [\n" + entities + "]";
    // Refers to the last of the 3,000 entities, so the right text comes out only if the internal
    // subset was read to its end.
    const std::string doc = comments + "<!" + declaration + ">\n<r>&e2999;</r>";
    for (size_t blockSize : {size_t(13), size_t(4096), CXmlParser::kBlockSize}) {
        CEventLog recorder(CEventLog::Text::Joined);
        const XmlParseResult result = CXmlParser::ParseBuffer(doc, recorder, blockSize);
        ASSERT_TRUE(result) << result.Description();
        const std::string log = recorder.Log();
        // Searches for a part of the log, because the 3,000 comments come before it. The part runs
        // on into the root element, so extra events between the declaration and <r> would fail the
        // test as well.
        EXPECT_NE(log.find("<!" + declaration + "><r>'" + std::string(40, 'v') + "'</>"), std::string::npos)
            << "blocks of " << blockSize;
        // The first place of comment 2999 must also be the last place of any comment. That holds
        // only if it was delivered once and after the others, so a comment that is lost at the
        // end, repeated or out of order is noticed.
        EXPECT_EQ(log.find("<!-- comment 2999 "), log.rfind("<!-- comment ")) << "blocks of " << blockSize;
    }
}

// In blocks of any size a document parses as it does whole: the same events, or the
// same error on the same line (the documents that the split tests use: a DOCTYPE
// with an internal subset, markup before, in and after the document element, and
// errors early and late).
TEST(XmlParser, BlocksOfAnySizeGiveTheWholeParse)
{
    std::vector<SplitDocument> documents = SplitDocuments();
    // Two more inputs that end badly inside the internal subset. The first has no closing bracket,
    // and the ]> in its comment must not be taken for one. In the second, -> does not close the
    // comment, so the comment runs on to the end of the input.
    documents.push_back({"a subset cut short", "<!DOCTYPE r [\n<!ENTITY e 'x'>\n<!-- ]> -->\n", false});
    documents.push_back({"a comment in the subset not closed", "<!DOCTYPE r [<!-- ]> ->]><r/>", false});
    for (const SplitDocument& d : documents) {
        SCOPED_TRACE(d.name);
        CEventLog whole(CEventLog::Text::Joined);
        const XmlParseResult expected = CXmlParser::ParseBuffer(d.xml, whole);
        // Going through the sizes one by one puts block ends at many different places in the
        // markup, which the few sizes used elsewhere could miss.
        for (size_t blockSize = 1; blockSize <= 40; ++blockSize) {
            SCOPED_TRACE(blockSize);
            CEventLog recorder(CEventLog::Text::Joined);
            const XmlParseResult result = CXmlParser::ParseBuffer(d.xml, recorder, blockSize);
            EXPECT_EQ(result.Description(), expected.Description());
            // The events are compared only when the document is good. After an error the
            // description must agree, but how much was delivered before it is not checked.
            if (expected) {
                EXPECT_EQ(recorder.Log(), whole.Log());
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Encodings.

std::string Utf16(std::u16string_view text, bool bigEndian)
{
    // Writes code units just as they come, surrogates included, and adds no byte order mark. A
    // caller who wants one puts U+FEFF first, which comes out as FF FE or FE FF according to the
    // order.
    std::string out;
    for (char16_t c : text) {
        const char hi = static_cast<char>(c >> 8);
        const char lo = static_cast<char>(c & 0xFF);
        // For U+4E2D, hi is 0x4E and lo is 0x2D: little-endian output is 2D 4E and big-endian
        // output is 4E 2D.
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

// The document type declaration's text comes decoded, however libxml2 reads the file:
// UTF-16 either way round, with or without a byte order mark, in blocks of any size.
TEST(XmlParserEncoding, DoctypeOfAUtf16File)
{
    // Has CR LF line ends and a character outside ASCII both before and inside the declaration, so
    // that an offset counted in undecoded bytes would cut the declaration in the wrong place.
    const std::u16string doc = u"<?xml version='1.0' encoding='UTF-16'?>\r\n<!-- \u4E2D -->\r\n<!DOCTYPE a "
                               u"[\r\n<!ENTITY e '\u00E9'>]><a>&e;</a>";
    for (const bool bigEndian : {false, true}) {
        for (const bool bom : {false, true}) {
            // The name UTF-16 does not say which byte comes first. Without the mark the order has
            // to be found from the first bytes, 3C 00 or 00 3C for the opening '<'.
            const std::string bytes = Utf16(bom ? u"\uFEFF" + doc : doc, bigEndian);
            // The odd sizes end blocks in the middle of a code unit.
            for (size_t blockSize : {size_t(1), size_t(7), CXmlParser::kBlockSize}) {
                CEventLog recorder(CEventLog::Text::Joined);
                const XmlParseResult result = CXmlParser::ParseBuffer(bytes, recorder, blockSize);
                ASSERT_TRUE(result) << result.Description();
                EXPECT_EQ(recorder.Log(),
                          "<!-- \xE4\xB8\xAD --><!DOCTYPE a [\n<!ENTITY e '\xC3\xA9'>]><a>'\xC3\xA9'</>")
                    << bigEndian << bom << blockSize;
            }
        }
    }
}

TEST(XmlParserEncoding, Utf16WithByteOrderMark)
{
    // The two characters outside ASCII take two and three bytes in the UTF-8 log: U+00E9 becomes
    // C3 A9, and U+4E2D becomes E4 B8 AD.
    const std::u16string doc = u"\uFEFF<a v='\u00E9'>h\u00E9\u4E2D</a>";
    for (bool bigEndian : {false, true}) {
        const Parsed p = Parse(Utf16(doc, bigEndian));
        ASSERT_TRUE(p.result) << p.result.Description();
        EXPECT_EQ(p.log, "<a v=\xC3\xA9>'h\xC3\xA9\xE4\xB8\xAD'</>") << bigEndian;
    }
}

TEST(XmlParserEncoding, Utf16WithoutMarkIsDetected)
{
    const Parsed p = Parse(Utf16(u"<?xml version='1.0' encoding='UTF-16'?><a>x</a>", false));
    ASSERT_TRUE(p.result) << p.result.Description();
    EXPECT_EQ(p.log, "<a>'x'</>");
}

TEST(XmlParserEncoding, Latin1Declaration)
{
    // Byte E9 alone is not valid UTF-8, so this loads only if the declaration is obeyed. The
    // handler gets UTF-8 whatever the file's encoding, hence C3 A9 in the log.
    const Parsed p = Parse("<?xml version='1.0' encoding='ISO-8859-1'?><a v='\xE9'>caf\xE9</a>");
    ASSERT_TRUE(p.result) << p.result.Description();
    EXPECT_EQ(p.log, "<a v=\xC3\xA9>'caf\xC3\xA9'</>");
}

TEST(XmlParserEncoding, Utf8ByteOrderMarkIsSkipped)
{
    const Parsed p = Parse("\xEF\xBB\xBF<a>\xE2\x82\xAC</a>");
    ASSERT_TRUE(p.result) << p.result.Description();
    EXPECT_EQ(p.log, "<a>'\xE2\x82\xAC'</>");
}

TEST(XmlParserEncoding, BytesInvalidInDeclaredEncoding)
{
    const Parsed p = Parse("<?xml version='1.0' encoding='EUC-JP'?>\n<a>\xFF\xFF</a>");
    EXPECT_EQ(p.result.status, XmlStatus::EncodingError) << p.result.Description();
    EXPECT_GE(p.result.line, 1);
    // Looks just for one of the bad bytes and leaves the rest of the message open; the wording and
    // the exact line of such errors are checked with the legacy encodings further down.
    EXPECT_NE(p.result.found.find("0xFF"), std::string::npos) << p.result.found;
}

// Legacy encodings are read as the supersets their writers use; the bytes in each
// row are the ones where the two differ (or that only the superset defines).
struct LegacyCase {
    const char* name;
    // The label as it stands in the XML declaration, not the name of the superset that is used to
    // read it.
    const char* encoding;
    // Goes into a quoted attribute value as well as into text, so it must not form a quote, an
    // ampersand or a '<' when decoded.
    const char* bytes;
    const char* utf8;
};

// Shift_JIS shows the kind of difference meant: 5C and 7E must load as backslash and tilde, and 87
// 40, from the Windows rows, as a character instead of an error. The other labels are there
// because several names lead to the same superset: SJIS and windows-932 must decode 87 40 in the
// same way.
const LegacyCase kLegacyCases[] = {
    {"ShiftJisBackslashAndTilde", "Shift_JIS", "\x5C\x7E", "\\~"},
    {"ShiftJisWindowsRows", "Shift_JIS", "\x81\x5F\x87\x40\x82\xA0", "\xEF\xBC\xBC\xE2\x91\xA0\xE3\x81\x82"},
    {"SjisLabel", "SJIS", "\x5C\x87\x40", "\\\xE2\x91\xA0"},
    {"Tis620QuotationMarks", "TIS-620", "\x93\xA1\x94", "\xE2\x80\x9C\xE0\xB8\x81\xE2\x80\x9D"},
    {"EucKrExtension", "EUC-KR", "\x81\x41\xB0\xA1", "\xEA\xB0\x82\xEA\xB0\x80"},
    {"KsC5601Label", "ks_c_5601-1987", "\x81\x41", "\xEA\xB0\x82"},
    {"Windows949Label", "windows-949", "\x81\x41", "\xEA\xB0\x82"},
    {"Windows932Label", "windows-932", "\x5C\x87\x40", "\\\xE2\x91\xA0"},
    {"Gb2312Extension", "GB2312", "\x81\x40\xB0\xA1", "\xE4\xB8\x82\xE5\x95\x8A"},
};

class XmlParserLegacy : public testing::TestWithParam<LegacyCase> {};

TEST_P(XmlParserLegacy, ReadAsTheSuperset)
{
    const LegacyCase& c = GetParam();
    // The same bytes serve as attribute value and as text, so both ways to the handler are checked
    // with one document.
    const std::string doc =
        std::string("<?xml version='1.0' encoding='") + c.encoding + "'?>\n<a v='" + c.bytes + "'>" + c.bytes + "</a>";
    for (size_t blockSize : {size_t(1), size_t(7), CXmlParser::kBlockSize}) {
        CEventLog recorder(CEventLog::Text::Joined);
        const XmlParseResult result = CXmlParser::ParseBuffer(doc, recorder, blockSize);
        ASSERT_TRUE(result) << result.Description();
        EXPECT_EQ(recorder.Log(), std::string("<a v=") + c.utf8 + ">'" + c.utf8 + "'</>") << "blocks of " << blockSize;
    }
}

INSTANTIATE_TEST_SUITE_P(All, XmlParserLegacy, testing::ValuesIn(kLegacyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Names that only ICU knows would get libxml2's ICU converters, which fail on a
// character cut by the end of a block: they load alike in blocks of any size.
TEST(XmlParserEncoding, MultiByteNamesLoadInAnyBlocks)
{
    const struct {
        const char* encoding;
        const char* bytes; // one two-byte character
    } cases[] = {{"windows-950", "\xA4\x40"}, {"x-big5", "\xA4\x40"}, {"x-euc-jp", "\xA4\xA2"},
                 {"ms949", "\xB0\xA1"},       {"cp943", "\x82\xA0"},  {"ks_c_5601", "\xB0\xA1"}};
    for (const auto& c : cases) {
        std::string doc = std::string("<?xml version='1.0' encoding='") + c.encoding + "'?>\n<a>";
        for (int i = 0; i < 3000; ++i)
            doc += c.bytes;
        doc += "</a>";
        // With an odd size and two-byte characters, every second block within the text ends in the
        // middle of a character, which is the case that matters here.
        for (size_t blockSize : {size_t(7), size_t(4096), CXmlParser::kBlockSize}) {
            CEventLog recorder(CEventLog::Text::Joined);
            const XmlParseResult result = CXmlParser::ParseBuffer(doc, recorder, blockSize);
            EXPECT_TRUE(result) << c.encoding << " in blocks of " << blockSize << ": " << result.Description();
            // 3,000 characters of two bytes in the file take three bytes each in UTF-8. The count
            // reveals a character lost at a block's end even when the parse succeeds.
            EXPECT_EQ(recorder.m_textBytes, 9000u) << c.encoding;
        }
    }
}

TEST(XmlParserEncoding, BytesInvalidEvenInTheSuperset)
{
    const struct {
        const char* encoding;
        const char* bytes;
    } cases[] = {{"Shift_JIS", "\x85\x40"}, {"TIS-620", "\xFC"}, {"EUC-KR", "\xFF\xFF"}, {"GB2312", "\xFF\xFF"}};
    for (const auto& c : cases) {
        const Parsed p =
            Parse(std::string("<?xml version='1.0' encoding='") + c.encoding + "'?>\n<a>\nok\n" + c.bytes + "</a>");
        EXPECT_EQ(p.result.status, XmlStatus::EncodingError) << c.encoding << ": " << p.result.Description();
        EXPECT_EQ(p.result.line, 4) << c.encoding;
        // A search from position 0 backwards can match only at the start, so this is a test for
        // the prefix; the bytes quoted after it differ from row to row.
        EXPECT_EQ(p.result.found.rfind("bytes invalid in the file's encoding (0x", 0), 0u) << p.result.found;
        EXPECT_EQ(p.result.expected, "text in the file's encoding");
    }
}

// ---------------------------------------------------------------------------
// Files.

TEST(XmlParserFile, ReadsAcrossBlocks)
{
    // Bigger than one block of input, with a multi-byte character and a long text
    // that both cross block boundaries somewhere.
    std::string doc = "<r>";
    // Built in step with the document, so that the log can be compared in full and a byte lost or
    // doubled at any block's end shows.
    std::string expected = "<r>";
    for (int i = 0; i < 40000; ++i) {
        doc += "<e n='" + std::to_string(i) + "'>\xC3\xA9t</e>";
        expected += "<e n=" + std::to_string(i) + ">'\xC3\xA9t'</>";
    }
    const std::string longText(5 << 20, 'x'); // large enough to be read ahead
    doc += "<long>" + longText + "</long></r>";
    expected += "<long>'" + longText + "'</></>";
    CTempDir dir;
    WriteFile(dir.File("big.xml"), doc);
    CEventLog recorder(CEventLog::Text::Joined);
    const XmlParseResult result = CXmlParser::ParseFile(dir.File("big.xml"), recorder);
    ASSERT_TRUE(result) << result.Description();
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on failure, and each
    // is more than 5 MB long.
    EXPECT_TRUE(recorder.Log() == expected);
}

// The count of bytes read grows block by block, never back, is never behind the
// bytes of an element already reported, and ends at the file's size.
TEST(XmlParserFile, PublishesTheBytesRead)
{
    // Notes how many bytes had been counted as read at the moment each numbered element was
    // reported, so that the counter can be judged during the parse and not just after it.
    class CReadWatch : public IXmlContentHandler {
    public:
        // Keeps a reference, so the counter has to outlive the handler; in the test it is declared
        // first.
        explicit CReadWatch(const std::atomic<uint64_t>& read) : m_read(read) {}
        void StartElement(std::string_view, const XmlAttribute* attributes, size_t count) override
        {
            // Skips the root, which has no attributes. The value is a view with no terminating
            // NUL, so it is copied into a string before it is converted to a number.
            if (count == 1)
                m_seen.push_back({std::stoul(std::string(attributes[0].value)), m_read.load()});
        }
        void EndElement() override {}
        void Characters(std::string_view) override {}
        void CdataSection(std::string_view, bool) override {}
        void Comment(std::string_view) override {}
        void ProcessingInstruction(std::string_view, std::string_view) override {}
        void DocumentType(std::string_view) override {}
        std::vector<std::pair<size_t, uint64_t>> m_seen; // element number, bytes read then

    private:
        const std::atomic<uint64_t>& m_read;
    };
    std::string doc = "<r>";
    std::vector<size_t> tagEnds; // where each element's start tag ends
    for (int i = 0; i < 200000; ++i) {
        doc += "<e n='" + std::to_string(i) + "'>";
        // The number of bytes the parser must have had before it could report this element. For
        // element 0 it is 12: three for <r> and nine for its own tag.
        tagEnds.push_back(doc.size());
        doc += "t</e>\n";
    }
    doc += "</r>";
    CTempDir dir;
    WriteFile(dir.File("big.xml"), doc);
    std::atomic<uint64_t> read{0};
    CReadWatch watch(read);
    ASSERT_TRUE(CXmlParser::ParseFile(dir.File("big.xml"), watch, &read));
    // Must hold before the loop: it makes sure that there is a first entry and that as many
    // elements were seen as were written, whose numbers then serve as indexes into tagEnds.
    ASSERT_EQ(watch.m_seen.size(), tagEnds.size());
    // The file is about 3.9 MB. A counter set to the full size at the start would pass the other
    // checks, but not this one.
    EXPECT_LT(watch.m_seen.front().second, doc.size() / 2);
    uint64_t last = 0;
    for (const auto& [element, bytes] : watch.m_seen) {
        // Asserted, not expected, so that a wrong counter stops at the first bad element instead
        // of giving up to 200,000 failures.
        ASSERT_GE(bytes, last) << element;
        ASSERT_GE(bytes, tagEnds[element]) << element;
        ASSERT_LE(bytes, doc.size()) << element;
        last = bytes;
    }
    // The root's end tag comes after the last element noted, so the final count needs a check of
    // its own once the parse is over.
    EXPECT_EQ(read.load(), doc.size());
}

// A large file's reading ahead ends with the parse, however early that is.
TEST(XmlParserFile, AParseThatEndsEarlyStopsReading)
{
    const std::string blanks(8 << 20, ' ');
    CTempDir dir;
    WriteFile(dir.File("bad.xml"), "<r>\n<a></b>" + blanks + "</r>");
    CEventLog recorder(CEventLog::Text::Joined);
    const XmlParseResult bad = CXmlParser::ParseFile(dir.File("bad.xml"), recorder);
    EXPECT_EQ(bad.status, XmlStatus::SyntaxError);
    EXPECT_EQ(bad.line, 2);

    // Throws at the very first start tag, <r>. The exception then has to leave ParseFile while the
    // file is still being read, the second way a parse can end early.
    struct CThrower : IXmlContentHandler {
        void StartElement(std::string_view, const XmlAttribute*, size_t) override { throw std::runtime_error("full"); }
        void EndElement() override {}
        void Characters(std::string_view) override {}
        void CdataSection(std::string_view, bool) override {}
        void Comment(std::string_view) override {}
        void ProcessingInstruction(std::string_view, std::string_view) override {}
        void DocumentType(std::string_view) override {}
    } thrower;
    WriteFile(dir.File("good.xml"), "<r>" + blanks + "</r>");
    EXPECT_THROW(CXmlParser::ParseFile(dir.File("good.xml"), thrower), std::runtime_error);
}

TEST(XmlParserFile, Utf16FileAcrossBlocks)
{
    std::u16string doc = u"\uFEFF<r>";
    // Eight code units, or 16 bytes, for each element make a file of about 1.6 MB.
    for (int i = 0; i < 100000; ++i)
        doc += u"<e>\u00E9</e>";
    doc += u"</r>";
    CTempDir dir;
    WriteFile(dir.File("u16.xml"), Utf16(doc, false));
    CEventLog recorder(CEventLog::Text::Joined);
    const XmlParseResult result = CXmlParser::ParseFile(dir.File("u16.xml"), recorder);
    ASSERT_TRUE(result) << result.Description();
    // The 100,000 elements and the root. The text is counted in UTF-8, where U+00E9 takes two
    // bytes, which gives 200,000.
    EXPECT_EQ(recorder.m_elements, 100001u);
    EXPECT_EQ(recorder.m_textBytes, 200000u);
}

TEST(XmlParserFile, MissingFileAndDirectory)
{
    CTempDir dir;
    CEventLog recorder(CEventLog::Text::Joined);
    const XmlParseResult missing = CXmlParser::ParseFile(dir.File("none.xml"), recorder);
    EXPECT_EQ(missing.status, XmlStatus::FileError);
    // Both failures have the same status, so only the system's own text for the error tells the
    // user which of them happened.
    EXPECT_EQ(missing.reason, "No such file or directory");
    const XmlParseResult folder = CXmlParser::ParseFile(dir.Path(), recorder);
    EXPECT_EQ(folder.status, XmlStatus::FileError);
    EXPECT_EQ(folder.reason, "Is a directory");
}

TEST(XmlParserFile, NoPermission)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    CTempDir dir;
    WriteFile(dir.File("secret.xml"), "<a/>");
    // Has to come after the file is written. Mode 0 takes the right to read away from the owner
    // too, who is the user running the test.
    chmod(dir.File("secret.xml").c_str(), 0);
    CEventLog recorder(CEventLog::Text::Joined);
    const XmlParseResult result = CXmlParser::ParseFile(dir.File("secret.xml"), recorder);
    EXPECT_EQ(result.status, XmlStatus::FileError);
    EXPECT_EQ(result.reason, "Permission denied");
}

// ---------------------------------------------------------------------------
// Safety: nothing outside the file is read; hostile files end in a clear error.

TEST(XmlParserSafety, ExternalEntityFileIsNeverRead)
{
    CTempDir dir;
    const std::string secret = dir.File("secret.txt");
    WriteFile(secret, "TOP-SECRET-CONTENT");
    WriteFile(dir.File("decls.dtd"), "<!ENTITY leak 'TOP-SECRET-CONTENT'>");
    // The ways in that are tried: a file URL, a plain path, the same path from an attribute value,
    // an external parameter entity, and an external subset. The last two refer to leak, which is
    // declared only in the DTD file, so the reference could work only if that file had been read.
    const std::string cases[] = {
        "<!DOCTYPE a [<!ENTITY e SYSTEM 'file://" + secret + "'>]><a>&e;</a>",
        "<!DOCTYPE a [<!ENTITY e SYSTEM '" + secret + "'>]><a>&e;</a>",
        "<!DOCTYPE a [<!ENTITY e SYSTEM '" + secret + "'>]><a v='&e;'/>",
        "<!DOCTYPE a [<!ENTITY % p SYSTEM '" + dir.File("decls.dtd") + "'> %p;]><a>&leak;</a>",
        "<!DOCTYPE a SYSTEM '" + dir.File("decls.dtd") + "'><a>&leak;</a>",
    };
    for (const std::string& xml : cases) {
        const Parsed p = Parse(xml);
        EXPECT_EQ(p.result.status, XmlStatus::EntityError) << xml << "\n" << p.result.Description();
        // The capitals matter: the DOCTYPE in the log may well contain the path of secret.txt, but
        // SECRET in capitals occurs only in the files' contents.
        EXPECT_EQ(p.log.find("SECRET"), std::string::npos) << xml;
    }
    // Picks rows of the table by position, here and for the parameter entity below, so the order
    // of the rows must stay as it is or these indexes must change with it.
    const Parsed e = Parse(cases[1]);
    EXPECT_EQ(e.result.found, "&e;");
    EXPECT_EQ(e.result.expected, "an internal entity (external entities are not read)");
    const Parsed pe = Parse(cases[3]);
    EXPECT_EQ(pe.result.found, "%p;");
}

TEST(XmlParserSafety, HttpEntityIsNeverFetched)
{
    // A listening socket on loopback: the parser must not connect to it.
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(server, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0, which lets the system choose a free one; getsockname then tells which
    // it was, for use in the URL.
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(server, 4), 0);
    socklen_t len = sizeof addr;
    getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x";

    // Three places where a parser might fetch something: a general entity used in the content, the
    // external subset, and a parameter entity.
    const Parsed content = Parse("<!DOCTYPE a [<!ENTITY e SYSTEM '" + url + "'>]><a>&e;</a>");
    const Parsed dtd = Parse("<!DOCTYPE a SYSTEM '" + url + "'><a>&e;</a>");
    const Parsed pe = Parse("<!DOCTYPE a [<!ENTITY % p SYSTEM '" + url + "'> %p;]><a/>");
    EXPECT_EQ(content.result.status, XmlStatus::EntityError);
    EXPECT_EQ(dtd.result.status, XmlStatus::EntityError);
    EXPECT_EQ(pe.result.status, XmlStatus::EntityError);

    // Calling accept after the parses is soon enough, since the system queues connections on a
    // listening socket. The socket is non-blocking, so with an empty queue the call fails at once
    // instead of waiting.
    const int client = accept(server, nullptr, nullptr);
    EXPECT_LT(client, 0) << "the parser connected to " << url;
    if (client >= 0)
        close(client);
    close(server);
}

TEST(XmlParserSafety, BillionLaughs)
{
    std::string xml = "<?xml version='1.0'?>\n<!DOCTYPE lolz [\n<!ENTITY lol0 'lol'>\n";
    // Each level refers ten times to the one below, so lol9 stands for 10 to the power 9 copies of
    // the three letters, about 3 GB from an input of well under 2 KB.
    for (int i = 1; i <= 9; ++i) {
        xml += "<!ENTITY lol" + std::to_string(i) + " '";
        for (int j = 0; j < 10; ++j)
            xml += "&lol" + std::to_string(i - 1) + ";";
        xml += "'>\n";
    }
    xml += "]>\n<lolz>&lol9;</lolz>\n";
    CEventLog recorder(CEventLog::Text::Joined);
    const XmlParseResult result = CXmlParser::ParseBuffer(xml, recorder);
    EXPECT_EQ(result.status, XmlStatus::AmplificationError) << result.Description();
    // A generous bound of 100 MiB: it shows that the expansion was cut off while it was going on,
    // not counted up after the text had been delivered.
    EXPECT_LT(recorder.m_textBytes, size_t(100) << 20);
}

// No entity is nested here, so a guard that looks only at depth or recursion would let it through.
// The input is about 130,000 bytes, so 100 times as much is about 13 MB; the final check allows 1
// MiB on top for text already on its way when the guard acts.
TEST(XmlParserSafety, QuadraticBlowUpInText)
{
    // One 100,000-character entity referenced 10,000 times: a gigabyte of text.
    const std::string xml = "<!DOCTYPE a [<!ENTITY e '" + std::string(100000, 'x') + "'>]><a>" + [] {
        std::string refs;
        for (int i = 0; i < 10000; ++i)
            refs += "&e;";
        return refs;
    }() + "</a>";
    CEventLog recorder(CEventLog::Text::Joined);
    const XmlParseResult result = CXmlParser::ParseBuffer(xml, recorder);
    EXPECT_EQ(result.status, XmlStatus::AmplificationError) << result.Description();
    EXPECT_EQ(result.line, 1);
    // A different message from that for entities which refer to themselves: this one comes from
    // comparing output with input, so it can state the ratio that is allowed.
    EXPECT_NE(result.found.find("entity references expanding"), std::string::npos);
    EXPECT_EQ(result.expected, "at most 100 times as much text as input");
    // Stopped near the limit: 100 times the input, not the whole gigabyte.
    EXPECT_LT(recorder.m_textBytes, 100 * xml.size() + (1 << 20));
}

TEST(XmlParserSafety, QuadraticBlowUpInComments)
{
    // Comments and processing instructions in an entity's text are delivered at every
    // reference: a 100,000-character comment referenced 10,000 times is stopped too.
    for (const char* markup : {"<!--%-->", "<?p %?>"}) {
        // The percent sign marks where the long content goes, so that one loop can build both
        // kinds of markup.
        std::string value(markup);
        value.replace(value.find('%'), 1, std::string(100000, 'x'));
        std::string xml = "<!DOCTYPE a [<!ENTITY e '" + value + "'>]><a>";
        for (int i = 0; i < 10000; ++i)
            xml += "&e;";
        xml += "</a>";
        CEventLog recorder(CEventLog::Text::Joined);
        const XmlParseResult result = CXmlParser::ParseBuffer(xml, recorder);
        EXPECT_EQ(result.status, XmlStatus::AmplificationError) << markup << ": " << result.Description();
        // Measures the log, which holds comments and processing instructions as well as text,
        // because the expansion consists of markup here.
        EXPECT_LT(recorder.m_log.size(), 100 * xml.size() + (1 << 20)) << markup;
    }
}

TEST(XmlParserSafety, QuadraticBlowUpInAttributes)
{
    // Attribute values are expanded inside libxml2 before any callback: a thousand
    // values of 5 MB each must be stopped while they are being expanded.
    std::string xml = "<!DOCTYPE a [<!ENTITY e '" + std::string(100000, 'x') + "'>]><a";
    // Fifty references to 100,000 characters in each value make about 5 GB for the whole tag if
    // nothing stops it.
    for (int i = 0; i < 1000; ++i) {
        xml += " a" + std::to_string(i) + "='";
        for (int j = 0; j < 50; ++j)
            xml += "&e;";
        xml += "'";
    }
    xml += "/>";
    CEventLog recorder(CEventLog::Text::Joined);
    const XmlParseResult result = CXmlParser::ParseBuffer(xml, recorder);
    EXPECT_EQ(result.status, XmlStatus::AmplificationError) << result.Description();
    // A start tag is reported after its values have been expanded, so with none reported the
    // handler had no chance to stop this; the guard has to work during the expansion.
    EXPECT_EQ(recorder.m_elements, 0u);
}

TEST(XmlParserSafety, ModestEntityUseLoads)
{
    // Expansion below the guard's floor is always fine.
    std::string xml = "<!DOCTYPE a [<!ENTITY e '" + std::string(1000, 'x') + "'>]><a>";
    // A million bytes from an input of about 4,000 is well over 100 times as much, so this loads
    // only because the ratio is not applied to small amounts.
    for (int i = 0; i < 1000; ++i)
        xml += "&e;";
    xml += "</a>";
    CEventLog recorder(CEventLog::Text::Joined);
    const XmlParseResult result = CXmlParser::ParseBuffer(xml, recorder);
    ASSERT_TRUE(result) << result.Description();
    EXPECT_EQ(recorder.m_textBytes, 1000000u);
}

TEST(XmlParserSafety, DeepNesting)
{
    constexpr int kDepth = 100000;
    std::string xml;
    // Seven bytes for each pair of tags, and one for the x.
    xml.reserve(kDepth * 7 + 1);
    for (int i = 0; i < kDepth; ++i)
        xml += "<a>";
    xml += "x";
    for (int i = 0; i < kDepth; ++i)
        xml += "</a>";
    CEventLog recorder(CEventLog::Text::Joined);
    const XmlParseResult result = CXmlParser::ParseBuffer(xml, recorder);
    ASSERT_TRUE(result) << result.Description();
    EXPECT_EQ(recorder.m_maxDepth, kDepth);
    // Back at zero, so as many end tags were reported as start tags, even from this depth.
    EXPECT_EQ(recorder.m_depth, 0);
    EXPECT_EQ(recorder.m_textBytes, 1u);
}

TEST(XmlParserSafety, DeepNestingInsideAnEntity)
{
    // libxml2 parses an entity's replacement text with its other parser; deep markup
    // there must not overflow the stack either.
    constexpr int kDepth = 100000;
    std::string markup;
    for (int i = 0; i < kDepth; ++i)
        markup += "<a>";
    for (int i = 0; i < kDepth; ++i)
        markup += "</a>";
    CEventLog recorder(CEventLog::Text::Joined);
    const XmlParseResult result =
        CXmlParser::ParseBuffer("<!DOCTYPE r [<!ENTITY e '" + markup + "'>]><r>&e;</r>", recorder);
    ASSERT_TRUE(result) << result.Description();
    // One more than in the entity, for the r element around the reference.
    EXPECT_EQ(recorder.m_maxDepth, kDepth + 1);
}

TEST(XmlParserLimits, NestingDeeperThanTheLimit)
{
    // One more than the limit of 1,000,000. There are no end tags, so the error has to come from
    // the depth before the parser reaches the end of the input and reports a missing end tag.
    constexpr int kDepth = 1'000'001;
    std::string xml;
    xml.reserve(kDepth * 3 + 2);
    for (int i = 0; i < kDepth; ++i)
        xml += "<a>";
    CEventLog recorder(CEventLog::Text::Joined);
    const XmlParseResult result = CXmlParser::ParseBuffer(xml, recorder);
    EXPECT_EQ(result.status, XmlStatus::LimitError) << result.Description();
    EXPECT_EQ(result.found, "elements nested more than 1000000 levels deep");
    // The deepest permitted element is still reported; the one that goes past the limit is not.
    EXPECT_EQ(recorder.m_maxDepth, kDepth - 1);
}

TEST(XmlParserLimits, AttributeValueOverTheParsersLimit)
{
    // libxml2 refuses a start tag it cannot find the end of within 10 MB.
    const Parsed p = Parse("<a v='" + std::string(11'000'000, 'y') + "'/>");
    EXPECT_EQ(p.result.status, XmlStatus::LimitError) << p.result.Description();
    EXPECT_EQ(p.result.line, 1);
    EXPECT_EQ(p.result.found, "a start tag longer than 10000000 bytes");
    EXPECT_EQ(p.result.expected, "a shorter start tag (the parser's limit)");
}

TEST(XmlParserLimits, ExpandedAttributeValueOverTheParsersLimit)
{
    // (The comment makes the input big enough that the amplification guard allows it.)
    std::string xml =
        "<!DOCTYPE a [<!ENTITY e '" + std::string(100000, 'x') + "'>]><!--" + std::string(200000, 'c') + "--><a v='";
    // Expands to 12,000,000 characters, over the limit of 10,000,000. With the comment the input
    // is about 300,000 bytes, which allows about 30 MB of output; without it the allowance would
    // be about 10 MB, and the amplification guard could answer first.
    for (int i = 0; i < 120; ++i)
        xml += "&e;";
    xml += "'/>";
    const Parsed p = Parse(xml);
    EXPECT_EQ(p.result.status, XmlStatus::LimitError) << p.result.Description();
    EXPECT_EQ(p.result.found, "an attribute value longer than 10000000 bytes");
}

TEST(XmlParserLimits, TooManyAttributesOnOneElement)
{
    std::string xml = "<a";
    // Starts at 0 and includes 50,000, which makes 50,001 attributes, one too many.
    for (int i = 0; i <= 50000; ++i)
        xml += " a" + std::to_string(i) + "='1'";
    xml += "/>";
    const Parsed p = Parse(xml);
    EXPECT_EQ(p.result.status, XmlStatus::LimitError) << p.result.Description();
    EXPECT_EQ(p.result.found, "a start tag with more than 50000 attributes");
    // The start tag is refused as a whole: the handler does not get it with its attributes cut
    // down to the limit.
    EXPECT_EQ(p.log, "");
}

// The text in another encoding, by the C library's iconv.
std::string Encode(const std::string& utf8, const char* encoding)
{
    iconv_t cd = iconv_open(encoding, "UTF-8");
    // An encoding that iconv does not know gives an empty string, which the caller has to check
    // for where that can happen.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    // Room for four bytes of output for each byte of input and a little more. ASCII, for example,
    // takes two bytes a character in UTF-16.
    std::string out(utf8.size() * 4 + 8, '\0');
    // iconv takes a pointer to non-const characters for historical reasons but does not change the
    // input.
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* o = out.data();
    size_t outLeft = out.size();
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    // outLeft has been counted down to the room that was not used, so the difference is the length
    // that was written.
    out.resize(out.size() - outLeft);
    return out;
}

TEST(XmlParserLimits, AttributesCountedInEveryEncoding)
{
    // Markup in UTF-16 or EBCDIC does not use ASCII's bytes; it is decoded for the count.
    auto tag = [](int count) {
        std::string xml = "<a";
        for (int i = 0; i < count; ++i)
            xml += " a" + std::to_string(i) + "='1'";
        return xml + "/>";
    };
    // The mark is put in by hand, because a conversion to UTF-16LE, whose name already gives the
    // order, writes none. Without an encoding declaration the parser depends on it.
    const std::string utf16Many = "\xFF\xFE" + Encode(tag(50001), "UTF-16LE");
    // The declaration is encoded along with the rest: a parser has to recognise EBCDIC from the
    // first bytes before it can read the name.
    const std::string ebcdicMany = Encode("<?xml version='1.0' encoding='IBM037'?>" + tag(50001), "IBM037");
    // An empty string would mean that iconv lacks this encoding. The parse would then end in a
    // syntax error for an empty file and point to the wrong cause.
    ASSERT_FALSE(ebcdicMany.empty());
    EXPECT_EQ(Parse(utf16Many).result.status, XmlStatus::LimitError);
    EXPECT_EQ(Parse(ebcdicMany).result.status, XmlStatus::LimitError);

    // The control for EBCDIC: a small document loads, so the limit error above is not just a
    // failure to read the encoding.
    const Parsed ebcdic = Parse(Encode("<?xml version='1.0' encoding='IBM037'?><a b='\xC3\xA9'>x=y</a>", "IBM037"));
    ASSERT_TRUE(ebcdic.result) << ebcdic.result.Description();
    EXPECT_EQ(ebcdic.log, "<a b=\xC3\xA9>'x=y'</>");
    // UTF-16 text whose code units hold the bytes of '<' and '=' (U+4E3C, U+4E3D).
    std::string cjk = "\xFF\xFE" + Encode("<a>\xE4\xB8\xBC", "UTF-16LE");
    // More characters than the attribute limit. In little-endian order each is 3D 4E, and the
    // character before them is 3C 4E, so a count of raw bytes would see one open tag with 60,000
    // equals signs.
    for (int i = 0; i < 60000; ++i)
        cjk += Encode("\xE4\xB8\xBD", "UTF-16LE");
    cjk += Encode("</a>", "UTF-16LE");
    EXPECT_TRUE(Parse(cjk).result);
}

TEST(XmlParserLimits, TooManyAttributesInsideAnEntity)
{
    // Single quotes round the values leave double quotes free for the entity that holds the tag.
    // The tag has 50,001 attributes, and since it reaches the parser through a reference, the
    // limit has to hold for replacement text as well.
    std::string tag = "<b";
    for (int i = 0; i <= 50000; ++i)
        tag += " a" + std::to_string(i) + "='1'";
    tag += "/>";
    const Parsed p = Parse("<!DOCTYPE a [<!ENTITY e \"" + tag + "\">]><a>&e;&e;</a>");
    EXPECT_EQ(p.result.status, XmlStatus::LimitError) << p.result.Description();
}

TEST(XmlParserLimits, ManyAttributesBelowTheLimitLoad)
{
    // Equals signs in comments, CDATA, values and the DTD are not attributes.
    std::string xml = "<!DOCTYPE a [<!ATTLIST a x CDATA '=='><!-- = -->]><a";
    // Three equals signs for each attribute, one of them real: 6,000 signs but 2,000 attributes.
    for (int i = 0; i < 2000; ++i)
        xml += " a" + std::to_string(i) + "='=='";
    xml += "><!-- ==== --><![CDATA[====]]></a>";
    CEventLog recorder(CEventLog::Text::Joined);
    const XmlParseResult result = CXmlParser::ParseBuffer(xml, recorder);
    ASSERT_TRUE(result) << result.Description();
    EXPECT_EQ(recorder.m_elements, 1u);
}

// Input read undecoded is guarded by the '=' bytes before each piece fed: counted
// exactly only past the limit, whatever holds them.
TEST(XmlParserLimits, AttributeGuardOnLargeInputs)
{
    // Each value is a '>', which does not end a tag inside quotes; a count that stopped there
    // would find one attribute. At about 12.9 MB the tag is also longer than a start tag may be,
    // so the expected message shows that the attributes are noticed first.
    std::string many = "<a";
    for (int i = 0; i < 1000000; ++i)
        many += " a" + std::to_string(i) + "='>'";
    many += "/>";
    for (size_t block : {size_t(4096), size_t(1) << 20}) {
        CEventLog recorder(CEventLog::Text::Joined);
        const XmlParseResult result = CXmlParser::ParseBuffer(many, recorder, block);
        EXPECT_EQ(result.status, XmlStatus::LimitError) << block;
        EXPECT_EQ(result.found, "a start tag with more than 50000 attributes");
        EXPECT_EQ(recorder.m_elements, 0u);
    }
    // Far more '=' than the limit, none of them too many attributes on one tag.
    const std::string equals(300000, '=');
    // Puts 300,000 signs each in a comment, in a CDATA section after something that looks like an
    // open tag, and in plain text. With the long value of b below, the cheap count goes far past
    // the limit, and the exact one has to clear the document.
    std::string fine = "<r><!--" + equals + "--><![CDATA[<x " + equals + "]]>" + equals;
    for (int i = 0; i < 200000; ++i)
        fine += "<e a='1' b='2'/>";
    fine += "<b a='" + equals + "'/></r>";
    for (size_t block : {size_t(4096), size_t(1) << 20}) {
        CEventLog recorder(CEventLog::Text::Joined);
        const XmlParseResult result = CXmlParser::ParseBuffer(fine, recorder, block);
        ASSERT_TRUE(result) << result.Description();
        // The 200,000 e elements, the root and b.
        EXPECT_EQ(recorder.m_elements, 200002u);
    }
}

// 60,000 characters are over the limit for a name but far below the one for a start tag, so it is
// clear which of the two must answer.
TEST(XmlParserLimits, NameTooLong)
{
    const Parsed p = Parse("<" + std::string(60000, 'n') + "/>");
    EXPECT_EQ(p.result.status, XmlStatus::LimitError) << p.result.Description();
    EXPECT_EQ(p.result.found, "a name longer than 50000 characters");
}

// ---------------------------------------------------------------------------
// The handler.

TEST(XmlParser, HandlerExceptionStopsTheParseAndReachesTheCaller)
{
    CEventLog handler(CEventLog::Text::Joined);
    handler.m_throwAt = 4; // the third start tag: <a>, <b>, </b>, <c>
    EXPECT_THROW(CXmlParser::ParseBuffer("<a><b/><c/><d/><e/></a>", handler), std::bad_alloc);
    // The event that throws is counted too, so 4 means that nothing came after it, although d, e
    // and several end tags were still to follow. It is not in the log, which ends with the end of
    // b.
    EXPECT_EQ(handler.m_events, 4u);
    EXPECT_EQ(handler.Log(), "<a><b></>");
}

TEST(XmlParser, NothingIsDeliveredAfterAnError)
{
    // The element before the bad reference stays reported, since events are handed over as the
    // parse goes on and cannot be taken back; the element and the text after it must not arrive.
    const Parsed p = Parse("<a><b/>&foo;<c/>text</a>");
    EXPECT_EQ(p.result.status, XmlStatus::EntityError);
    EXPECT_EQ(p.log, "<a><b></>");
}

} // namespace
