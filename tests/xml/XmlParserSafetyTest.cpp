// The parser against hostile and awkward input: files that crashed it, handlers
// that throw, DTD defaults used as a back door, and messages that must not depend on
// where a block of input ends.

#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "xml/XmlParser.h"

namespace {

// Counts events; the names and attributes of the last start tag are kept.
class CCounter : public IXmlContentHandler {
public:
    void StartElement(std::string_view, const XmlAttribute*, size_t count) override
    {
        ++m_elements;
        m_attributes += count;
    }
    void EndElement() override {}
    void Characters(std::string_view text) override { m_text += text.size(); }
    void CdataSection(std::string_view text, bool) override { m_text += text.size(); }
    void Comment(std::string_view text) override { m_markup += text.size(); }
    void ProcessingInstruction(std::string_view target, std::string_view data) override
    {
        m_markup += target.size() + data.size();
    }
    void DocumentType(std::string_view declaration) override { m_markup += declaration.size(); }
    size_t m_elements = 0;
    size_t m_markup = 0; // bytes of comments, processing instructions and the DOCTYPE
    size_t m_attributes = 0;
    size_t m_text = 0;
};

XmlParseResult Parse(std::string_view xml, size_t blockSize = CXmlParser::kBlockSize)
{
    CCounter counter;
    return CXmlParser::ParseBuffer(xml, counter, blockSize);
}

std::string Repeat(std::string_view s, size_t n)
{
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

// ---------------------------------------------------------------------------
// Files that crashed the parser (they run under AddressSanitizer in the test command).

struct CrashCase {
    const char* name;
    std::string xml;
    XmlStatus status;
    int line;
    const char* found;
};

std::string Utf16BeWithInvalidPairLate()
{
    // A BOM, a start tag across byte 4,100, about 4 KB more, then D8 00 00 41: the
    // conversion fails while libxml2 has just grown its input buffer.
    std::string utf8 = "<r>" + std::string(2040, 'a') + "<elem attr='v'>" + std::string(2000, 'b');
    std::string out = "\xFE\xFF";
    for (char c : utf8) {
        out += '\0';
        out += c;
    }
    out += std::string("\xD8\x00\x00\x41", 4);
    out += std::string("\x00<\x00/\x00r\x00>", 8);
    return out;
}

std::string LargeShiftJisWithInvalidByte()
{
    std::string xml = "<?xml version='1.0' encoding='Shift_JIS'?>\n<r>\n";
    const std::string line = "<e>\x82\xA0\x82\xA2 text</e>\n"; // two kana
    const size_t lines = (size_t(2) << 20) / line.size();
    xml += Repeat(line, lines / 2);
    xml += "<e>\x85\x40</e>\n"; // 0x85 0x40 is unassigned even in Windows-31J
    xml += Repeat(line, lines / 2);
    return xml + "</r>\n";
}

// The 1-based line on which what first occurs in xml.
int LineOf(const std::string& xml, std::string_view what)
{
    const size_t at = xml.find(what);
    return 1 + static_cast<int>(std::count(xml.begin(), xml.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

const std::vector<CrashCase>& CrashCases()
{
    static const std::vector<CrashCase> cases = {
        {"Ucs4InOrder3412", std::string("\x00\x3C\x00\x00", 4), XmlStatus::EncodingError, 1,
         "UCS-4 text in the unsupported byte order 3412"},
        {"Ucs4InOrder2143", std::string("\x00\x00\x3C\x00", 4), XmlStatus::EncodingError, 1,
         "UCS-4 text in the unsupported byte order 2143"},
        {"Utf16InvalidPairAfterBufferGrows", Utf16BeWithInvalidPairLate(), XmlStatus::EncodingError, 1,
         "bytes invalid in the file's encoding (0xD8 0x00 0x00 0x41)"},
        {"LargeShiftJisWithInvalidByte", LargeShiftJisWithInvalidByte(), XmlStatus::EncodingError,
         LineOf(LargeShiftJisWithInvalidByte(), "\x85\x40"),
         "bytes invalid in the file's encoding (0x85 0x40 0x3C 0x2F)"},
    };
    return cases;
}

class XmlParserCrash : public testing::TestWithParam<CrashCase> {};

TEST_P(XmlParserCrash, EndsInAClearError)
{
    const CrashCase& c = GetParam();
    const XmlParseResult result = Parse(c.xml);
    EXPECT_EQ(result.status, c.status) << result.Description();
    EXPECT_EQ(result.line, c.line) << result.Description();
    EXPECT_EQ(result.found, c.found);
}

INSTANTIATE_TEST_SUITE_P(All, XmlParserCrash, testing::ValuesIn(CrashCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Exceptions never unwind through libxml2: each callback catches, the parse stops
// and the exception reaches the caller, with nothing delivered after it.

enum class Throw { Start, End, Text, Cdata, Comment, Pi, Doctype };

class CThrower : public IXmlContentHandler {
public:
    CThrower(Throw where, int at) : m_where(where), m_at(at) {}
    void StartElement(std::string_view, const XmlAttribute*, size_t) override { Event(Throw::Start); }
    void EndElement() override { Event(Throw::End); }
    void Characters(std::string_view) override { Event(Throw::Text); }
    void CdataSection(std::string_view, bool) override { Event(Throw::Cdata); }
    void Comment(std::string_view) override { Event(Throw::Comment); }
    void ProcessingInstruction(std::string_view, std::string_view) override { Event(Throw::Pi); }
    void DocumentType(std::string_view) override { Event(Throw::Doctype); }
    int m_events = 0;
    bool m_after = false; // an event arrived after the throw

private:
    void Event(Throw kind)
    {
        if (m_thrown)
            m_after = true;
        ++m_events;
        if (kind == m_where && --m_at == 0) {
            m_thrown = true;
            throw std::length_error("handler");
        }
    }
    Throw m_where;
    int m_at;
    bool m_thrown = false;
};

struct ThrowCase {
    const char* name;
    const char* xml;
    Throw where;
    int at;
};

const ThrowCase kThrowCases[] = {
    {"InStartTag", "<a><b/><c/></a>", Throw::Start, 2},
    {"InEndTag", "<a><b/><c/></a>", Throw::End, 1},
    {"InText", "<a>x<b/>y</a>", Throw::Text, 1},
    {"InCdata", "<a><![CDATA[x\r\ny]]><b/></a>", Throw::Cdata, 1},
    {"InComment", "<!--c--><a><!--d--><b/></a>", Throw::Comment, 2},
    {"InCommentAfterTheRoot", "<a/><!--c--><!--d-->", Throw::Comment, 1},
    {"InProcessingInstruction", "<?p x?><a><?q?><b/></a>", Throw::Pi, 2},
    {"InDoctype", "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>", Throw::Doctype, 1},
    {"CommentInsideAnEntity", "<!DOCTYPE a [<!ENTITY e '<!--c--><b/>'>]><a>&e;<c/></a>", Throw::Comment, 1},
    {"InsideAnEntity", "<!DOCTYPE a [<!ENTITY e '<b>t</b><c/>'>]><a>&e;&e;</a>", Throw::Start, 3},
    {"TextInsideAnEntity", "<!DOCTYPE a [<!ENTITY e '<b>t</b>'>]><a>&e;<c/></a>", Throw::Text, 1},
};

class XmlParserThrow : public testing::TestWithParam<ThrowCase> {};

TEST_P(XmlParserThrow, ReachesTheCallerAndStopsTheParse)
{
    const ThrowCase& c = GetParam();
    CThrower handler(c.where, c.at);
    EXPECT_THROW(CXmlParser::ParseBuffer(c.xml, handler), std::length_error);
    EXPECT_FALSE(handler.m_after);
}

INSTANTIATE_TEST_SUITE_P(All, XmlParserThrow, testing::ValuesIn(kThrowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// DTD defaults add nothing, so they cannot get round the attribute limit or the
// amplification guard.

TEST(XmlParserDtdDefaults, ManyNamespaceDefaultsOnOneElementAddNothing)
{
    std::string xml = "<!DOCTYPE e [<!ATTLIST e";
    for (int i = 0; i < 100000; ++i)
        xml += " xmlns:p" + std::to_string(i) + " CDATA 'u'";
    xml += ">]><e/>";
    CCounter counter;
    const XmlParseResult result = CXmlParser::ParseBuffer(xml, counter);
    ASSERT_TRUE(result) << result.Description();
    EXPECT_EQ(counter.m_attributes, 0u);
}

TEST(XmlParserDtdDefaults, NamespaceDefaultsOnManyElementsAddNothing)
{
    // 20,000 defaults on each of 100 elements took 14 s and wrote 33 MB.
    std::string xml = "<!DOCTYPE r [<!ATTLIST e";
    for (int i = 0; i < 20000; ++i)
        xml += " xmlns:p" + std::to_string(i) + " CDATA 'u'";
    xml += ">]><r>" + Repeat("<e/>", 100) + "</r>";
    CCounter counter;
    const XmlParseResult result = CXmlParser::ParseBuffer(xml, counter);
    ASSERT_TRUE(result) << result.Description();
    EXPECT_EQ(counter.m_elements, 101u);
    EXPECT_EQ(counter.m_attributes, 0u);
}

// ---------------------------------------------------------------------------
// The same malformed file gives the same message whatever the block size.

struct ChunkCase {
    const char* name;
    std::string xml;
};

// before and fault with a comment in front, so that fault starts offset bytes before
// a block boundary (4096 bytes, or the file reader's 1 MiB).
std::string AtBoundary(const std::string& before, const std::string& fault, size_t offset, size_t boundary = 4096)
{
    const std::string head = "<!--";
    const std::string tail = "-->\n";
    const size_t fill = boundary - offset - before.size() - head.size() - tail.size();
    return head + std::string(fill, 'c') + tail + before + fault;
}

std::string ShiftJisLine(int line)
{
    std::string xml = "<?xml version='1.0' encoding='Shift_JIS'?>\n<r>\n";
    for (int i = 3; i < line; ++i)
        xml += "<e>\x82\xA0</e>\n";
    return xml + "<e>\x85\x40</e>\n</r>\n";
}

const std::vector<ChunkCase>& ChunkCases()
{
    static const std::vector<ChunkCase> cases = {
        {"MismatchedEndTag", "<a>\n<b>\n</a>"},
        {"JunkAfterDocument", "<a/>\njunk"},
        {"JunkAcrossBlocks", AtBoundary("<a/>\n", "junk", 2)},
        {"ControlCharacter", "<a>\nx\x01</a>"},
        {"ControlCharacterAcrossBlocks", AtBoundary("<a>\n", "xy\x01z</a>", 1)},
        {"RepeatedPrefixedAttribute", "<r xmlns:p='u'\n p:a='1' p:a='2'/>"},
        {"UnsupportedVersion", "<?xml version=\"0.0\"?><a/>"},
        {"UndefinedEntity", "<a>\n&foo;</a>"},
        {"UndefinedEntityAcrossBlocks", AtBoundary("<a>\n", "&foo;</a>", 3)},
        {"UnquotedAttribute", "<a\n b=1/>"},
        {"TruncatedStartTag", "<a><b x='1'"},
        {"CdataEndInText", "<a>]]></a>"},
        {"CdataEndAcrossBlocks", AtBoundary("<a>", "]]></a>", 2)},
        {"InvalidUtf8", "<a>\nok\n\xC3\x28</a>"},
        {"InvalidUtf8AcrossBlocks", AtBoundary("<a>\n", "\xC3\x28</a>", 1)},
        {"NotationWithoutId", "<!DOCTYPE a [\n<!NOTATION n >]><a/>"},
        {"TextAfterDoctype", "<!DOCTYPE a>[<!ENTITY e 'x'>]><a/>"},
        {"InvalidUtf8InAName", "<a>\n<\x80s/></a>"},
        {"InvalidUtf8InAValue", "<a b='u\xFF'/>"},
        {"ShiftJisInvalidOnLine2", "<?xml version='1.0' encoding='Shift_JIS'?>\n<a>\x85\x40</a>"},
        {"ShiftJisInvalidOnLine5003", ShiftJisLine(5003)},
        {"JunkAcrossTheFileBlock", AtBoundary("<a/>\n", "junk", 2, CXmlParser::kBlockSize)},
        {"UndefinedEntityAcrossTheFileBlock", AtBoundary("<a>\n", "&foo;</a>", 3, CXmlParser::kBlockSize)},
    };
    return cases;
}

class XmlParserChunking : public testing::TestWithParam<ChunkCase> {};

TEST_P(XmlParserChunking, SameMessageForEveryBlockSize)
{
    const ChunkCase& c = GetParam();
    const XmlParseResult whole = Parse(c.xml, c.xml.size() + 1); // one block
    ASSERT_FALSE(whole);
    for (size_t blockSize : {size_t(1), size_t(7), size_t(4096), CXmlParser::kBlockSize}) {
        if (blockSize == 1 && c.xml.size() > 100000)
            continue; // a million single bytes would only take long
        const XmlParseResult r = Parse(c.xml, blockSize);
        EXPECT_EQ(r.Description(), whole.Description()) << "blocks of " << blockSize;
    }
}

INSTANTIATE_TEST_SUITE_P(All, XmlParserChunking, testing::ValuesIn(ChunkCases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
