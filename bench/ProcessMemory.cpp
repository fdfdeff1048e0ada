/*
 * Scans the kernel's status text for one field and scales it.
 */
#include "ProcessMemory.h"

#include <cstdlib>
#include <fstream>
#include <string>

double StatusMiB(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    // The colon keeps a name from matching a longer one.
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line)) {
        // strtod skips the padding and stops at the unit; 2048 gives 2.0.
        if (line.compare(0, key.size(), key) == 0)
            return std::strtod(line.c_str() + key.size(), nullptr) / 1024.0; // kB
    }
    return 0;
}
