#pragma once
// Text services of the program's code page, UTF-8: character classes, case and
// search per code point, so that no test or search ever splits a multi-byte character.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// Decodes the code point at pos and advances pos past it. A malformed sequence
// yields U+FFFD and advances by one byte, so every loop over a string ends.
char32_t DecodeNext(std::string_view s, size_t& pos);

// Appends the UTF-8 form of cp.
void AppendUtf8(std::string& out, char32_t cp);

bool IsAlpha(char32_t cp); // a letter, as ICU's u_isalpha
bool IsAlnum(char32_t cp); // a letter or digit, as ICU's u_isalnum

// Full Unicode lower-casing (ICU, root locale).
std::string ToLower(std::string_view s);
// Appends the lower-cased text to out, with no allocation beyond out's growth.
void AppendLower(std::string& out, std::string_view s);

// Lower-cases s into out, replacing what it held, and fills origins with one entry
// per byte of out and one past its end: the offset in s of the character whose
// lowering begins at that byte, npos inside a lowering, and s.size() at the end.
// Lowering changes lengths (KELVIN SIGN, 3 bytes, lowers to "k"), so a match in out
// stands for whole characters of s exactly when both its ends have an origin.
void LowerWithOrigins(std::string_view s, std::string& out, std::vector<size_t>& origins);

// Equal after full lower-casing.
bool EqualsNoCase(std::string_view a, std::string_view b);

// Byte offset of the first occurrence of needle in hay at or after from that starts
// on a character boundary, or npos. With matchCase false both sides are compared
// lower-cased, per character. An empty needle is found at from.
size_t Find(std::string_view hay, std::string_view needle, size_t from = 0, bool matchCase = true);

// True when pos is the start of a character (not a UTF-8 continuation byte).
inline bool IsBoundary(std::string_view s, size_t pos)
{
    return pos >= s.size() || (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80;
}

// The longest start (end) of s of at most maxBytes bytes that holds whole characters.
std::string_view Head(std::string_view s, size_t maxBytes);
std::string_view Tail(std::string_view s, size_t maxBytes);

// Appends s on one line: tab, line feed, carriage return and backslash as the
// backslash escapes \t, \n, \r and \\.
void AppendEscaped(std::string& out, std::string_view s);

} // namespace text

namespace text {

// printf-style formatting of the string table's texts: %d takes an int, %s and %S
// take text (the table's %S stood for wide text), %% is a percent sign.
struct FormatArg {
    FormatArg(int v) : isInt(true), i(v) {}
    FormatArg(std::string_view v) : s(v) {}
    FormatArg(const std::string& v) : s(v) {}
    FormatArg(const char* v) : s(v) {}
    bool isInt = false;
    int i = 0;
    std::string_view s;
};
std::string Format(std::string_view fmt, std::initializer_list<FormatArg> args);

} // namespace text
