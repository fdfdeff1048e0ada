/*
 * Converts between XPath numbers and text, and rounds. ToNumber checks the whole string itself
 * before calling std::from_chars, which would accept "inf" and stop quietly at trailing text.
 * AppendNumber writes the words for NaN and the infinities itself and leaves other nonzero values
 * to std::to_chars.
 */
#include "xpath/XPathNumber.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace xpath {

namespace {
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

double ToNumber(std::string_view text)
{
    size_t b = 0;
    size_t e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    const std::string_view t = text.substr(b, e - b);
    size_t i = 0;
    if (i < t.size() && t[i] == '-')
        ++i;
    const size_t digitsStart = i;
    while (i < t.size() && IsDigit(t[i]))
        ++i;
    bool any = i > digitsStart;
    if (i < t.size() && t[i] == '.') {
        ++i;
        const size_t fraction = i;
        while (i < t.size() && IsDigit(t[i]))
            ++i;
        any = any || i > fraction;
    }
    // Rejects what the scan did not consume, such as "+1", "1e3" or "1 2", and text without a
    // digit, such as "" or "-.".
    if (!any || i != t.size())
        return std::numeric_limits<double>::quiet_NaN();
    double value = 0;
    // from_chars takes no "-." or "1.": those are read as "-0." and "1".
    const std::string_view body = t.substr(digitsStart);
    if (body.front() == '.' || body.back() == '.') {
        std::string s(body);
        if (s.front() == '.')
            s.insert(s.begin(), '0');
        if (s.back() == '.')
            s.pop_back();
        std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
    } else {
        std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::fixed);
    }
    // digitsStart is 1 exactly when a '-' was read. Negating afterwards turns "-0" into negative
    // zero.
    return digitsStart ? -value : value;
}

void AppendNumber(std::string& out, double value)
{
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-Infinity" : "Infinity";
        return;
    }
    // Negative zero also equals 0, so it prints as "0", not "-0".
    if (value == 0) {
        out += '0';
        return;
    }
    // The shortest digits that read back as the same double, without an exponent.
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    out.append(buffer, r.ptr);
}

std::string NumberText(double value)
{
    std::string s;
    AppendNumber(s, value);
    return s;
}

double Round(double value)
{
    if (std::isnan(value) || std::isinf(value))
        return value;
    // The formula below would give positive zero for -0.3: floor is -1, and -1 + 1 is 0.
    if (value < 0 && value >= -0.5)
        return -0.0;
    const double floor = std::floor(value);
    // Halves go up: 2.5 gives 3, and -2.5 has floor -3 and gives -2.
    return value - floor >= 0.5 ? floor + 1 : floor;
}

} // namespace xpath
