// DTD and RELAX NG validation, through libxml2's reader over the save format's text:
// each problem at its item (and property), and the same verdicts as
// xmllint --dtdvalid and xmllint --relaxng; the document's own DOCTYPE as xmllint
// --valid reads it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/TextServices.h"
#include "validate/ValidationFixture.h"

namespace {

// Shared by the DTD cases and, as dtd/catalog.dtd, by the DOCTYPE cases, so a change here can
// alter the expected problems of both. Only id is required on a book; see must match some id in
// the document, and lang is limited to en and fr.
constexpr const char* kCatalogDtd = R"(<!ELEMENT catalog (book+, note?)>
<!ATTLIST catalog version CDATA #IMPLIED>
<!ELEMENT book (title, price)>
<!ATTLIST book id ID #REQUIRED see IDREF #IMPLIED lang (en|fr) "en">
<!ELEMENT title (#PCDATA)>
<!ELEMENT price (#PCDATA)>
<!ELEMENT note (#PCDATA | b)*>
<!ELEMENT b (#PCDATA)>
)";

// Close to the DTD but not equal to it: there is no note element and no see attribute, version and
// price must be decimals, and a book may end with a comment element in urn:comments. A price of 0
// is the lowest accepted, which RelaxNgValid uses, while -3 in RelaxNgDatatype is refused.
constexpr const char* kCatalogRng = R"(<grammar xmlns="http://relaxng.org/ns/structure/1.0"
    datatypeLibrary="http://www.w3.org/2001/XMLSchema-datatypes">
  <start>
    <element name="catalog">
      <optional><attribute name="version"><data type="decimal"/></attribute></optional>
      <oneOrMore><ref name="book"/></oneOrMore>
    </element>
  </start>
  <define name="book">
    <element name="book">
      <attribute name="id"><data type="ID"/></attribute>
      <optional><attribute name="lang"><choice><value>en</value><value>fr</value></choice></attribute></optional>
      <element name="title"><text/></element>
      <element name="price"><data type="decimal"><param name="minInclusive">0</param></data></element>
      <optional><element name="c:comment" xmlns:c="urn:comments"><text/></element></optional>
    </element>
  </define>
</grammar>)";

// The messages are libxml2's, as its reader gives them (xmllint --stream shows the
// same): RELAX NG names the first attribute it refuses only (the save format writes
// properties in name order), and a reference to an unknown ID, checked at the end,
// is placed at the property that holds it.
struct ReaderCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    const char* schemaFile; // its extension gives the kind
    const char* schema;
    const char* document;
    // Each is the item's path, a colon and the message, in the order reported; an empty list means
    // the document is valid.
    std::vector<std::string> problems;
};

const ReaderCase kReaderCases[] = {
    {"DtdValid",
     "s.dtd",
     kCatalogDtd,
     R"(<catalog version="2"><book id="b1" lang="fr"><title>A &amp; B</title><price>1</price></book>
        <book id="b2" see="b1"><title>B</title><price>2</price></book><note>Mixed <b>bold</b> text</note></catalog>)",
     {}},
    {"DtdUndeclaredElement",
     "s.dtd",
     kCatalogDtd,
     R"(<catalog><book id="b1"><title>A</title><price>1</price></book><magazine/></catalog>)",
     {"/catalog[1]/magazine[1]: No declaration for element magazine",
      "/catalog[1]: Element catalog content does not follow the DTD, Misplaced magazine"}},
    {"DtdMissingChild",
     "s.dtd",
     kCatalogDtd,
     R"(<catalog><book id="b1"><title>A</title></book></catalog>)",
     {"/catalog[1]/book[1]: Element book content does not follow the DTD, Expecting more child"}},
    {"DtdAttributes",
     "s.dtd",
     kCatalogDtd,
     R"(<catalog><book id="b1" lang="de" colour="red"><title>A</title><price>1</price></book>
        <book><title>B</title><price>2</price></book></catalog>)",
     {"/catalog[1]/book[1]/@colour: No declaration for attribute colour of element book",
      "/catalog[1]/book[1]/@lang: Value \"de\" for attribute lang of book is not among the enumerated set",
      "/catalog[1]/book[2]: Element book does not carry attribute id"}},
    {"DtdIdentifiers",
     "s.dtd",
     kCatalogDtd,
     R"(<catalog><book id="b1" see="b9"><title>A</title><price>1</price></book>
        <book id="b1"><title>B</title><price>2</price></book></catalog>)",
     {"/catalog[1]/book[2]/@id: ID b1 already defined",
      "/catalog[1]/book[1]/@see: attribute see line 3 references an unknown ID \"b9\""}},
    {"RelaxNgValid",
     "s.rng",
     kCatalogRng,
     R"(<catalog version="1.5"><book id="b1"><title>A</title><price>0</price>
        <c:comment xmlns:c="urn:comments">fine</c:comment></book></catalog>)",
     {}},
    {"RelaxNgUnexpectedElement",
     "s.rng",
     kCatalogRng,
     R"(<catalog><book id="b1"><title>A</title><price>1</price><author>me</author></book></catalog>)",
     {"/catalog[1]/book[1]/author[1]: Did not expect element author there",
      "/catalog[1]/book[1]/author[1]: Did not expect text in element  TODO  content"}},
    {"RelaxNgMissingElement",
     "s.rng",
     kCatalogRng,
     R"(<catalog><book id="b1"><title>A</title></book></catalog>)",
     {"/catalog[1]/book[1]/title[1]: Expecting an element , got nothing"}},
    {"RelaxNgDatatype",
     "s.rng",
     kCatalogRng,
     R"(<catalog version="new"><book id="b1"><title>A</title><price>-3</price></book></catalog>)",
     {"/catalog[1]/@version: Invalid attribute version for element catalog",
      "/catalog[1]/book[1]/price[1]: Error validating datatype decimal",
      "/catalog[1]/book[1]/price[1]: Element price failed to validate content"}},
    {"RelaxNgAttributes",
     "s.rng",
     kCatalogRng,
     R"(<catalog><book id="b1" lang="de" colour="red"><title>A</title><price>1</price></book></catalog>)",
     {"/catalog[1]/book[1]/@colour: Invalid attribute colour for element book"}},
    {"RelaxNgNamespace",
     "s.rng",
     kCatalogRng,
     R"(<catalog><book id="b1"><title>A</title><price>1</price><c:comment xmlns:c="urn:other">x</c:comment></book>
        </catalog>)",
     {"/catalog[1]/book[1]/c:comment[1]: Did not expect element comment there",
      "/catalog[1]/book[1]/c:comment[1]: Did not expect text in element  TODO  content"}},
};

// WithParamInterface adds GetParam to the shared fixture, so each row of the table runs through
// both tests below.
class ReaderValidationTest : public ValidationFixture, public testing::WithParamInterface<ReaderCase> {};

TEST_P(ReaderValidationTest, ReportsEachProblemAtItsItem)
{
    const ReaderCase& c = GetParam();
    const CValidated result = Validate(c.schemaFile, c.schema, c.document);
    // Problems are findings about the document, while messages say why validation could not be
    // carried out. An invalid document must therefore give Invalid with no messages, just as a
    // valid one gives Valid.
    EXPECT_EQ(result.status, c.problems.empty() ? ValidationStatus::Valid : ValidationStatus::Invalid)
        << Lines(result.messages);
    // Both lists are joined into one text, so that a missing, extra or reordered problem fails and
    // the output shows the two lists whole.
    EXPECT_EQ(Lines(result.problems), Lines(c.problems));
    EXPECT_TRUE(result.messages.empty()) << Lines(result.messages);
}

// Compares only valid against invalid with the external tool, which guards the expectations in the
// table against being wrong in the same way as the code.
TEST_P(ReaderValidationTest, GivesXmllintsVerdict)
{
    const ReaderCase& c = GetParam();
    const std::string schema = WriteSchema(c.schemaFile, c.schema);
    ASSERT_TRUE(Load(c.document));
    ExpectXmllintsVerdict(schema);
}

// The lambda names each test after its row, as in
// Cases/ReaderValidationTest.GivesXmllintsVerdict/DtdValid, instead of by its index.
INSTANTIATE_TEST_SUITE_P(Cases, ReaderValidationTest, testing::ValuesIn(kReaderCases),
                         [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

// The DTD of the document's own DOCTYPE, as "auto" and the window's Validate take it:
// its internal subset, a SYSTEM file in a folder below the document's (the tests run
// elsewhere, so the file is found from the document's folder), or both.
struct DoctypeCase {
    const char* name;
    const char* document;
    std::vector<std::string> problems;
};

// SystemAndSubset shows that both halves are read. The file declares version, book, title and
// price, and the subset adds a required owner to catalog; the missing owner is then the only
// problem. Were the file ignored, book and the others would be undeclared.
const DoctypeCase kDoctypeCases[] = {
    {"SubsetValid",
     R"(<!DOCTYPE catalog [<!ELEMENT catalog (book+)> <!ELEMENT book (#PCDATA)>
        <!ATTLIST book id ID #REQUIRED>]><catalog><book id="b1">A</book></catalog>)",
     {}},
    {"SubsetInvalid",
     R"(<!DOCTYPE catalog [<!ELEMENT catalog (book+)> <!ELEMENT book (#PCDATA)>
        <!ATTLIST book id ID #REQUIRED>]><catalog><book>A</book><book id="b2"><b/></book></catalog>)",
     {"/catalog[1]/book[1]: Element book does not carry attribute id",
      "/catalog[1]/book[2]/b[1]: No declaration for element b",
      "/catalog[1]/book[2]: Element book was declared #PCDATA but contains non text nodes"}},
    {"SystemValid",
     R"(<!DOCTYPE catalog SYSTEM "dtd/catalog.dtd"><!-- a comment --><catalog version="1">
        <book id="b1"><title>A</title><price>1</price></book></catalog>)",
     {}},
    {"SystemInvalid",
     R"(<!DOCTYPE catalog SYSTEM "dtd/catalog.dtd"><catalog><book id="b1" lang="de"><title>A</title></book>
        </catalog>)",
     {"/catalog[1]/book[1]/@lang: Value \"de\" for attribute lang of book is not among the enumerated set",
      "/catalog[1]/book[1]: Element book content does not follow the DTD, Expecting more child"}},
    {"SystemAndSubset",
     R"(<!DOCTYPE catalog PUBLIC "-//Veltrin//DTD Catalog//EN" "dtd/catalog.dtd" [
        <!ATTLIST catalog owner CDATA #REQUIRED>]><catalog version="1">
        <book id="b1"><title>A</title><price>1</price></book></catalog>)",
     {"/catalog[1]: Element catalog does not carry attribute owner"}},
};

// Here the schema is not passed in but named by the document, so the DTD has to be on disk at the
// place the DOCTYPE gives.
class DoctypeValidationTest : public ValidationFixture, public testing::WithParamInterface<DoctypeCase> {
protected:
    void SetUp() override
    {
        // The folder has to exist before a file can be written into it. The DTD is written for the
        // subset rows too, which do not refer to it.
        std::filesystem::create_directories(m_dir.File("dtd"));
        WriteSchema("dtd/catalog.dtd", kCatalogDtd);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so neither test
        // works on a document that did not load.
        ASSERT_TRUE(Load(GetParam().document)) << Lines(m_prompt.Texts());
    }
};

TEST_P(DoctypeValidationTest, ReportsEachProblemAtItsItem)
{
    const DoctypeCase& c = GetParam();
    // Takes no schema argument: the choice comes from the loaded document's DOCTYPE alone.
    const CValidated result = ValidateNamed();
    EXPECT_EQ(result.status, c.problems.empty() ? ValidationStatus::Valid : ValidationStatus::Invalid)
        << Lines(result.messages);
    EXPECT_EQ(Lines(result.problems), Lines(c.problems));
    EXPECT_TRUE(result.messages.empty()) << Lines(result.messages);
}

TEST_P(DoctypeValidationTest, GivesXmllintsVerdict)
{
    // xmllint gets the document's path and no schema, so it too must find the DTD through the
    // DOCTYPE, relative to that file.
    const std::optional<int> xmllint = Xmllint({"--valid", m_documentPath});
    // No value means the tool could not be run, which is a skip and not a verdict.
    if (!xmllint)
        GTEST_SKIP() << "xmllint is not installed";
    // Fails in both directions: when xmllint accepts, with exit status 0, what was found invalid,
    // and when it refuses what was found valid.
    EXPECT_EQ(ValidateNamed().status == ValidationStatus::Valid, *xmllint == 0)
        << "xmllint's exit status: " << *xmllint;
}

INSTANTIATE_TEST_SUITE_P(Cases, DoctypeValidationTest, testing::ValuesIn(kDoctypeCases),
                         [](const testing::TestParamInfo<DoctypeCase>& info) { return std::string(info.param.name); });

// One unusable DTD and the messages it must give; the document is the same in each case.
struct DoctypeFailure {
    const char* name;
    const char* dtd;                   // written as dtd/bad.dtd; null for none
    std::vector<std::string> messages; // %s: the DTD's path
};

// A DOCTYPE's DTD that cannot be used: absent, broken (with its file and line), or
// itself reaching for the network. Nothing is validated.
TEST_F(ValidationFixture, DoctypesDtdThatCannotBeUsedSaysWhy)
{
    const DoctypeFailure cases[] = {
        {"Absent", nullptr, {"Cannot read the schema \"%s\": No such file or directory."}},
        {"Broken",
         "<!ELEMENT catalog (book+)>\n<!ELEMENT book (title,>\n",
         {"The schema \"%s\" has errors and cannot be used.", "%s:2: ContentDecl : Name or '(' expected"}},
        {"Network",
         "<!ENTITY % more SYSTEM \"http://127.0.0.1:9/more.dtd\">\n%more;\n",
         {"The schema location \"http://127.0.0.1:9/more.dtd\" is not a local file: schemas are read only from "
          "local files, never from the network."}},
    };
    std::filesystem::create_directories(m_dir.File("dtd"));
    for (const DoctypeFailure& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.File("dtd/bad.dtd");
        // Clears what the previous case wrote, so that Absent finds no file wherever it stands in
        // the table. Removing a file that is not there is no error, which the first pass needs.
        std::filesystem::remove(path);
        if (c.dtd)
            WriteSchema("dtd/bad.dtd", c.dtd);
        ASSERT_TRUE(Load("<!DOCTYPE catalog SYSTEM 'dtd/bad.dtd'><catalog/>"));
        const CValidated result = ValidateNamed();
        // Failed is not Invalid: no verdict on the document was reached, so the problem list must
        // be empty as well.
        EXPECT_EQ(result.status, ValidationStatus::Failed);
        std::vector<std::string> expected;
        // Puts the DTD's full path, known only at run time, in place of %s; the Network message
        // has none and stays as it is.
        for (const std::string& message : c.messages)
            expected.push_back(text::Format(message, {path}));
        EXPECT_EQ(Lines(result.messages), Lines(expected));
        EXPECT_TRUE(result.problems.empty());
    }
}

} // namespace
