// Schemas that cannot be used: absent, unreadable, broken (each message with its
// file and line), of a kind that cannot be told, or reaching for the network. A
// location that is not a local file is refused with its own message, and a loopback
// listener shows that no connection is ever made.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/TextServices.h"
#include "model/StringTable.h"
#include "validate/SchemaChoice.h"
#include "validate/ValidationFixture.h"
#include "validate/ValidationJob.h"

namespace {

// Well formed, so Load succeeds and a Failed status in the tests using it comes from the schema.
constexpr const char* kDocument = "<catalog><book/></catalog>";

// One row drives two tests: the first compares the messages, the second uses only the file and the
// schema. The name ends up in the test's name, so it has to be unique in the table and made of
// letters, digits or underscores.
struct BrokenCase {
    const char* name;
    const char* file; // written in the test's folder
    const char* schema;
    // The messages, with "DIR" for the test's folder.
    std::vector<std::string> messages;
};

const BrokenCase kBrokenCases[] = {
    {"XsdNotWellFormed",
     "s.xsd",
     "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n<xs:element name=\"a\"\n</xs:schema>\n",
     {"The schema \"DIR/s.xsd\" has errors and cannot be used.", "DIR/s.xsd:3: error parsing attribute name",
      "DIR/s.xsd:3: attributes construct error", "DIR/s.xsd:3: Couldn't find end of Start Tag element line 2",
      "Failed to parse the XML resource 'DIR/s.xsd'."}},
    {"XsdUnresolvedType",
     "s.xsd",
     "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n<xs:element name=\"a\" type=\"xs:nonsense\"/>\n"
     "</xs:schema>\n",
     {"The schema \"DIR/s.xsd\" has errors and cannot be used.",
      "DIR/s.xsd:2: element decl. 'a', attribute 'type': The QName value "
      "'{http://www.w3.org/2001/XMLSchema}nonsense' does not resolve to a(n) type definition."}},
    {"XsdIncludeMissing",
     "s.xsd",
     "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n<xs:include schemaLocation=\"gone.xsd\"/>\n"
     "</xs:schema>\n",
     {"The schema \"DIR/s.xsd\" has errors and cannot be used.", "failed to load external entity \"DIR/gone.xsd\"",
      "DIR/s.xsd:2: Element '{http://www.w3.org/2001/XMLSchema}include': Failed to load the document 'DIR/gone.xsd' "
      "for inclusion."}},
    {"RelaxNgNotWellFormed",
     "s.rng",
     "<element name=\"catalog\" xmlns=\"http://relaxng.org/ns/structure/1.0\">\n<empty/>\n",
     {"The schema \"DIR/s.rng\" has errors and cannot be used.",
      "DIR/s.rng:3: Premature end of data in tag element line 1", "xmlRelaxNGParse: could not load DIR/s.rng"}},
    {"RelaxNgNoPattern",
     "s.rng",
     "<element name=\"catalog\" xmlns=\"http://relaxng.org/ns/structure/1.0\">\n<nonsense/>\n</element>\n",
     {"The schema \"DIR/s.rng\" has errors and cannot be used.",
      "DIR/s.rng:2: Unexpected node nonsense is not a pattern"}},
    {"DtdSyntax",
     "s.dtd",
     "<!ELEMENT catalog (book+)>\n<!ELEMENT book (title\n",
     {"The schema \"DIR/s.dtd\" has errors and cannot be used.", "DIR/s.dtd:3: ContentDecl : ',' '|' or ')' expected",
      "DIR/s.dtd:3: expected '>'"}},
    {"UnknownKind",
     "s.txt",
     "just text",
     {"Cannot tell which kind of schema \"DIR/s.txt\" is: an XML Schema (.xsd), "
      "a RELAX NG schema (.rng) or a DTD (.dtd)."}},
};

// Each case gets a new fixture object with its own m_dir, m_tree and m_doc, so rows that reuse the
// name "s.xsd" do not see one another's files.
class BrokenSchemaTest : public ValidationFixture, public testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenSchemaTest, FailsWithItsMessages)
{
    const BrokenCase& c = GetParam();
    // The failure may come from choosing the schema or from running the job; Validate gives both
    // the same form, so one set of checks serves all rows.
    const CValidated result = Validate(c.file, c.schema, kDocument);
    EXPECT_EQ(result.status, ValidationStatus::Failed);
    std::vector<std::string> expected;
    // Taken by value, because the placeholder is replaced in place and the row in the table is
    // const.
    for (std::string message : c.messages) {
        // The search starts again from the beginning after each replacement, so it ends only when
        // the folder's path does not contain "DIR" itself. The last message of XsdIncludeMissing
        // holds two placeholders, so its loop replaces twice and stops at the third search.
        for (size_t at; (at = message.find("DIR")) != std::string::npos;)
            message.replace(at, 3, m_dir.Path());
        expected.push_back(message);
    }
    // Joining both lists makes a missing, extra or reordered message fail, and shows the two lists
    // whole when it does.
    EXPECT_EQ(Lines(result.messages), Lines(expected));
    // An unusable schema says nothing about the document, so its errors must stay in messages and
    // not appear as problems.
    EXPECT_TRUE(result.problems.empty());
}

// xmllint cannot use these schemas either (a failed compile, or an unknown kind it
// takes for an XML Schema).
TEST_P(BrokenSchemaTest, XmllintRefusesThemToo)
{
    const BrokenCase& c = GetParam();
    // Written on its own here, because both xmllint and the path overload of Validate need the
    // schema's path. Load must come before the xmllint call: it writes the document and sets
    // m_documentPath.
    const std::string schema = WriteSchema(c.file, c.schema);
    ASSERT_TRUE(Load(kDocument));
    const std::optional<int> xmllint = Xmllint({XmllintOption(c.file), schema, m_documentPath});
    // The skip leaves the test body, so the engine's own check at the end runs only where xmllint
    // is installed.
    if (!xmllint)
        GTEST_SKIP() << "xmllint is not installed";
    EXPECT_NE(*xmllint, 0);
    // Validates the tree that is already loaded, with no second Load.
    EXPECT_EQ(Validate(schema).status, ValidationStatus::Failed);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenSchemaTest, testing::ValuesIn(kBrokenCases),
                         [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

TEST_F(ValidationFixture, SchemaThatCannotBeReadIsSaidWithTheReason)
{
    // A document is loaded so that the empty-tree failure cannot stand in for the unreadable
    // schema.
    ASSERT_TRUE(Load(kDocument));
    const std::string missing = m_dir.File("missing.xsd");
    CValidated result = Validate(missing);
    EXPECT_EQ(result.status, ValidationStatus::Failed);
    EXPECT_EQ(Lines(result.messages), "Cannot read the schema \"" + missing + "\": No such file or directory.\n");
    // The folder exists but is not a file, which gives a second reason. Both reasons are the
    // system's own error texts, followed by a full stop.
    result = Validate(m_dir.Path());
    EXPECT_EQ(Lines(result.messages), "Cannot read the schema \"" + m_dir.Path() + "\": Is a directory.\n");
}

TEST_F(ValidationFixture, EmptyDocumentHasNothingToValidate)
{
    // No Load comes first, so m_tree is empty. The choice is built by hand as an XML Schema,
    // although "<x/>" is not one; the single message expected therefore also shows that the empty
    // document is reported and not the schema.
    CValidationJob job(m_tree, SchemaChoice{SchemaKind::Xsd, {{WriteSchema("s.xsd", "<x/>"), {}}}, false, {}});
    const CValidationResult& result = job.Run();
    EXPECT_EQ(result.status, ValidationStatus::Failed);
    EXPECT_EQ(Lines(result.messages), std::string(str::kValidateNothing) + "\n");
}

// A TCP listener on the loopback interface: any connection made to it waits in its
// queue, where NoConnectionWaits looks.
class CLoopbackListener {
public:
    // A constructor has no result to return, so a failed step leaves m_port at 0 and the test asks
    // Listening.
    CLoopbackListener()
    {
        // Non-blocking, since accept on an empty queue would otherwise wait forever, and an empty
        // queue is the outcome the tests expect. Close-on-exec keeps the socket out of child
        // processes.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        // Zeroed, so the port is 0 and the system picks a free one; tests running side by side do
        // not compete for a fixed port.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The order is fixed: the chosen port can be read back only after bind, and connections
        // queue only after listen. On failure the descriptor is kept for the destructor to close.
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(m_fd, 8) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~CLoopbackListener()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Listening() const { return m_port != 0; }
    // An empty file name leaves the address ending in its slash, ready for a name to be appended.
    std::string Url(const char* file) const { return "http://127.0.0.1:" + std::to_string(m_port) + "/" + file; }
    // The system completes a TCP connection before accept is called, so an attempt is found here
    // even after the client has gone. Ask Listening first: accept fails on a bad descriptor too,
    // which would read as no connection. A connection found is taken out of the queue, so a second
    // call may answer differently.
    bool NoConnectionWaits() const
    {
        const int connection = ::accept(m_fd, nullptr, nullptr);
        if (connection >= 0)
            ::close(connection);
        return connection < 0;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

struct NetworkCase {
    const char* name;
    const char* file;
    const char* schema; // "URL" stands for the listener's address of the file named after it
};

// In each row the refused file is "x" with the extension of the schema itself; the test builds its
// expected message from that.
const NetworkCase kNetworkCases[] = {
    {"XsdImport", "s.xsd",
     "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:import namespace=\"urn:x\" "
     "schemaLocation=\"URLx.xsd\"/><xs:element name=\"catalog\"/></xs:schema>"},
    {"XsdInclude", "s.xsd",
     "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:include schemaLocation=\"URLx.xsd\"/>"
     "<xs:element name=\"catalog\"/></xs:schema>"},
    {"RelaxNgExternalRef", "s.rng",
     "<element name=\"catalog\" xmlns=\"http://relaxng.org/ns/structure/1.0\"><externalRef href=\"URLx.rng\"/>"
     "</element>"},
    {"DtdExternalEntity", "s.dtd", "<!ENTITY % part SYSTEM \"URLx.dtd\">\n%part;\n<!ELEMENT catalog ANY>\n"},
};

class NetworkSchemaTest : public ValidationFixture, public testing::WithParamInterface<NetworkCase> {};

TEST_P(NetworkSchemaTest, RefusesTheLocationWithoutConnecting)
{
    const NetworkCase& c = GetParam();
    CLoopbackListener listener;
    // Without a working listener the last check would pass whatever the engine did.
    ASSERT_TRUE(listener.Listening());
    std::string schema = c.schema;
    const std::string url = listener.Url("");
    for (size_t at; (at = schema.find("URL")) != std::string::npos;)
        schema.replace(at, 3, url);
    const CValidated result = Validate(c.file, schema, kDocument);
    EXPECT_EQ(result.status, ValidationStatus::Failed);
    // Stops the test here, because front() on an empty vector is undefined.
    ASSERT_FALSE(result.messages.empty());
    // Drops the one-letter base name: "s.xsd" gives ".xsd", so the expected location is the
    // listener's address followed by "x.xsd". A longer file name in the table would break this.
    const std::string extension = std::string(c.file).substr(1);
    // Only the first message is fixed; what follows it is left open.
    EXPECT_EQ(result.messages.front(), text::Format(str::kSchemaNotLocal, {url + "x" + extension}));
    // Asked after the job has run to its end, when any attempt to connect would already have been
    // made.
    EXPECT_TRUE(listener.NoConnectionWaits());
}

INSTANTIATE_TEST_SUITE_P(Cases, NetworkSchemaTest, testing::ValuesIn(kNetworkCases),
                         [](const testing::TestParamInfo<NetworkCase>& info) { return std::string(info.param.name); });

TEST_F(ValidationFixture, DocumentsNetworkSchemaLocationIsRefused)
{
    CLoopbackListener listener;
    ASSERT_TRUE(listener.Listening());
    const std::string url = listener.Url("catalog.xsd");
    ASSERT_TRUE(Load("<catalog xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                     "xsi:noNamespaceSchemaLocation=\"" +
                     url + "\"/>"));
    std::string error;
    // No job is run: the refusal must come while the schema is being chosen from the document.
    EXPECT_FALSE(SchemaChoice::FromDocument(m_tree, m_documentPath, error));
    EXPECT_EQ(error, text::Format(str::kSchemaNotLocal, {url}));
    EXPECT_TRUE(listener.NoConnectionWaits());
}

} // namespace
