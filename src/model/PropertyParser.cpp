#include "model/PropertyParser.h"

#include "model/NameRules.h"

bool ParsePropertyPair(std::string_view token, const PropertyAdder& add)
{
    const size_t equals = token.find('=');
    const size_t open = token.find('"');
    if (open == std::string_view::npos || token.find('"', open + 1) != token.size() - 1)
        return false; // not a token: its closing quote must be its last character
    if (equals == std::string_view::npos || equals > open || equals == 0 || open + 2 == token.size())
        return false;
    std::string name(token.substr(0, equals));
    RemoveEscapeChars(name);
    // Text between the "=" and the opening quote is ignored.
    const std::string value(token.substr(open + 1, token.size() - open - 2));
    if (!name.empty())
        add(name, value);
    return true;
}

bool ParsePropertyTokens(std::string_view text, const std::function<bool(std::string_view token)>& pair)
{
    size_t pos = 0;
    for (;;) {
        // Only blanks are skipped here; tabs and line breaks become part of the next name.
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        if (pos == text.size())
            return true;
        // A double quote is never part of a multi-byte UTF-8 character, so bytes will do.
        const size_t open = text.find('"', pos);
        if (open == std::string_view::npos || open + 1 == text.size())
            return false;
        const size_t close = text.find('"', open + 1);
        if (close == std::string_view::npos)
            return false;
        if (!pair(text.substr(pos, close + 1 - pos)))
            return false;
        pos = close + 1;
    }
}
