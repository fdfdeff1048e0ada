#pragma once
// Names of elements and properties made in the editor: a letter or "_" first,
// then letters, digits or "_", per character (an accented letter is a letter;
// hyphen, full stop and colon are not name characters). And the texts and values
// typed or pasted: only what an XML file can hold.

#include <optional>
#include <string>
#include <string_view>

bool IsNameStartChar(char32_t ch);
bool IsNameChar(char32_t ch);
// True for the empty name and for every name that keeps the rule.
bool IsValidName(std::string_view name);
// Removes characters from the front until one may start a name, then every later
// character that may not be in one.
void RemoveEscapeChars(std::string& name);

// The message for a text that holds a character no XML file can hold (a control
// character other than tab, line feed and carriage return; U+FFFE, U+FFFF): saved,
// the file would not open again. None for a text that may be saved.
std::optional<std::string> UnstorableTextProblem(std::string_view text);
