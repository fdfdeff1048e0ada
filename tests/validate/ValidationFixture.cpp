/*
 * Writes documents and schemas to the test's folder, runs the validation engine over the loaded
 * tree and flattens the result into strings that tests can compare. Load comes first: it fills the
 * tree and records the document's path, which the later steps use. A schema is then chosen from a
 * file or from the document itself, and a job runs to its end. The xmllint helpers run the
 * command-line tool on the same files, so that its verdict can be set against the engine's.
 */
#include "validate/ValidationFixture.h"

#include <sys/wait.h>

#include <cstdlib>

#include "validate/ProblemPaths.h"
#include "validate/SchemaChoice.h"
#include "validate/ValidationJob.h"

bool ValidationFixture::Load(std::string_view document, std::string_view name)
{
    m_documentPath = m_dir.File(name);
    WriteFile(m_documentPath, document);
    return m_doc.LoadXMLFile(m_documentPath);
}

std::string ValidationFixture::WriteSchema(std::string_view name, std::string_view text)
{
    const std::string path = m_dir.File(name);
    WriteFile(path, text);
    return path;
}

CValidated ValidationFixture::Collect(const CValidationResult& result) const
{
    CValidated out;
    out.status = result.status;
    out.messages = result.messages;
    CProblemPaths paths(m_tree);
    for (size_t i = 0; i < result.problems.Count(); ++i) {
        out.problems.push_back(paths.Path(result.problems.Item(i), result.problems.Property(i)) + ": " +
                               std::string(result.problems.Message(i)));
    }
    return out;
}

CValidated ValidationFixture::Validate(const std::string& schemaPath)
{
    std::string error;
    std::optional<SchemaChoice> choice = SchemaChoice::FromFile(schemaPath, error);
    // No job is made without a choice; the reason becomes the single message, in the form a failed
    // job would give.
    if (!choice) {
        CValidated failed;
        failed.status = ValidationStatus::Failed;
        failed.messages.push_back(error);
        return failed;
    }
    CValidationJob job(m_tree, *choice);
    return Collect(job.Run());
}

std::optional<SchemaChoice> ValidationFixture::Named(const char* expectedError)
{
    std::string error;
    std::optional<SchemaChoice> choice = SchemaChoice::FromDocument(m_tree, m_documentPath, error);
    if (expectedError) {
        EXPECT_FALSE(choice);
        EXPECT_EQ(error, expectedError);
        return std::nullopt;
    }
    EXPECT_TRUE(choice) << error;
    // EXPECT does not leave the function, so an empty choice still arrives here and must not be
    // dereferenced.
    EXPECT_TRUE(!choice || choice->fromDocument);
    return choice;
}

CValidated ValidationFixture::ValidateNamed()
{
    std::optional<SchemaChoice> choice = Named();
    if (!choice)
        return {ValidationStatus::Failed, {}, {}};
    CValidationJob job(m_tree, *choice);
    return Collect(job.Run());
}

CValidated ValidationFixture::Validate(std::string_view schemaName, std::string_view schema, std::string_view document)
{
    const std::string path = WriteSchema(schemaName, schema);
    EXPECT_TRUE(Load(document)) << Lines(m_prompt.Texts());
    return Validate(path);
}

std::optional<int> ValidationFixture::Xmllint(const std::vector<std::string>& arguments)
{
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
        return std::nullopt;
    std::string command = "xmllint --noout --nonet";
    // The quotes keep a path with spaces in one piece; an argument must not contain a single quote
    // itself.
    for (const std::string& argument : arguments)
        command += " '" + argument + "'";
    command += " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // system returns a wait status, not the exit code: 3 is usually stored as 0x0300. A shell that
    // did not exit normally counts as no answer.
    return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
}

const char* ValidationFixture::XmllintOption(std::string_view schemaFile)
{
    if (schemaFile.ends_with(".rng"))
        return "--relaxng";
    return schemaFile.ends_with(".dtd") ? "--dtdvalid" : "--schema";
}

void ValidationFixture::ExpectXmllintsVerdict(const std::string& schemaPath)
{
    const std::optional<int> xmllint = Xmllint({XmllintOption(schemaPath), schemaPath, m_documentPath});
    // Leaves only this helper, so statements after the call in a test would still run.
    if (!xmllint)
        GTEST_SKIP() << "xmllint is not installed";
    // Invalid and Failed both count as not valid, matching any non-zero exit status.
    const bool valid = Validate(schemaPath).status == ValidationStatus::Valid;
    EXPECT_EQ(valid, *xmllint == 0) << "xmllint's exit status: " << *xmllint;
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}
