/*
 * Decodes, lower-cases, searches and cuts UTF-8 by code point on top of ICU, and fills in message
 * templates. Lowering outside ASCII takes one path: DecodeNext reads a code point, AppendLowerChar
 * maps it through UTF-16, and AppendUtf8 writes the result. Find without case lowers both sides
 * and uses the origins from LowerWithOrigins to turn a match back into an offset in the original
 * text. No state is kept between calls.
 */
#include "base/TextServices.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <vector>

namespace text {

char32_t DecodeNext(std::string_view s, size_t& pos)
{
    if (pos >= s.size())
        return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const int32_t length = static_cast<int32_t>(s.size() - pos);
    int32_t i = 0;
    UChar32 c = 0;
    // Reads at most length bytes, moves i past them and leaves c negative for a malformed
    // sequence, which is returned as U+FFFD below.
    U8_NEXT(p + pos, i, length, c);
    pos += static_cast<size_t>(i > 0 ? i : 1);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

void AppendUtf8(std::string& out, char32_t cp)
{
    uint8_t buf[U8_MAX_LENGTH];
    int32_t n = 0;
    UBool error = false;
    U8_APPEND(buf, n, U8_MAX_LENGTH, static_cast<UChar32>(cp), error);
    // Set for a surrogate or a value above U+10FFFF, which have no UTF-8 form; the replacement
    // character's three bytes are written in their place.
    if (error) {
        n = 0;
        U8_APPEND_UNSAFE(buf, n, 0xFFFD);
    }
    out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

bool IsAlpha(char32_t cp)
{
    return u_isalpha(static_cast<UChar32>(cp));
}

bool IsAlnum(char32_t cp)
{
    return u_isalnum(static_cast<UChar32>(cp));
}

namespace {

// Appends the full lower-case mapping of one character (it may lower to several).
void AppendLowerChar(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(cp >= 'A' && cp <= 'Z' ? static_cast<char>(cp - 'A' + 'a') : static_cast<char>(cp));
        return;
    }
    // One code point takes at most two UTF-16 units. It is lowered without its neighbours, so a
    // capital sigma gives the same small sigma at the end of a word as anywhere else.
    UChar src[2];
    int32_t srcLen = 0;
    U16_APPEND_UNSAFE(src, srcLen, static_cast<UChar32>(cp));
    UChar dst[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t dstLen = u_strToLower(dst, 8, src, srcLen, "", &status);
    if (U_FAILURE(status)) {
        AppendUtf8(out, cp);
        return;
    }
    for (int32_t i = 0; i < dstLen;) {
        UChar32 c;
        U16_NEXT(dst, i, dstLen, c);
        AppendUtf8(out, static_cast<char32_t>(c));
    }
}

} // namespace

void AppendLower(std::string& out, std::string_view s)
{
    for (size_t pos = 0; pos < s.size();) {
        const auto c = static_cast<unsigned char>(s[pos]);
        // ASCII skips decoding and must give what AppendLowerChar gives for it, or ToLower and
        // LowerWithOrigins would disagree and Find would miss matches.
        if (c < 0x80) {
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c));
            ++pos;
            continue;
        }
        AppendLowerChar(out, DecodeNext(s, pos));
    }
}

std::string ToLower(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    AppendLower(out, s);
    return out;
}

void LowerWithOrigins(std::string_view s, std::string& out, std::vector<size_t>& origins)
{
    out.clear();
    origins.clear();
    out.reserve(s.size());
    origins.reserve(s.size() + 1);
    for (size_t pos = 0; pos < s.size();) {
        const size_t start = pos;
        const size_t before = out.size();
        AppendLowerChar(out, DecodeNext(s, pos));
        if (out.size() > before) {
            origins.push_back(start);
            origins.resize(out.size(), std::string_view::npos);
        }
    }
    origins.push_back(s.size());
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    // Just a shortcut for identical bytes. Different sizes cannot mean unequal, because lowering
    // may change a character's length.
    if (a.size() == b.size() && a == b)
        return true;
    return ToLower(a) == ToLower(b);
}

size_t Find(std::string_view hay, std::string_view needle, size_t from, bool matchCase)
{
    // from equal to the size passes, so an empty needle is found at the very end.
    if (from > hay.size())
        return std::string_view::npos;
    if (needle.empty())
        return from;
    if (matchCase) {
        for (size_t pos = hay.find(needle, from); pos != std::string_view::npos; pos = hay.find(needle, pos + 1)) {
            if (IsBoundary(hay, pos) && IsBoundary(hay, pos + needle.size()))
                return pos;
        }
        return std::string_view::npos;
    }
    // Compare lower-cased characters while keeping offsets into the original text.
    const std::string lowNeedle = ToLower(needle);
    std::string lowHay;
    std::vector<size_t> origins;
    LowerWithOrigins(hay.substr(from), lowHay, origins);
    for (size_t pos = lowHay.find(lowNeedle); pos != std::string::npos; pos = lowHay.find(lowNeedle, pos + 1)) {
        if (origins[pos] != std::string_view::npos && origins[pos + lowNeedle.size()] != std::string_view::npos)
            return from + origins[pos];
    }
    return std::string_view::npos;
}

std::string_view Head(std::string_view s, size_t maxBytes)
{
    if (s.size() <= maxBytes)
        return s;
    while (maxBytes > 0 && !IsBoundary(s, maxBytes))
        --maxBytes;
    return s.substr(0, maxBytes);
}

std::string_view Tail(std::string_view s, size_t maxBytes)
{
    if (s.size() <= maxBytes)
        return s;
    size_t from = s.size() - maxBytes;
    while (from < s.size() && !IsBoundary(s, from))
        ++from;
    return s.substr(from);
}

void AppendEscaped(std::string& out, std::string_view s)
{
    for (const char c : s) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
}

} // namespace text

namespace text {

std::string Format(std::string_view fmt, std::initializer_list<FormatArg> args)
{
    std::string out;
    out.reserve(fmt.size() + 64);
    auto arg = args.begin();
    for (size_t i = 0; i < fmt.size(); ++i) {
        const char ch = fmt[i];
        // A lone percent sign at the end has no letter after it and is copied as it is.
        if (ch != '%' || i + 1 >= fmt.size()) {
            out.push_back(ch);
            continue;
        }
        const char spec = fmt[++i];
        if (spec == '%') {
            out.push_back('%');
        } else if ((spec == 'd' || spec == 's' || spec == 'S') && arg != args.end()) {
            if (arg->isInt)
                out += std::to_string(arg->i);
            else
                out += arg->s;
            ++arg;
        } else {
            out.push_back('%');
            out.push_back(spec);
        }
    }
    return out;
}

} // namespace text
