/*
 * Finds which property a validator's message speaks of. PropertyNamedIn has AttributeToken cut the
 * attribute's name out of the text, tries it as a full property name through PropertyPosition, and
 * falls back to comparing local parts, where the scope's bindings decide if the message gives a
 * URI. Positions count from 0 in the map's iteration order.
 */
#include "validate/MessageAttribute.h"

#include <cctype>
#include <optional>

#include "model/PropertyMap.h"
#include "validate/NamespaceScope.h"

namespace {

// The name after the first "attribute " (in any case): quoted, or up to a blank,
// comma or colon.
std::string_view AttributeToken(std::string_view message)
{
    // Only the message's characters are lowered for the comparison, so this word must stay in
    // lower case.
    constexpr std::string_view kWord = "attribute ";
    for (size_t i = 0; i + kWord.size() <= message.size(); ++i) {
        bool match = true;
        for (size_t k = 0; k < kWord.size() && match; ++k)
            match = std::tolower(static_cast<unsigned char>(message[i + k])) == kWord[k];
        if (!match)
            continue;
        std::string_view rest = message.substr(i + kWord.size());
        if (!rest.empty() && rest.front() == '\'') {
            rest.remove_prefix(1);
            const size_t end = rest.find('\'');
            // A quote that is never closed gives an empty token, which PropertyNamedIn answers
            // with -1.
            return end == std::string_view::npos ? std::string_view() : rest.substr(0, end);
        }
        size_t end = 0;
        while (end < rest.size() && rest[end] != ' ' && rest[end] != ',' && rest[end] != ':')
            ++end;
        return rest.substr(0, end);
    }
    return {};
}

} // namespace

int PropertyPosition(const CPropertyMap& properties, std::string_view name)
{
    int position = 0;
    for (const auto& [n, v] : properties) {
        if (n == name)
            return position;
        ++position;
    }
    return -1;
}

int PropertyNamedIn(std::string_view message, const CPropertyMap& properties, const CNamespaceScope* scope)
{
    const std::string_view token = AttributeToken(message);
    if (token.empty())
        return -1;
    if (const int exact = PropertyPosition(properties, token); exact >= 0)
        return exact;
    // '{uri}local': the property whose prefix the scope resolves to uri.
    std::string_view uri;
    std::string_view local = token;
    // '{urn:a}id' gives the URI urn:a and the local part id; '{}id' leaves the URI empty and is
    // matched like a bare name.
    if (token.front() == '{') {
        const size_t close = token.find('}');
        if (close == std::string_view::npos)
            return -1;
        uri = token.substr(1, close - 1);
        local = token.substr(close + 1);
    }
    int position = 0;
    int byLocal = -1;
    for (const auto& [name, value] : properties) {
        const QName qname = SplitQName(name);
        // Properties without a prefix are passed over: a bare name was already compared whole
        // above, and an unprefixed attribute belongs to no namespace.
        if (qname.local == local && !qname.prefix.empty()) {
            // A URI given without a scope matches nothing, so the result is then -1.
            if (!uri.empty() && scope) {
                if (scope->Lookup(qname.prefix) == uri)
                    return position;
            } else if (uri.empty() && byLocal < 0) {
                byLocal = position; // a DTD or RELAX NG message that names the local part alone
            }
        }
        ++position;
    }
    return byLocal;
}
