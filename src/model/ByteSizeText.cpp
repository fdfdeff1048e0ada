#include "model/ByteSizeText.h"

#include <cstdio>
#include <iterator>

#include "base/TextServices.h"
#include "model/StringTable.h"

namespace {

// "4,294,967,296": every digit, grouped by threes.
std::string Grouped(uint64_t n)
{
    std::string digits = std::to_string(n);
    for (size_t i = digits.size(); i > 3; i -= 3)
        digits.insert(i - 3, 1, ',');
    return digits;
}

} // namespace

std::string DescribeByteSize(uint64_t bytes)
{
    if (bytes < 1000)
        return text::Format(str::kByteCount, {Grouped(bytes)});
    // Decimal units, as disks are sold and file managers show them.
    double value = static_cast<double>(bytes) / 1000;
    size_t unit = 0;
    while (value >= 999.95 && unit + 1 < std::size(str::kByteUnits)) {
        value /= 1000;
        ++unit;
    }
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.1f", value);
    return text::Format(str::kByteSize, {shown, str::kByteUnits[unit], Grouped(bytes)});
}
