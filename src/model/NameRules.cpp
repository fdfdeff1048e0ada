#include "model/NameRules.h"

#include "base/TextServices.h"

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
