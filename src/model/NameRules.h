#pragma once
// Names of elements and properties made in the editor: a letter or "_" first,
// then letters, digits or "_", per character (an accented letter is a letter;
// hyphen, full stop and colon are not name characters).

#include <string>
#include <string_view>

bool IsNameStartChar(char32_t ch);
bool IsNameChar(char32_t ch);
// True for the empty name and for every name that keeps the rule.
bool IsValidName(std::string_view name);
// Removes characters from the front until one may start a name, then every later
// character that may not be in one.
void RemoveEscapeChars(std::string& name);
