#pragma once
// The format command's output to a file, written while the input is parsed: the
// parser runs on a worker (files over 1 MiB) while this thread writes the lines
// (CXMLStreamFormatter) into a temporary beside the target, which replaces the
// target only once the whole input has parsed. No tree is built.
//
// The caller keeps the load-then-save path for what this declines: an input or a
// target that is not a regular file (a pipe, a device: what has been read or written
// there cannot be taken back), a target that cannot be opened (so that its message
// comes where it always did), and an output that grows past its budget (the save's
// size check then decides, with its own message).

#include <cstdint>
#include <optional>
#include <string>

enum class FormatToFileResult {
    Written,  // the target holds the formatted text
    Failed,   // the message has been shown; the target is unchanged
    Declined, // nothing shown, the target unchanged: load and save instead
};

// The budget, unless given: half the space free for the temporary when the format
// starts, and at most 64 times the input's size and 1 MiB more (a deep document's
// indentation can take far more than the disk holds).
FormatToFileResult FormatToFile(const std::string& in, const std::string& out, bool quiet,
                                std::optional<uint64_t> budget = std::nullopt);
