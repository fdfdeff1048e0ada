/*
 * Turns a byte count into text in two steps: InUnits scales it to a decimal unit with one decimal,
 * and the public functions put that into a string table format. Below 1000 bytes both fall back to
 * the plain grouped count.
 */
#include "model/ByteSizeText.h"

#include <cstdio>
#include <iterator>

#include "base/TextServices.h"
#include "model/StringTable.h"

std::string GroupedDigits(uint64_t n)
{
    std::string digits = std::to_string(n);
    // Works from the right so that the positions still to come do not shift: 4294967296 has 10
    // digits and gets commas at 7, 4 and 1.
    for (size_t i = digits.size(); i > 3; i -= 3)
        digits.insert(i - 3, 1, ',');
    return digits;
}

namespace {

// The value in decimal units, as disks are sold and file managers show them: "4.3"
// and the unit's index; false below a kilobyte.
bool InUnits(uint64_t bytes, char (&shown)[32], size_t& unit)
{
    if (bytes < 1000)
        return false;
    double value = static_cast<double>(bytes) / 1000;
    unit = 0;
    // The limit is 999.95 because "%.1f" would round from there to "1000.0": 999,950 bytes become
    // 1.0 of the next unit. Past the last unit the number just grows.
    while (value >= 999.95 && unit + 1 < std::size(str::kByteUnits)) {
        value /= 1000;
        ++unit;
    }
    std::snprintf(shown, sizeof shown, "%.1f", value);
    return true;
}

} // namespace

std::string DescribeByteSize(uint64_t bytes)
{
    char shown[32];
    size_t unit = 0;
    if (!InUnits(bytes, shown, unit))
        return text::Format(str::kByteCount, {GroupedDigits(bytes)});
    return text::Format(str::kByteSize, {shown, str::kByteUnits[unit], GroupedDigits(bytes)});
}

std::string ShortByteSize(uint64_t bytes)
{
    char shown[32];
    size_t unit = 0;
    if (!InUnits(bytes, shown, unit))
        return text::Format(str::kByteCount, {GroupedDigits(bytes)});
    return text::Format(str::kShortByteSize, {shown, str::kByteUnits[unit]});
}
