#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <string_view>

#include "support/EventLog.h"
#include "xml/XmlBlockSource.h"
#include "xml/XmlParseSession.h"

namespace {

// A document in memory in blocks of 3 bytes; a read error in place of the end when
// failing.
class CSmallBlocks : public IXmlBlockSource {
public:
    CSmallBlocks(std::string_view data, bool failing) : m_blocks(data, 3), m_failing(failing) {}
    ssize_t Next(const char*& block) override
    {
        const ssize_t n = m_blocks.Next(block);
        if (n == 0 && m_failing) {
            errno = EIO;
            return -1;
        }
        return n;
    }

private:
    CXmlBufferSource m_blocks;
    bool m_failing;
};

// Notes whether the session had its context at each start tag.
class CContextWatch : public CEventLog {
public:
    void StartElement(std::string_view name, const XmlAttribute* attributes, size_t count) override
    {
        m_withContext = m_withContext && m_session && m_session->Context();
        CEventLog::StartElement(name, attributes, count);
    }
    const CXmlParseSession* m_session = nullptr;
    bool m_withContext = true;
};

} // namespace

// The context is the session's only while Run parses: after Run has returned, in
// every way it can, nothing points at the freed context.
TEST(XmlParseSession, TheContextLivesOnlyWhileRunParses)
{
    const struct {
        const char* name;
        std::string_view xml;
        bool readError;
        size_t throwAt;
        XmlStatus status;
    } cases[] = {
        {"parsed", "<a><b x='1'/>t</a>", false, 0, XmlStatus::Ok},
        {"not well-formed", "<a><b></a>", false, 0, XmlStatus::SyntaxError},
        {"read error", "<a><b/>", true, 0, XmlStatus::FileError},
        {"handler throws", "<a><b/><c/></a>", false, 3, XmlStatus::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CContextWatch handler;
        handler.m_throwAt = c.throwAt;
        CXmlParseSession session(handler);
        handler.m_session = &session;
        CSmallBlocks source(c.xml, c.readError);
        EXPECT_EQ(session.Context(), nullptr);
        if (c.throwAt) {
            EXPECT_THROW(session.Run(source), std::bad_alloc);
        } else {
            EXPECT_EQ(session.Run(source).status, c.status);
        }
        EXPECT_GE(handler.m_elements, 1u);
        EXPECT_TRUE(handler.m_withContext);
        EXPECT_EQ(session.Context(), nullptr);
    }
}

// A text (character data and CDATA between two other events) or a start tag's attributes
// (names and values) longer than the block limit end the parse with a limit error on
// their line; at the limit they load. (The limit is 4 GiB less two bytes; lowered here.)
TEST(XmlParseSession, TextsAndAttributesOverTheBlockLimitFail)
{
    const struct {
        const char* name;
        std::string_view xml;
        XmlStatus status;
        const char* found;
    } cases[] = {
        {"text", "<a>\n<b>0123456789x</b></a>", XmlStatus::LimitError, "a text longer than 10 bytes"},
        {"text across CDATA", "<a>\n01234<![CDATA[56789]]>x</a>", XmlStatus::LimitError, "a text longer than 10 bytes"},
        {"texts either side of a comment", "<a>\n01234<!-- c --><![CDATA[56789]]>x</a>", XmlStatus::Ok, ""},
        {"text at the limit (its line end counts)", "<a>\n012345678</a>", XmlStatus::Ok, ""},
        {"texts between tags", "<a>\n01234567<b/>89012345</a>", XmlStatus::Ok, ""},
        {"attributes", "<a>\n<b x='12345' y='6789'/></a>", XmlStatus::LimitError,
         "a start tag whose attributes take more than 10 bytes"},
        {"attributes at the limit", "<a>\n<b x='1234' y='5678'/></a>", XmlStatus::Ok, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CEventLog handler;
        CXmlParseSession session(handler);
        session.SetBlockLimit(10);
        CSmallBlocks source(c.xml, false);
        const XmlParseResult result = session.Run(source);
        EXPECT_EQ(result.status, c.status) << result.Description();
        if (c.status == XmlStatus::Ok)
            continue;
        EXPECT_EQ(result.line, 2);
        EXPECT_EQ(result.found, c.found);
        EXPECT_EQ(result.expected, c.name[0] == 't'
                                       ? "shorter texts (this program's limit)"
                                       : "fewer or shorter attributes on one element (this program's limit)");
    }
}
