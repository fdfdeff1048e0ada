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
    CSmallBlocks(std::string_view data, bool failing) : m_data(data), m_failing(failing) {}
    ssize_t Next(const char*& block) override
    {
        const size_t n = std::min<size_t>(3, m_data.size() - m_pos);
        if (n == 0 && m_failing) {
            errno = EIO;
            return -1;
        }
        block = m_data.data() + m_pos;
        m_pos += n;
        return static_cast<ssize_t>(n);
    }

private:
    std::string_view m_data;
    bool m_failing;
    size_t m_pos = 0;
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
