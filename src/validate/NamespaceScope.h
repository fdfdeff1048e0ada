#pragma once
// The namespace declarations in scope during a walk of the store. The store keeps
// prefixes in names and xmlns attributes as ordinary properties (the parser is not
// namespace-aware); a validator wants namespaces, so a walk opens each element's
// declarations here and resolves its names' prefixes through them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class CPropertyMap;

struct QName {
    std::string_view prefix; // empty: none
    std::string_view local;
};
// "p:x" is {p, x}, "x" is {"", x}. A name with an empty part or a second colon is
// not a qualified name: it stays whole, without a prefix.
QName SplitQName(std::string_view name);

class CNamespaceScope {
public:
    struct Binding {
        std::string_view prefix; // empty: the default namespace
        std::string_view uri;    // empty: undeclared (xmlns="")
        // Free for the walk to keep its own copy of the URI in (an interned string).
        mutable const unsigned char* interned = nullptr;
    };

    CNamespaceScope();

    // Opens an element: its xmlns and xmlns:p properties bind until the matching
    // Close. The views point into the properties, which must outlive the scope's use.
    void Open(const CPropertyMap& properties);
    void Close();
    // The declaration in scope for prefix (empty: the default namespace), null when
    // there is none or it was undeclared. The xml prefix is always bound.
    const Binding* Find(std::string_view prefix) const;
    std::optional<std::string_view> Lookup(std::string_view prefix) const;
    // The declarations of the element opened last.
    std::span<const Binding> Declared() const;
    size_t Depth() const { return m_marks.size(); }

    // Whether a property name declares a namespace (xmlns or xmlns:p), and the prefix it declares.
    static bool IsDeclaration(std::string_view name, std::string_view& prefix);

private:
    std::vector<Binding> m_bindings;
    std::vector<uint32_t> m_marks; // m_bindings.size() when each open element was opened
    Binding m_xml;
};
