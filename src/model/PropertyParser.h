#pragma once
// Property strings: a run of name="value" pairs, as typed into the Parse property
// string dialog. Blanks before a pair are skipped; a name is whatever stands before
// the pair's first "=" and keeps only the characters the name rule allows (cleaned
// silently); a value is the text between two double quotes, taken exactly (it may
// hold "=", blanks and line breaks, but no double quote); no separator is needed
// between pairs. Plain C++: the pane shows the dialog and the messages.

#include <functional>
#include <string>
#include <string_view>

using PropertyAdder = std::function<void(const std::string& name, const std::string& value)>;

// One token: the text from a pair's first character up to and including its closing
// quote (it holds exactly two double quotes, the second being its last character).
// False when it is not a pair: no "=" before the opening quote, an empty name before
// cleaning, or an empty value. Otherwise hands the cleaned name and the value to add,
// unless cleaning left the name empty (then nothing is added), and returns true.
bool ParsePropertyPair(std::string_view token, const PropertyAdder& add);

// Splits text into tokens and hands each to pair, in order. Returns false at the first
// token that has no closing quote or that pair refuses; what was handed on before
// stays. An empty or blank text hands on nothing and returns true.
bool ParsePropertyTokens(std::string_view text, const std::function<bool(std::string_view token)>& pair);
