#pragma once
// A size for the user: "4.3 GB (4,294,967,296 bytes)", or "512 bytes" below a kilobyte;
// and counts as the user reads them.

#include <cstdint>
#include <string>

std::string DescribeByteSize(uint64_t bytes);
// The same in short, where space is tight: "4.3 GB", "512 bytes".
std::string ShortByteSize(uint64_t bytes);
// "4,294,967,296": every digit, grouped by threes.
std::string GroupedDigits(uint64_t n);
