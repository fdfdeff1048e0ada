#include "app/FormatCommand.h"

#include "app/KeptDocument.h"
#include "base/TextServices.h"
#include "files/FileSink.h"
#include "model/DroppedMarkupText.h"
#include "model/FormatToFile.h"
#include "model/StringTable.h"
#include "model/XMLEditorDoc.h"
#include "services/Prompt.h"

namespace {
constexpr char kStandardStream[] = "-";
constexpr char kStandardInputPath[] = "/dev/stdin";
} // namespace

int RunFormatCommand(const std::string& inArg, const std::optional<std::string>& outArg, bool quiet)
{
    // "-", as other command-line XML tools take it: standard input, standard output.
    // Standard input is read through its name, so that a file redirected to it is
    // read as a file and a pipe as a pipe.
    const std::string in = inArg == kStandardStream ? std::string(kStandardInputPath) : inArg;
    const std::optional<std::string> out = outArg == kStandardStream ? std::nullopt : outArg;
    // To a file: written while the input parses, with no tree. Standard output, and
    // what that declines (pipes, devices, an output past its budget), load, then save.
    if (out) {
        switch (FormatToFile(in, *out, quiet)) {
        case FormatToFileResult::Written:
            return 0;
        case FormatToFileResult::Failed:
            return 1;
        case FormatToFileResult::Declined:
            break;
        }
    }
    CXMLEditorDoc& doc = NewKeptDocument();

    if (!doc.LoadXMLFile(in))
        return 1; // the loader has said why, as the editor would
    // Nothing is lost without a word; the output is written all the same.
    if (!quiet && doc.GetDroppedMarkup().Any())
        Prompt().MessageBox(DroppedMarkupSentence(str::kDroppedMarkupNote, doc.GetDroppedMarkup()), MsgButtons::Ok,
                            MsgIcon::Information);
    if (out)
        return doc.OnSaveDocument(*out) ? 0 : 1;

    CStdoutSink stdoutSink;
    CBufferedSink buffered(stdoutSink);
    doc.Serialize(buffered);
    if (!buffered.Flush() || !stdoutSink.Flush()) {
        Prompt().MessageBox(text::Format(str::kCliCannotWriteOutput, {stdoutSink.ErrorString()}), MsgButtons::Ok,
                            MsgIcon::Error);
        return 1;
    }
    return 0;
}
