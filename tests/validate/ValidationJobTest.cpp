// The job as the window's pane drives it, for each kind of schema: steps that end
// at a deadline with progress, cancel, a tree changed under it; ten thousand
// problems each at its item and property; a document nested 100,000 levels deep.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/StringTable.h"
#include "model/XMLEditorDoc.h"
#include "store/TreeStore.h"
#include "validate/ProblemPaths.h"
#include "validate/SchemaChoice.h"
#include "validate/ValidationFixture.h"
#include "validate/ValidationJob.h"

namespace {

using Clock = CValidationJob::Clock;

// A list whose items must carry an integer n, in each schema language.
struct KindCase {
    const char* name;
    const char* file;
    // Accepts List(count, false) and finds one problem for each item of List(count, true).
    const char* listSchema;
    const char* deepSchema; // d holds one d or one leaf, which holds an integer
    // The message for a leaf that holds "x", in the words of this kind's validator.
    const char* deepMessage;
};

// A DTD has no integer type, so its rows use what it can express: n is an NMTOKEN, which may not
// contain a space, and leaf is EMPTY, so that any text in it is a problem. The same bad documents
// thus fail under all three kinds.
const KindCase kKinds[] = {
    {"Xsd", "s.xsd",
     R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"><xs:element name="list"><xs:complexType><xs:sequence>
        <xs:element name="item" maxOccurs="unbounded"><xs:complexType><xs:attribute name="n" type="xs:int"/>
        </xs:complexType></xs:element></xs:sequence></xs:complexType></xs:element></xs:schema>)",
     R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"><xs:element name="d"><xs:complexType><xs:choice>
        <xs:element ref="d"/><xs:element name="leaf" type="xs:int"/></xs:choice></xs:complexType></xs:element>
        </xs:schema>)",
     "Element 'leaf': 'x' is not a valid value of the atomic type 'xs:int'."},
    {"Dtd", "s.dtd", "<!ELEMENT list (item*)>\n<!ATTLIST item n NMTOKEN #IMPLIED>\n<!ELEMENT item EMPTY>\n",
     "<!ELEMENT d (d|leaf)>\n<!ELEMENT leaf EMPTY>\n", "Element leaf was declared EMPTY this one has content"},
    {"RelaxNg", "s.rng",
     R"(<element name="list" xmlns="http://relaxng.org/ns/structure/1.0"
         datatypeLibrary="http://www.w3.org/2001/XMLSchema-datatypes"><zeroOrMore><element name="item">
         <optional><attribute name="n"><data type="int"/></attribute></optional></element></zeroOrMore></element>)",
     R"(<grammar xmlns="http://relaxng.org/ns/structure/1.0" datatypeLibrary="http://www.w3.org/2001/XMLSchema-datatypes">
         <start><ref name="d"/></start><define name="d"><element name="d"><choice><ref name="d"/>
         <element name="leaf"><data type="int"/></element></choice></element></define></grammar>)",
     "Type int doesn't allow value 'x'"},
};

// "<list><item n="..."/>...</list>" with count items, each value bad or not.
std::string List(int count, bool bad)
{
    std::string text = "<list>";
    // Item 7 gets n="7" when good and n="x 7" when bad. The bad value is no integer for XML Schema
    // and RELAX NG, and its space makes it no NMTOKEN for the DTD.
    for (int i = 0; i < count; ++i)
        text += "<item n=\"" + std::string(bad ? "x " : "") + std::to_string(i) + "\"/>";
    return text + "</list>";
}

class ValidationJobTest : public ValidationFixture, public testing::WithParamInterface<KindCase> {
protected:
    SchemaChoice Choice(const char* schema)
    {
        std::string error;
        const std::optional<SchemaChoice> choice = SchemaChoice::FromFile(WriteSchema(GetParam().file, schema), error);
        EXPECT_TRUE(choice) << error;
        // A failed choice has been recorded above; the default keeps the test from reading an
        // empty optional.
        return choice.value_or(SchemaChoice{});
    }
};

TEST_P(ValidationJobTest, StepsEndAtTheirDeadlineAndFindWhatOneRunFinds)
{
    ASSERT_TRUE(Load(List(3000, true)));
    const SchemaChoice schema = Choice(GetParam().listSchema);
    // A run without interruption supplies the reference that the stepped job is compared with.
    CValidationJob whole(m_tree, schema);
    const CValidated expected = Collect(whole.Run());
    ASSERT_EQ(expected.problems.size(), 3000u);

    // A deadline already past: each step does one round of work and returns.
    CValidationJob job(m_tree, schema);
    // The total is known before the first step, so progress can be shown from the start.
    EXPECT_EQ(job.ItemsTotal(), m_tree.GetCount());
    int steps = 0;
    uint64_t done = 0;
    // The deadline is a second in the past, yet each call must still do some work, or this loop
    // would not end. Step returns true once the job is over, so the body sees only unfinished
    // states.
    while (!job.Step(Clock::now() - std::chrono::seconds(1))) {
        ++steps;
        // Progress may stand still between two steps but must not go back.
        EXPECT_GE(job.ItemsDone(), done);
        done = job.ItemsDone();
        EXPECT_EQ(job.Result().status, ValidationStatus::Running);
    }
    EXPECT_GT(steps, 1);
    EXPECT_TRUE(job.IsDone());
    EXPECT_EQ(job.ItemsDone(), job.ItemsTotal());
    EXPECT_EQ(job.Result().status, ValidationStatus::Invalid);
    // Compares text and order, so a problem lost or reported twice where one step ends and the
    // next begins would show.
    EXPECT_EQ(Lines(Collect(job.Result()).problems), Lines(expected.problems));
    EXPECT_TRUE(job.Step(Clock::time_point::max())); // done stays done
}

TEST_P(ValidationJobTest, CancelStopsAtTheNextStep)
{
    ASSERT_TRUE(Load(List(3000, false)));
    CValidationJob job(m_tree, Choice(GetParam().listSchema));
    // The job must be under way but unfinished here; otherwise Cancel would have nothing to stop.
    ASSERT_FALSE(job.Step(Clock::now() - std::chrono::seconds(1)));
    job.Cancel();
    // With no deadline to reach, only the cancel can explain an end with status Cancelled.
    EXPECT_TRUE(job.Step(Clock::time_point::max()));
    EXPECT_EQ(job.Result().status, ValidationStatus::Cancelled);
}

TEST_P(ValidationJobTest, ChangedTreeEndsTheJobAsOutOfDate)
{
    ASSERT_TRUE(Load(List(3000, true)));
    CValidationJob job(m_tree, Choice(GetParam().listSchema));
    ASSERT_FALSE(job.Step(Clock::now() - std::chrono::seconds(1)));
    // Removes the first item through the editor's document, between two steps of a job that has
    // already started on the tree.
    m_doc.DeleteItem(m_tree.GetChildItem(m_tree.GetRootItem()));
    EXPECT_TRUE(job.Step(Clock::time_point::max()));
    EXPECT_EQ(job.Result().status, ValidationStatus::DocumentChanged);
    EXPECT_EQ(Lines(job.Result().messages), std::string(str::kValidateDocumentChanged) + "\n");
    // Problems point at tree items, which may be gone after a change, so those already found must
    // not be handed out. The list is bad throughout, so there are problems to find.
    EXPECT_TRUE(job.Result().problems.Empty());
}

TEST_P(ValidationJobTest, TenThousandProblemsEachAtItsProperty)
{
    constexpr int kCount = 10000;
    ASSERT_TRUE(Load(List(kCount, true)));
    CValidationJob job(m_tree, Choice(GetParam().listSchema));
    const CValidationResult& result = job.Run();
    ASSERT_EQ(result.status, ValidationStatus::Invalid) << Lines(result.messages);
    ASSERT_EQ(result.problems.Count(), size_t(kCount));
    // Walks the items alongside the problems: problem i must sit at the i-th child of the root.
    // Its property is 0 because n is the only attribute.
    TreeItem item = m_tree.GetChildItem(m_tree.GetRootItem());
    for (size_t i = 0; i < result.problems.Count(); ++i, item = m_tree.GetNextSiblingItem(item)) {
        // ASSERT ends the test at the first mismatch; one shifted entry would otherwise produce
        // thousands of failures.
        ASSERT_EQ(result.problems.Item(i), item) << i;
        ASSERT_EQ(result.problems.Property(i), 0) << i;
    }
    // There may be at most one stored text for each problem; sharing equal texts is allowed.
    EXPECT_LT(result.problems.MessageCount(), size_t(kCount) + 1);
    const char* option = XmllintOption(GetParam().file);
    // No skip here: the engine's result has been checked by now, and xmllint only adds to it when
    // installed.
    if (const std::optional<int> xmllint = Xmllint({option, m_dir.File(GetParam().file), m_documentPath})) {
        EXPECT_NE(*xmllint, 0);
    }
}

TEST_P(ValidationJobTest, HundredThousandLevelsDeep)
{
    constexpr int kDepth = 100000;
    std::string deep;
    // The text is built, and the tree walked below, with loops, so the test itself uses no stack
    // per level.
    for (int i = 0; i < kDepth; ++i)
        deep += "<d>";
    deep += "<leaf>x</leaf>";
    for (int i = 0; i < kDepth; ++i)
        deep += "</d>";
    ASSERT_TRUE(Load(deep)) << Lines(m_prompt.Texts());
    CValidationJob job(m_tree, Choice(GetParam().deepSchema));
    const CValidationResult& result = job.Run();
    ASSERT_EQ(result.status, ValidationStatus::Invalid) << Lines(result.messages);
    // More problems may follow, but the leaf's has to be the first.
    ASSERT_GE(result.problems.Count(), 1u);
    TreeItem leaf = m_tree.GetRootItem();
    // Goes down through first children while they are elements, so it stops at the leaf, whose
    // content is text.
    while (m_tree.GetChildItem(leaf) && m_tree.IsElement(m_tree.GetChildItem(leaf)))
        leaf = m_tree.GetChildItem(leaf);
    EXPECT_EQ(m_tree.GetItemText(leaf), "leaf");
    EXPECT_EQ(result.problems.Item(0), leaf);
    EXPECT_EQ(result.problems.Message(0), GetParam().deepMessage);
    std::string path;
    for (int i = 0; i < kDepth; ++i)
        path += "/d[1]";
    // Each d is the only one in its parent, so each step is "/d[1]"; two levels would give
    // "/d[1]/d[1]/leaf[1]". With -1 for the property, the path ends at the element.
    EXPECT_EQ(CProblemPaths(m_tree).Path(leaf, -1), path + "/leaf[1]");
}

INSTANTIATE_TEST_SUITE_P(Kinds, ValidationJobTest, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

} // namespace
