#pragma once
// The one conversion between the program's text and Qt's: the program keeps UTF-8 in
// std::string (names, values, paths, the string table), Qt keeps QString. Both ways
// are UTF-8; bytes that are not UTF-8 become U+FFFD on the way in, as Qt decodes them.

#include <QString>
#include <string>
#include <string_view>

inline QString ToQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A string-table entry or another NUL-terminated text; null gives an empty string.
inline QString ToQString(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

inline std::string ToStdString(const QString& text)
{
    return text.toStdString();
}
