#pragma once
// The headless format command: load a file and write it in the save format.

#include <optional>
#include <string>

// Loads in and writes it, in the editor's save format, to standard output or
// atomically to out. An in of "-" is standard input, an out of "-" standard output. Failures are said through Prompt()
// (standard error on the command line), and so is a note naming what the save format does not keep (comments,
// processing instructions...), unless quiet. Returns the process exit status: 0, or 1 when loading or writing failed.
int RunFormatCommand(const std::string& in, const std::optional<std::string>& out, bool quiet = false);
