#pragma once
// The message for a save that failed, for the editor and the command line alike.

#include <string>

class CAtomicFile;

// "Cannot save the file ...": the file on disk was not changed, or, where the text
// was being copied into the existing file when the save broke off, it is incomplete
// and the message names the temporary that holds the whole text. reason: the
// system's, or empty for the file's own (ErrorString).
std::string DescribeSaveFailure(const std::string& path, const CAtomicFile& file, const std::string& reason = {});
