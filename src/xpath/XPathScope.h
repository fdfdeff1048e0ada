#pragma once
// The namespaces of element and attribute names, which the store keeps as written
// (prefix:local): a prefix resolves through the declarations in scope. Resolving
// climbs only to the nearest element already on the chain kept from the last
// resolution (the path from the root down to that element, with what each declares
// and the last prefix resolved there), so a walk in document order climbs a step or
// two per element, never to the root. A document that declares nothing needs no
// chain at all.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "xpath/XPathDocument.h"

class CXPathScope {
public:
    explicit CXPathScope(const CXPathDocument& doc);
    // Forgets the chain (after the document changed).
    void Reset();

    // The namespace URI of an element's name ("" for none); nullopt for a prefix
    // that nothing declares.
    std::optional<std::string_view> ElementNamespace(uint32_t slot);
    // The same for an attribute's name on that element (an unprefixed one: none).
    std::optional<std::string_view> AttributeNamespace(uint32_t slot, std::string_view name);
    // The URI the nearest declaration of prefix ("": the default namespace) in
    // scope at the element gives; nullopt when there is none.
    std::optional<std::string_view> Lookup(uint32_t slot, std::string_view prefix);

private:
    struct Entry {
        uint32_t slot = 0;
        size_t declBegin = 0;
        size_t declEnd = 0;
        bool resolved = false; // the last prefix asked for here, and its URI
        std::string_view prefix;
        std::optional<std::string_view> uri;
    };
    int Ensure(uint32_t slot);

    const CXPathDocument& m_doc;
    const CTreeStore& m_tree;
    bool m_plain; // the document declares nothing
    std::vector<Entry> m_chain;
    std::vector<std::pair<std::string_view, std::string_view>> m_decls;
    std::vector<uint64_t> m_onChain; // a bit per slot: on the chain
    uint32_t m_onChainSlots = 0;
    std::vector<uint32_t> m_path;
};
