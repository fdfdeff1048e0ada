#pragma once
// A size for the user: "4.3 GB (4,294,967,296 bytes)", or "512 bytes" below a kilobyte.

#include <cstdint>
#include <string>

std::string DescribeByteSize(uint64_t bytes);
