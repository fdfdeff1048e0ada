/*
 * Checks one document against a schema and turns the outcome into text and an exit status. The
 * schema is settled first, from the named file before loading or from the loaded tree for auto;
 * then a job validates the tree. Messages about the run itself go through Say, while the problems
 * and the verdict go through a buffered sink to standard output.
 */
#include "app/ValidateCommand.h"

#include <optional>

#include "app/KeptDocument.h"
#include "base/TextServices.h"
#include "files/FileSink.h"
#include "model/StringTable.h"
#include "model/XMLEditorDoc.h"
#include "services/Prompt.h"
#include "validate/ProblemPaths.h"
#include "validate/ValidationJob.h"

namespace {
void Say(const std::string& text, MsgIcon icon = MsgIcon::Error)
{
    Prompt().MessageBox(text, MsgButtons::Ok, icon);
}
} // namespace

int RunValidateCommand(const std::string& schema, const std::string& in)
{
    // A schema that cannot be read is said before a large file is loaded for nothing.
    std::string error;
    std::optional<SchemaChoice> choice;
    const bool fromDocument = schema == str::kCliValidateAuto;
    // The assignment runs only when a file is named; in auto mode choice stays empty until the
    // document is loaded.
    if (!fromDocument && !(choice = SchemaChoice::FromFile(schema, error))) {
        Say(error);
        return 1;
    }
    CXMLEditorDoc& doc = NewKeptDocument();
    if (!doc.LoadXMLFile(in))
        return 1; // the loader has said why, as the editor would
    if (fromDocument && !(choice = SchemaChoice::FromDocument(doc.Tree(), in, error))) {
        Say(error);
        return 1;
    }

    CValidationJob job(doc.Tree(), std::move(*choice));
    // Any other status means no verdict was reached: the messages count as errors and no verdict
    // line is printed.
    const CValidationResult& result = job.Run();
    // Why it could not validate, or the schema's warnings.
    const bool validated = result.status == ValidationStatus::Valid || result.status == ValidationStatus::Invalid;
    for (const std::string& message : result.messages)
        Say(message, validated ? MsgIcon::Warning : MsgIcon::Error);
    if (!validated)
        return 1;

    CStdoutSink stdoutSink;
    CBufferedSink out(stdoutSink);
    CProblemPaths paths(doc.Tree());
    const CProblemList& problems = result.problems;
    for (size_t i = 0; i < problems.Count(); ++i) {
        out.Append(text::Format(str::kCliProblem,
                                {in, paths.Path(problems.Item(i), problems.Property(i)), problems.Message(i)}));
        out.Append('\n');
    }
    const bool valid = result.status == ValidationStatus::Valid;
    out.Append(text::Format(valid ? str::kCliValidates : str::kCliFailsToValidate, {in}));
    out.Append('\n');
    // The buffer empties into the sink, so it is flushed first; a failed write returns 1 even for
    // a valid document.
    if (!out.Flush() || !stdoutSink.Flush()) {
        Say(text::Format(str::kCliCannotWriteOutput, {stdoutSink.ErrorString()}));
        return 1;
    }
    return valid ? 0 : 1;
}
