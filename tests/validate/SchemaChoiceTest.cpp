// Which schema: a chosen file's kind, the locations a document's root element
// names (resolved against the document's folder, local files only), the DTD of its
// DOCTYPE, and which locations are local.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/TextServices.h"
#include "model/StringTable.h"
#include "validate/SchemaChoice.h"
#include "validate/ValidationFixture.h"
#include "validate/ValidationJob.h"

namespace {

// A schema file to write and the kind that must be found for it; the text is empty where the
// extension alone has to decide.
struct KindCase {
    const char* file;
    const char* text;
    SchemaKind kind;
};

// The extension is tried without regard to case, and the content only when the extension does not
// settle it. The empty a.XSD is still Xsd, while xsd.xml is recognised by its root's namespace and
// dtd.txt by the declaration after its comment.
TEST_F(ValidationFixture, ChosenSchemasKindFromItsExtensionOrItsFirstBytes)
{
    const KindCase cases[] = {
        {"a.xsd", "", SchemaKind::Xsd},
        {"a.XSD", "", SchemaKind::Xsd},
        {"a.rng", "", SchemaKind::RelaxNg},
        {"a.Rng", "", SchemaKind::RelaxNg},
        {"a.dtd", "", SchemaKind::Dtd},
        {"xsd.xml", "<?xml version='1.0'?><schema xmlns='http://www.w3.org/2001/XMLSchema'/>", SchemaKind::Xsd},
        {"rng.xml", "<grammar xmlns=\"http://relaxng.org/ns/structure/1.0\"/>", SchemaKind::RelaxNg},
        {"dtd.txt", "<!-- a DTD -->\n<!ELEMENT a EMPTY>", SchemaKind::Dtd},
        {"ent.ent", "<!ENTITY e 'x'>", SchemaKind::Dtd},
    };
    for (const KindCase& c : cases) {
        std::string error;
        const std::optional<SchemaChoice> choice = SchemaChoice::FromFile(WriteSchema(c.file, c.text), error);
        ASSERT_TRUE(choice) << c.file << ": " << error;
        EXPECT_EQ(choice->kind, c.kind) << c.file;
        EXPECT_EQ(choice->SchemaFile(), m_dir.File(c.file));
        // Set apart from a choice that the document itself names, as in the tests below.
        EXPECT_FALSE(choice->fromDocument);
    }
    // An extension that settles nothing and a root in no known schema namespace: there is no
    // choice, and the error names the file.
    std::string error;
    EXPECT_FALSE(SchemaChoice::FromFile(WriteSchema("a.xml", "<a/>"), error));
    EXPECT_EQ(error, text::Format(str::kSchemaKindUnknown, {m_dir.File("a.xml")}));
}

struct LocationCase {
    const char* name;
    const char* root;                // the document's root element
    std::vector<std::string> files;  // relative to the test's folder
    // Runs parallel to files, one namespace for each; "" stands for the schema of elements without
    // a namespace.
    std::vector<std::string> spaces; // their namespaces
    // Null where a choice is expected; files and spaces are then filled in instead.
    const char* error;               // the message when there is no choice
};

// A macro because it is joined to the neighbouring string literals at compile time; it carries its
// own quotes, so the attribute is written without them.
#define XSI_NS "\"http://www.w3.org/2001/XMLSchema-instance\""

TEST_F(ValidationFixture, DocumentsSchemaLocationsResolveAgainstItsFolder)
{
    // The attributes are known by their namespace, not their prefix: i: works when bound to the
    // XSI namespace, and xsi: bound to another one counts as naming nothing. Spaces around a
    // location are trimmed and escapes decoded, so " sub/my%20r.xsd " gives "sub/my r.xsd". Where
    // both attributes are present, the pairs come first and the schema without a namespace last.
    // None of these schema files is written, so choosing must not depend on their being there.
    const LocationCase cases[] = {
        {"NoNamespace", "<r xmlns:xsi=" XSI_NS " xsi:noNamespaceSchemaLocation=\"r.xsd\"/>", {"r.xsd"}, {""}, nullptr},
        {"EscapedSubfolder",
         "<r xmlns:xsi=" XSI_NS " xsi:noNamespaceSchemaLocation=\" sub/my%20r.xsd \"/>",
         {"sub/my r.xsd"},
         {""},
         nullptr},
        {"FileUrl",
         "<r xmlns:xsi=" XSI_NS " xsi:noNamespaceSchemaLocation=\"file:///abs/r.xsd\"/>",
         {"/abs/r.xsd"},
         {""},
         nullptr},
        {"OtherPrefix", "<r xmlns:i=" XSI_NS " i:noNamespaceSchemaLocation=\"r.xsd\"/>", {"r.xsd"}, {""}, nullptr},
        {"Pairs",
         "<r xmlns=\"urn:a\" xmlns:xsi=" XSI_NS " xsi:schemaLocation=\"urn:a a.xsd\n  urn:b ../b.xsd\"/>",
         {"a.xsd", "../b.xsd"},
         {"urn:a", "urn:b"},
         nullptr},
        {"PairsAndNoNamespace",
         "<r xmlns:xsi=" XSI_NS " xsi:schemaLocation=\"urn:a a.xsd\" xsi:noNamespaceSchemaLocation=\"n.xsd\"/>",
         {"a.xsd", "n.xsd"},
         {"urn:a", ""},
         nullptr},
        {"Unpaired",
         "<r xmlns:xsi=" XSI_NS " xsi:schemaLocation=\"urn:a a.xsd urn:b\"/>",
         {},
         {},
         "The xsi:schemaLocation \"urn:a a.xsd urn:b\" does not pair each namespace with a location."},
        {"Network",
         "<r xmlns:xsi=" XSI_NS " xsi:noNamespaceSchemaLocation=\"https://example.com/r.xsd\"/>",
         {},
         {},
         "The schema location \"https://example.com/r.xsd\" is not a local file: schemas are read only from local "
         "files, never from the network."},
        {"OtherHost",
         "<r xmlns:xsi=" XSI_NS " xsi:noNamespaceSchemaLocation=\"file://server/r.xsd\"/>",
         {},
         {},
         "The schema location \"file://server/r.xsd\" is not a local file: schemas are read only from local files, "
         "never from the network."},
        {"PrefixNotXsi",
         "<r xmlns:xsi=\"urn:not-xsi\" xsi:noNamespaceSchemaLocation=\"r.xsd\"/>",
         {},
         {},
         str::kSchemaNoneNamed},
        {"None", "<r a=\"1\"/>", {}, {}, str::kSchemaNoneNamed},
    };
    for (const LocationCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Load(c.root));
        const std::optional<SchemaChoice> choice = Named(c.error);
        // The rows with an error end here, since there is no choice to compare.
        if (!choice)
            continue;
        EXPECT_EQ(choice->kind, SchemaKind::Xsd);
        // Fatal on a mismatch, because the loop below indexes the files by the expected count.
        ASSERT_EQ(choice->files.size(), c.files.size());
        for (size_t i = 0; i < c.files.size(); ++i) {
            // An absolute path is expected unchanged; others are joined to the test's folder and
            // normalised, so "../b.xsd" ends up beside that folder.
            const std::string expected =
                c.files[i].front() == '/'
                    ? c.files[i]
                    : (std::filesystem::path(m_dir.Path()) / c.files[i]).lexically_normal().string();
            EXPECT_EQ(choice->files[i].path, expected);
            EXPECT_EQ(choice->files[i].nameSpace, c.spaces[i]);
        }
    }
}

// Has other fields than the DoctypeCase of ReaderValidationTest.cpp; the unnamed namespaces keep
// the two types apart while each file is compiled by itself.
struct DoctypeCase {
    const char* name;
    const char* document;
    const char* file;    // the DTD file, relative to the test's folder; "" for none
    // The text between "<!" and ">", without those marks.
    const char* doctype; // the declaration the reader is to read, %s the file's URL
    const char* error;   // the message when there is no choice
};

// Without an xsi: location, the document's own DOCTYPE: its internal subset, its
// SYSTEM file resolved against the document's folder (named by its URL to the
// reader), or both; never a location on the network.
TEST_F(ValidationFixture, DocumentsDoctypeNamesItsDtd)
{
    // In PublicEscapedAndSubset the location '../my%20r.dtd' is decoded and resolved to a path,
    // then written back as a full file URL in the same quotes, with the public identifier and the
    // subset left as they were. NameOnly has neither a subset nor a location, so it counts as
    // naming no schema.
    const DoctypeCase cases[] = {
        {"Subset", "<!DOCTYPE r [<!ELEMENT r EMPTY>]><r/>", "", "DOCTYPE r [<!ELEMENT r EMPTY>]", nullptr},
        {"System", "<!DOCTYPE r SYSTEM \"dtd/r.dtd\"><r/>", "dtd/r.dtd", "DOCTYPE r SYSTEM \"%s\"", nullptr},
        {"PublicEscapedAndSubset",
         "<!DOCTYPE r PUBLIC '-//X//DTD R//EN' '../my%20r.dtd' [<!ATTLIST r a CDATA #IMPLIED>]><r/>", "../my r.dtd",
         "DOCTYPE r PUBLIC '-//X//DTD R//EN' '%s' [<!ATTLIST r a CDATA #IMPLIED>]", nullptr},
        {"Network", "<!DOCTYPE r SYSTEM \"http://example.com/r.dtd\"><r/>", "", "",
         "The schema location \"http://example.com/r.dtd\" is not a local file: schemas are read only from local "
         "files, never from the network."},
        {"NameOnly", "<!DOCTYPE r><r/>", "", "", str::kSchemaNoneNamed},
    };
    for (const DoctypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Load(c.document)) << Lines(m_prompt.Texts());
        const std::optional<SchemaChoice> choice = Named(c.error);
        if (!choice)
            continue;
        EXPECT_EQ(choice->kind, SchemaKind::Dtd);
        const std::string file =
            *c.file ? (std::filesystem::path(m_dir.Path()) / c.file).lexically_normal().string() : std::string();
        EXPECT_EQ(choice->SchemaFile(), file);
        // A subset alone is a DTD choice without any file, so code that uses a choice cannot count
        // on files having a first element.
        EXPECT_EQ(choice->files.size(), *c.file ? 1U : 0U);
        // In the Subset row the expected text has no %s, so the URL made from the empty path does
        // not appear in it.
        EXPECT_EQ(choice->doctype, text::Format(c.doctype, {FileUrl(file)}));
    }
    // An xsi: location comes first.
    ASSERT_TRUE(Load("<!DOCTYPE r SYSTEM \"r.dtd\"><r xmlns:xsi=" XSI_NS " xsi:noNamespaceSchemaLocation=\"r.xsd\"/>"));
    const std::optional<SchemaChoice> choice = Named();
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->kind, SchemaKind::Xsd);
    EXPECT_EQ(choice->SchemaFile(), m_dir.File("r.xsd"));
    // The DOCTYPE is left out altogether, not kept beside the XSD.
    EXPECT_EQ(choice->doctype, "");
}

// Two namespaces' schemas named by one xsi:schemaLocation validate together.
TEST_F(ValidationFixture, SchemaLocationPairsValidateTogether)
{
    // The import gives no schemaLocation, so b:n can be resolved only if b.xsd is loaded because
    // the document's pair names it.
    WriteSchema("a.xsd", R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:a"
        xmlns:b="urn:b" elementFormDefault="qualified"><xs:import namespace="urn:b"/>
        <xs:element name="r"><xs:complexType><xs:sequence><xs:element ref="b:n"/></xs:sequence></xs:complexType>
        </xs:element></xs:schema>)");
    // Declares n as an xs:int. The document holds "x" there, so the expected problem appears only
    // when both schemas are in use.
    WriteSchema("b.xsd", R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:b">
        <xs:element name="n" type="xs:int"/></xs:schema>)");
    ASSERT_TRUE(Load("<r xmlns=\"urn:a\" xmlns:b=\"urn:b\" xmlns:xsi=" XSI_NS
                     " xsi:schemaLocation=\"urn:a a.xsd urn:b b.xsd\"><b:n>x</b:n></r>"));
    std::optional<SchemaChoice> choice = Named();
    ASSERT_TRUE(choice);
    CValidationJob job(m_tree, *choice);
    const CValidated result = Collect(job.Run());
    EXPECT_EQ(result.status, ValidationStatus::Invalid) << Lines(result.messages);
    // The path keeps the document's own prefix, b:n, while the message has the namespace in
    // braces.
    EXPECT_EQ(Lines(result.problems),
              "/r[1]/b:n[1]: Element '{urn:b}n': 'x' is not a valid value of the atomic type 'xs:int'.\n");
    // With several files, SchemaFile gives the first one named.
    EXPECT_EQ(job.Schema().SchemaFile(), m_dir.File("a.xsd"));
}

// A location is local when it has no scheme, or when it is a file URL with no host or with
// localhost. Schemes are matched without regard to case and need no slashes after them, so
// "urn:x-schema:a" and "c++:thing" are refused.
TEST(SchemaLocation, LocalOnlyWhenNoSchemeOrAFileUrlOfThisMachine)
{
    const std::pair<const char*, bool> cases[] = {
        {"a.xsd", true},
        {"sub/a b.xsd", true},
        {"/abs/a.xsd", true},
        {"file:///abs/a.xsd", true},
        {"FILE:///abs/a.xsd", true},
        {"file://localhost/abs/a.xsd", true},
        {"file:/abs/a.xsd", true},
        {"file://server/a.xsd", false},
        {"http://example.com/a.xsd", false},
        {"HTTPS://example.com/a.xsd", false},
        {"ftp://example.com/a.xsd", false},
        {"urn:x-schema:a", false},
        {"c++:thing", false},
        {"1http:/a", true}, // a scheme starts with a letter: this is a relative path
    };
    for (const auto& [location, local] : cases)
        EXPECT_EQ(IsLocalLocation(location), local) << location;
    // Resolving decodes the escapes, joins a relative location to the base folder and removes
    // "sub/..", in that way giving "/base/my a.xsd".
    EXPECT_EQ(LocalPathOf("sub/../my%20a.xsd", "/base"), "/base/my a.xsd");
    EXPECT_EQ(LocalPathOf("file://localhost/x/%C3%A9.xsd", "/base"), "/x/\xC3\xA9.xsd");
    // A location that is not local gives an empty path, which callers have to check for.
    EXPECT_EQ(LocalPathOf("http://example.com/a.xsd", "/base"), "");
    // The URL is placed between quotes in a DOCTYPE, so quotes and markup characters must be
    // escaped. The percent sign becomes %25, or decoding would take it for the start of an escape;
    // the next check makes the round trip back to the same path.
    EXPECT_EQ(FileUrl("/a b/\"c\"&<d>%.xsd"), "file:///a%20b/%22c%22%26%3Cd%3E%25.xsd");
    EXPECT_EQ(LocalPathOf(FileUrl("/a b/\"c\"&<d>%.xsd"), "/"), "/a b/\"c\"&<d>%.xsd");
}

} // namespace
