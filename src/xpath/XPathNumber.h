#pragma once
// Numbers as XPath reads, prints and rounds them: IEEE doubles, read without an
// exponent or a '+', printed without an exponent ("NaN", "Infinity", -0 as "0"),
// independent of the C locale.

#include <string>
#include <string_view>

namespace xpath {
// The number a string stands for: optional blanks, an optional '-', digits with an
// optional '.' and digits, optional blanks; anything else is NaN.
double ToNumber(std::string_view text);
// Appends the number's string value.
void AppendNumber(std::string& out, double value);
std::string NumberText(double value);
// round(): the nearest integer, halves towards positive infinity; -0.5 to -0 give -0.
double Round(double value);
} // namespace xpath
