#include "model/FormatToFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <new>
#include <thread>

#include "files/FileSink.h"
#include "model/DroppedMarkupText.h"
#include "model/SaveFailureText.h"
#include "model/StringTable.h"
#include "model/XMLLoadJob.h"
#include "model/XMLStreamFormatter.h"
#include "services/Prompt.h"
#include "xml/XmlEventPipe.h"

namespace {

constexpr uint64_t kBudgetPerInputByte = 64;
constexpr uint64_t kBudgetFloor = uint64_t(1) << 20;

// Whether path names a regular file (through links), or nothing yet when
// missingIsFine. Anything else is written or read in place.
bool IsRegularOrMissing(const std::string& path, bool missingIsFine, uint64_t* size = nullptr)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return missingIsFine;
    if (size)
        *size = static_cast<uint64_t>(st.st_size);
    return S_ISREG(st.st_mode);
}

} // namespace

FormatToFileResult FormatToFile(const std::string& in, const std::string& out, bool quiet,
                                std::optional<uint64_t> budget)
{
    uint64_t inputSize = 0;
    if (!IsRegularOrMissing(in, false, &inputSize) || !IsRegularOrMissing(out, true))
        return FormatToFileResult::Declined;
    CAtomicFile file;
    file.SyncWhileWriting(); // no window waits on these writes
    if (!file.Open(out))
        return FormatToFileResult::Declined; // the temporary is discarded with the file object
    if (!budget) {
        budget = inputSize * kBudgetPerInputByte + kBudgetFloor;
        if (const std::optional<uint64_t> free = file.FreeSpace())
            budget = std::min(*budget, *free / 2);
    }

    CBufferedSink buffered(file);
    std::string failure;
    DroppedMarkup dropped;
    try {
        CXMLStreamFormatter formatter(buffered, *budget);
        // A large file parses in two parts at once where there is a second processor.
        XmlPipeSplit split;
        if (std::thread::hardware_concurrency() >= 2)
            split.minSize = XmlPipeSplit::kThreshold;
        CXmlEventPipe pipe(in, CXmlEventPipe::kThreadThreshold, split);
        try {
            pipe.Pump(formatter, CXmlEventPipe::Clock::time_point::max());
        } catch (...) {
            pipe.Stop();
            throw;
        }
        if (pipe.MustParseAgain())
            return FormatToFileResult::Declined; // loaded and saved instead, with the same checks
        failure = DescribeLoadFailure(pipe.Result(), in);
        dropped = formatter.Dropped();
    } catch (const CXMLStreamFormatter::OverBudget&) {
        return FormatToFileResult::Declined; // the worker is stopped and joined
    } catch (const std::bad_alloc&) {
        failure = str::kOutOfMemory;
    } catch (...) {
        failure = str::kProcessingError;
    }
    if (!failure.empty()) {
        Prompt().MessageBox(failure, MsgButtons::Ok, MsgIcon::Error);
        return FormatToFileResult::Failed;
    }
    // Nothing is lost without a word; the output is written all the same.
    if (!quiet && dropped.Any())
        Prompt().MessageBox(DroppedMarkupSentence(str::kDroppedMarkupNote, dropped), MsgButtons::Ok,
                            MsgIcon::Information);
    if (!buffered.Flush() || !file.Commit()) {
        Prompt().MessageBox(DescribeSaveFailure(out, file), MsgButtons::Ok, MsgIcon::Error);
        return FormatToFileResult::Failed;
    }
    return FormatToFileResult::Written;
}
