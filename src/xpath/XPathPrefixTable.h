#pragma once
// The prefixes an expression may use, each bound to a namespace URI: a plain list
// of pairs the user may edit, filled from the document's declarations.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xpath/XPathDocument.h"

class CXPathPrefixTable {
public:
    struct Entry {
        std::string prefix;
        std::string uri;
        bool operator==(const Entry&) const = default;
    };

    const std::vector<Entry>& Entries() const { return m_entries; }
    void SetEntries(std::vector<Entry> entries) { m_entries = std::move(entries); }
    // Binds the prefix to the URI, in place of an earlier binding of the prefix.
    void Bind(std::string_view prefix, std::string_view uri);
    // Adds the document's declarations for the URIs the table has no prefix for yet:
    // under their own prefix where it is free, else the first free of p1, p2, ...;
    // the default namespace under the first free of d, d1, d2, ...
    void AddDeclarations(const std::vector<XPathDeclaration>& declarations);
    // A table of the document's declarations (learnt before, see LearnDeclarations).
    static CXPathPrefixTable FromDocument(const CXPathDocument& doc);

    // The URI of a prefix; xml is always bound to its namespace.
    std::optional<std::string_view> Find(std::string_view prefix) const;
    // The first prefix bound to the URI; nullopt when none.
    std::optional<std::string_view> PrefixFor(std::string_view uri) const;

private:
    std::string FreePrefix(std::string_view base) const;

    std::vector<Entry> m_entries;
};
