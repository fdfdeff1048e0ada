// XML Schema validation of a loaded document: each kind of problem reported at its
// item (and property) with libxml2's message, namespaces resolved from the store's
// prefixed names, includes and imports, and the same verdicts as xmllint --schema.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "validate/ValidationFixture.h"

namespace {

// The macro must expand to a string literal naming the folder of the schema files. SchemaPath adds
// the slash between it and the file name.
constexpr const char* kDataDir = VELTRIN_VALIDATE_DATA;

// A catalogue of books: the schema most cases use.
constexpr const char* kCatalog = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="catalog">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="book" type="bookType" maxOccurs="unbounded"/>
      </xs:sequence>
      <xs:attribute name="version" type="xs:decimal"/>
    </xs:complexType>
    <xs:key name="bookId"><xs:selector xpath="book"/><xs:field xpath="@id"/></xs:key>
    <xs:keyref name="seeAlso" refer="bookId"><xs:selector xpath="book"/><xs:field xpath="@see"/></xs:keyref>
  </xs:element>
  <xs:complexType name="bookType">
    <xs:sequence>
      <xs:element name="title" type="xs:string"/>
      <xs:element name="price" type="priceType"/>
      <xs:element name="note" type="xs:string" minOccurs="0" nillable="true"/>
    </xs:sequence>
    <xs:attribute name="id" type="xs:string" use="required"/>
    <xs:attribute name="see" type="xs:string"/>
    <xs:attribute name="lang">
      <xs:simpleType>
        <xs:restriction base="xs:string">
          <xs:enumeration value="en"/>
          <xs:enumeration value="fr"/>
        </xs:restriction>
      </xs:simpleType>
    </xs:attribute>
  </xs:complexType>
  <xs:complexType name="ebookType">
    <xs:complexContent>
      <xs:extension base="bookType">
        <xs:sequence><xs:element name="url" type="xs:anyURI"/></xs:sequence>
      </xs:extension>
    </xs:complexContent>
  </xs:complexType>
  <xs:simpleType name="priceType">
    <xs:restriction base="xs:decimal">
      <xs:minInclusive value="0"/>
      <xs:fractionDigits value="2"/>
    </xs:restriction>
  </xs:simpleType>
</xs:schema>)";

// A macro and not a constant, because adjacent string literals are joined only when they stand as
// literals: "<catalog " XSI R"(>..." becomes one document at compile time. A document needs it
// when it uses xsi:type or xsi:nil, whose prefix would otherwise be undeclared.
#define XSI "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""

// One row feeds two tests. ReportsEachProblemAtItsItem compares the problems word for word;
// GivesXmllintsVerdict ignores them and asks only whether both validators agree on valid or not.
struct XsdCase {
    // Becomes the last part of the test's name, so it must be unique and may hold only letters,
    // digits and underscores.
    const char* name;
    // The ending alone decides, so an inline schema must not end in ".xsd". Those below end in
    // "</xs:schema>".
    const char* schema; // text, or a file under data/ when it ends in .xsd
    // Line breaks inside the raw literals stay in the document as white space between elements,
    // which element-only content allows. Escapes are resolved once, by the loader: "&amp;#38;"
    // arrives as "&#38;", five characters long, so it fits a length of 5 and breaks a length of 1,
    // while "&amp;&amp;" arrives as "&&" and counts as 2.
    const char* document;
    // Each entry is a path, a colon with a space, and the message, in the order of reporting. An
    // empty list means that the document must be Valid; anything in it means Invalid.
    std::vector<std::string> problems;
};

// A number in a path counts siblings of the same name: DuplicateKey points at book[2], since the
// repeated "b1" is on the second book. The path keeps names as the document writes them, while the
// message gives the resolved one: "p:person" in the path is "{urn:people}person" in the text. One
// value can break several rules: in Facets, -1.999 is below 0 and has three fraction digits where
// two are allowed, so the same price has two lines. Most namespace rows differ only in how a
// prefix or a default declaration qualifies the local element x.
const XsdCase kXsdCases[] = {
    {"Valid",
     kCatalog,
     R"(<catalog version="1.0"><book id="b1" lang="en"><title>XML &amp; You</title><price>12.50</price></book>
        <book id="b2" see="b1"><title>Two</title><price>0</price><note>kept</note></book></catalog>)",
     {}},
    {"UnexpectedElement",
     kCatalog,
     R"(<catalog><book id="b1"><title>A</title><price>1</price><author>me</author></book></catalog>)",
     {"/catalog[1]/book[1]/author[1]: Element 'author': This element is not expected. Expected is ( note )."}},
    {"MissingElement",
     kCatalog,
     R"(<catalog><book id="b1"><title>A</title></book></catalog>)",
     {"/catalog[1]/book[1]: Element 'book': Missing child element(s). Expected is ( price )."}},
    {"WrongType",
     kCatalog,
     R"(<catalog version="one"><book id="b1"><title>A</title><price>cheap</price></book></catalog>)",
     {"/catalog[1]/@version: Element 'catalog', attribute 'version': 'one' is not a valid value of the atomic type "
      "'xs:decimal'.",
      "/catalog[1]/book[1]/price[1]: Element 'price': 'cheap' is not a valid value of the atomic type 'priceType'."}},
    {"AttributeNotAllowed",
     kCatalog,
     R"(<catalog><book id="b1" colour="red"><title>A</title><price>1</price></book></catalog>)",
     {"/catalog[1]/book[1]/@colour: Element 'book', attribute 'colour': The attribute 'colour' is not allowed."}},
    {"AttributeMissing",
     kCatalog,
     R"(<catalog><book><title>A</title><price>1</price></book></catalog>)",
     {"/catalog[1]/book[1]: Element 'book': The attribute 'id' is required but missing.",
      "/catalog[1]/book[1]: Element 'book': Not all fields of key identity-constraint 'bookId' evaluate to a node."}},
    {"Facets",
     kCatalog,
     R"(<catalog><book id="b1" lang="de"><title>A</title><price>-1.999</price></book></catalog>)",
     {"/catalog[1]/book[1]/@lang: Element 'book', attribute 'lang': [facet 'enumeration'] The value 'de' is not an "
      "element of the set {'en', 'fr'}.",
      "/catalog[1]/book[1]/price[1]: Element 'price': [facet 'minInclusive'] The value '-1.999' is less than the "
      "minimum value allowed ('0').",
      "/catalog[1]/book[1]/price[1]: Element 'price': [facet 'fractionDigits'] The value '-1.999' has more fractional "
      "digits than are allowed ('2')."}},
    {"DuplicateKey",
     kCatalog,
     R"(<catalog><book id="b1"><title>A</title><price>1</price></book>
        <book id="b1"><title>B</title><price>2</price></book></catalog>)",
     {"/catalog[1]/book[2]: Element 'book': Duplicate key-sequence ['b1'] in key identity-constraint 'bookId'."}},
    // libxml2 checks key references at the end of the constraint's element and does
    // not say which element refers: the problem is that element's.
    {"KeyrefWithoutKey",
     kCatalog,
     R"(<catalog><book id="b1" see="b9"><title>A</title><price>1</price></book></catalog>)",
     {"/catalog[1]: Element 'book': No match found for key-sequence ['b9'] of keyref 'seeAlso'."}},
    {"XsiTypeExtends",
     kCatalog,
     "<catalog " XSI R"(><book xsi:type="ebookType" id="e1"><title>A</title><price>1</price>
        <url>http://example.com/a</url></book><book id="b2"><title>B</title><price>2</price><url>x</url></book></catalog>)",
     {"/catalog[1]/book[2]/url[1]: Element 'url': This element is not expected. Expected is ( note )."}},
    {"XsiTypeUnknown",
     kCatalog,
     "<catalog " XSI R"(><book xsi:type="audioType" id="a1"><title>A</title><price>1</price></book></catalog>)",
     {"/catalog[1]/book[1]/@xsi:type: Element 'book', attribute '{http://www.w3.org/2001/XMLSchema-instance}type': "
      "The QName value 'audioType' of the xsi:type attribute does not resolve to a type definition."}},
    {"XsiNil",
     kCatalog,
     "<catalog " XSI R"(><book id="b1"><title>A</title><price>1</price><note xsi:nil="true"/></book>
        <book id="b2"><title>B</title><price>2</price><note xsi:nil="true">not empty</note></book>
        <book id="b3"><title xsi:nil="true"/><price>3</price></book></catalog>)",
     {"/catalog[1]/book[2]/note[1]: Element 'note': Neither character nor element content is allowed because the "
      "element is 'nilled'.",
      "/catalog[1]/book[3]/title[1]: Element 'title': The element is not 'nillable'."}},
    // Values reach the validator as they stand, an ampersand and the text "&#38;" itself
    // included, each of several on one element with its own length.
    {"AmpersandsInValues",
     R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"><xs:element name="a"><xs:complexType>
        <xs:attribute name="v"><xs:simpleType><xs:restriction base="xs:string"><xs:length value="5"/>
        </xs:restriction></xs:simpleType></xs:attribute>
        <xs:attribute name="w"><xs:simpleType><xs:restriction base="xs:string"><xs:length value="1"/>
        </xs:restriction></xs:simpleType></xs:attribute>
        <xs:attribute name="z"><xs:simpleType><xs:restriction base="xs:string"><xs:pattern value="a&amp;&amp;b"/>
        </xs:restriction></xs:simpleType></xs:attribute></xs:complexType></xs:element></xs:schema>)",
     R"(<a v="&amp;#38;" w="x" z="a&amp;&amp;b"/>)",
     {}},
    {"AmpersandsInValuesChecked",
     R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"><xs:element name="a"><xs:complexType>
        <xs:attribute name="v"><xs:simpleType><xs:restriction base="xs:string"><xs:length value="1"/>
        </xs:restriction></xs:simpleType></xs:attribute>
        <xs:attribute name="z"><xs:simpleType><xs:restriction base="xs:string"><xs:length value="1"/>
        </xs:restriction></xs:simpleType></xs:attribute></xs:complexType></xs:element></xs:schema>)",
     R"(<a v="&amp;#38;" z="&amp;&amp;"/>)",
     {"/a[1]/@v: Element 'a', attribute 'v': [facet 'length'] The value '&#38;' has a length of '5'; this differs "
      "from the allowed length of '1'.",
      "/a[1]/@z: Element 'a', attribute 'z': [facet 'length'] The value '&&' has a length of '2'; this differs from "
      "the allowed length of '1'."}},
    {"TargetNamespacePrefixed",
     R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:t" xmlns="urn:t"
         elementFormDefault="qualified" attributeFormDefault="unqualified">
        <xs:element name="r"><xs:complexType><xs:sequence><xs:element name="x" type="xs:int"/></xs:sequence>
        <xs:attribute name="a" type="xs:int"/></xs:complexType></xs:element></xs:schema>)",
     R"(<t:r xmlns:t="urn:t" a="1"><t:x>7</t:x></t:r>)",
     {}},
    {"TargetNamespaceDefault",
     R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:t" xmlns="urn:t"
         elementFormDefault="qualified">
        <xs:element name="r"><xs:complexType><xs:sequence><xs:element name="x" type="xs:int"/></xs:sequence>
        </xs:complexType></xs:element></xs:schema>)",
     R"(<r xmlns="urn:t"><x>seven</x></r>)",
     {"/r[1]/x[1]: Element '{urn:t}x': 'seven' is not a valid value of the atomic type 'xs:int'."}},
    {"TargetNamespaceUnqualifiedLocals",
     R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:t" xmlns="urn:t">
        <xs:element name="r"><xs:complexType><xs:sequence><xs:element name="x" type="xs:int"/></xs:sequence>
        </xs:complexType></xs:element></xs:schema>)",
     R"(<t:r xmlns:t="urn:t"><x>1</x></t:r>)",
     {}},
    {"TargetNamespaceQualifiedWhereUnqualified",
     R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:t" xmlns="urn:t">
        <xs:element name="r"><xs:complexType><xs:sequence><xs:element name="x" type="xs:int"/></xs:sequence>
        </xs:complexType></xs:element></xs:schema>)",
     R"(<r xmlns="urn:t"><x>1</x></r>)",
     {"/r[1]/x[1]: Element '{urn:t}x': This element is not expected. Expected is ( x )."}},
    {"WrongNamespace",
     R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:t"><xs:element name="r"/>
        </xs:schema>)",
     R"(<r xmlns="urn:other"/>)",
     {"/r[1]: Element '{urn:other}r': No matching global declaration available for the validation root."}},
    {"NamespaceRedeclaredBelow",
     R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:t" xmlns="urn:t"
         elementFormDefault="qualified">
        <xs:element name="r"><xs:complexType><xs:sequence><xs:any namespace="##other" processContents="skip"/>
        <xs:element name="x" type="xs:int"/></xs:sequence></xs:complexType></xs:element></xs:schema>)",
     R"(<p:r xmlns:p="urn:t"><p:y xmlns:p="urn:elsewhere"><p:z/></p:y><p:x>1</p:x></p:r>)",
     {}},
    // As a namespace-aware parser says it; the name then stands whole, in no namespace.
    {"UndeclaredPrefix",
     kCatalog,
     R"(<catalog><q:book id="b1"/></catalog>)",
     {"/catalog[1]/q:book[1]: Namespace prefix q on book is not defined",
      "/catalog[1]/q:book[1]: Element 'q:book': This element is not expected. Expected is ( book )."}},
    {"QualifiedAttribute",
     R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:t" xmlns="urn:t">
        <xs:attribute name="g" type="xs:int"/>
        <xs:element name="r"><xs:complexType><xs:attribute ref="g"/></xs:complexType></xs:element></xs:schema>)",
     R"(<r xmlns="urn:t" xmlns:t="urn:t" t:g="x"/>)",
     {"/r[1]/@t:g: Element '{urn:t}r', attribute '{urn:t}g': 'x' is not a valid value of the atomic type 'xs:int'."}},
    {"UndeclaredAttributePrefix",
     kCatalog,
     R"(<catalog q:x="1"><book id="b1"><title>A</title><price>1</price></book></catalog>)",
     {"/catalog[1]/@q:x: Namespace prefix q for x on catalog is not defined",
      "/catalog[1]/@q:x: Element 'catalog', attribute 'q:x': The attribute 'q:x' is not allowed."}},
    {"IncludeAndImport",
     "library.xsd",
     R"(<library xmlns="urn:library" xmlns:p="urn:people"><book isbn="9780000000000"><title>A</title>
        <year>1999</year></book><p:person born="1970-01-01">Ann</p:person></library>)",
     {}},
    {"IncludedAndImportedTypes",
     "library.xsd",
     R"(<library xmlns="urn:library" xmlns:p="urn:people"><book isbn="978"><title>A</title><year>1999</year></book>
        <p:person born="yesterday">Ann</p:person></library>)",
     {"/library[1]/book[1]/@isbn: Element '{urn:library}book', attribute 'isbn': [facet 'pattern'] The value '978' "
      "is not accepted by the pattern '[0-9]{13}'.",
      "/library[1]/p:person[1]/@born: Element '{urn:people}person', attribute 'born': 'yesterday' is not a valid value "
      "of the atomic type 'xs:date'."}},
};

// Each row runs in a new fixture with its own folder and tree, so the fixed name "schema.xsd" can
// serve all inline schemas.
class XsdValidationTest : public ValidationFixture, public testing::WithParamInterface<XsdCase> {
protected:
    // The schema's path: a data file, or the inline text written beside the document.
    std::string SchemaPath(const XsdCase& c)
    {
        // Copied into a string, because the row holds a plain pointer and the test below needs its
        // length and its last characters.
        const std::string schema = c.schema;
        // The length is checked first: size() is unsigned, so for a text shorter than four
        // characters the subtraction would wrap round and substr would throw. "library.xsd" has 11
        // characters, so the part from position 7 is ".xsd" and the name is taken as a file.
        if (schema.size() > 4 && schema.substr(schema.size() - 4) == ".xsd")
            return std::string(kDataDir) + "/" + schema;
        // The fixed name ends in .xsd whatever the row, so xmllint is called with --schema. A data
        // file is used where it lies instead, so that relative locations in it are looked up in
        // the data folder and not in the test's own.
        return WriteSchema("schema.xsd", schema);
    }
};

// Checks the full outcome of a row: the status, the problems with their places, and the absence of
// any message about the schema itself.
TEST_P(XsdValidationTest, ReportsEachProblemAtItsItem)
{
    const XsdCase& c = GetParam();
    // May come before Load, since the two write different files, "schema.xsd" and "doc.xml".
    const std::string schema = SchemaPath(c);
    // Several documents here are invalid or use undeclared prefixes, yet the loader must accept
    // them all: judging them is the validator's work. If loading fails, the texts of the scripted
    // prompt are printed and the test stops, as a verdict would mean nothing.
    ASSERT_TRUE(Load(c.document)) << Lines(m_prompt.Texts());
    // The overload that takes a path, because the schema may be a data file that is not to be
    // written by the test.
    const CValidated result = Validate(schema);
    // The expected status is derived from the row, so it cannot disagree with the problem list.
    // Failed is not expected for any row; if it occurs, the printed messages tell why the schema
    // could not be used.
    EXPECT_EQ(result.status, c.problems.empty() ? ValidationStatus::Valid : ValidationStatus::Invalid)
        << Lines(result.messages);
    // The lists are compared as joined text, so one problem too many, one missing, or two in a
    // different order fails the row, even when the status is right.
    EXPECT_EQ(Lines(result.problems), Lines(c.problems));
    // Messages also carry warnings about the schema, so a schema that compiles but draws a warning
    // fails here too.
    EXPECT_TRUE(result.messages.empty()) << Lines(result.messages);
}

// Guards against expectations in the table that merely repeat the engine's behaviour: a row passes
// here only when a separate program comes to the same verdict. The wording and the places of the
// problems are not compared.
TEST_P(XsdValidationTest, GivesXmllintsVerdict)
{
    const XsdCase& c = GetParam();
    const std::string schema = SchemaPath(c);
    // Needed for both sides: it fills the tree that the engine validates and writes the file that
    // xmllint reads.
    ASSERT_TRUE(Load(c.document));
    // The last statement of the test, because a missing xmllint makes the helper skip and return
    // only from itself. As this is a test of its own, the skip leaves the word-for-word check of
    // the same row untouched.
    ExpectXmllintsVerdict(schema);
}

// The generator turns the row's name into the test's name, as in
// Cases/XsdValidationTest.GivesXmllintsVerdict/Facets, so a failing or filtered row can be found
// without counting. A row added to the table is run by both tests with no further change.
INSTANTIATE_TEST_SUITE_P(Cases, XsdValidationTest, testing::ValuesIn(kXsdCases),
                         [](const testing::TestParamInfo<XsdCase>& info) { return std::string(info.param.name); });

} // namespace
