/*
 * Applies the editor's name rule and screens text for characters that XML forbids. The two
 * character tests carry the name rule; validation and cleaning both walk a name by decoded
 * characters, using the stricter test until a first character has been accepted. The text screen
 * stands apart and works on bytes.
 */
#include "model/NameRules.h"

#include <cstdio>

#include "base/TextServices.h"
#include "model/StringTable.h"

bool IsNameStartChar(char32_t ch)
{
    return ch == U'_' || text::IsAlpha(ch);
}

bool IsNameChar(char32_t ch)
{
    return ch == U'_' || text::IsAlnum(ch);
}

bool IsValidName(std::string_view name)
{
    size_t pos = 0;
    bool first = true;
    while (pos < name.size()) {
        const char32_t ch = text::DecodeNext(name, pos);
        if (!(first ? IsNameStartChar(ch) : IsNameChar(ch)))
            return false;
        first = false;
    }
    return true;
}

void RemoveEscapeChars(std::string& name)
{
    // For example, "1a-b" loses the 1, keeps a, loses the hyphen and keeps b, giving "ab"; a name
    // without a usable start becomes empty.
    std::string kept;
    kept.reserve(name.size());
    bool started = false;
    for (size_t pos = 0; pos < name.size();) {
        const size_t start = pos;
        const char32_t ch = text::DecodeNext(name, pos);
        if (started ? IsNameChar(ch) : IsNameStartChar(ch)) {
            kept.append(name, start, pos - start);
            started = true;
        }
    }
    name = std::move(kept);
}

std::optional<std::string> UnstorableTextProblem(std::string_view text)
{
    // By bytes: in UTF-8 a control character is one byte below 0x20, and U+FFFE and
    // U+FFFF are EF BF BE and EF BF BF.
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, since a plain char may be negative, and bytes from 0x80 up would then count as
        // control characters.
        const auto byte = static_cast<unsigned char>(text[i]);
        unsigned code = 0;
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            code = byte;
        else if (text.substr(i, 3) == "\xEF\xBF\xBE")
            code = 0xFFFE;
        else if (text.substr(i, 3) == "\xEF\xBF\xBF")
            code = 0xFFFF;
        else
            continue;
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X", code);
        return text::Format(str::kTextHoldsUnstorableChar, {name});
    }
    return std::nullopt;
}
