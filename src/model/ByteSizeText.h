#pragma once
// A size for the user: "4.3 GB (4,294,967,296 bytes)", or "512 bytes" below a kilobyte.

#include <cstdint>
#include <string>

std::string DescribeByteSize(uint64_t bytes);
// The same in short, where space is tight: "4.3 GB", "512 bytes".
std::string ShortByteSize(uint64_t bytes);
