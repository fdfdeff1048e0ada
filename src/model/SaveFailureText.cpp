/*
 * Picks between two messages: a kept temporary means the file on disk is incomplete and adds the
 * temporary's path, otherwise the file is reported unchanged.
 */
#include "model/SaveFailureText.h"

#include "base/TextServices.h"
#include "files/FileSink.h"
#include "model/StringTable.h"

std::string DescribeSaveFailure(const std::string& path, const CAtomicFile& file, const std::string& reason)
{
    const std::string& why = reason.empty() ? file.ErrorString() : reason;
    if (!file.KeptTemporary().empty())
        return text::Format(str::kSaveLeftIncomplete, {path, why, file.KeptTemporary()});
    return text::Format(str::kCannotSaveFile, {path, why});
}
