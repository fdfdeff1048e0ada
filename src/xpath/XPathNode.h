#pragma once
// A node of the XPath data model over the store: an item (or the root node), or an
// attribute or namespace node of an element item. Node-sets are arrays of these:
// 12 bytes a node, no pointer into the store, so they survive edits safely (a node
// whose item went answers empty).

#include <cstdint>

enum class XPathNodeKind : uint8_t {
    Root,
    Element,
    Text,
    Comment,
    ProcessingInstruction,
    Attribute,
    Namespace,
    None, // an item that is no XPath node (a document type declaration)
};

struct XPathNode {
    static constexpr uint32_t kNamespace = 0x40000000u; // sub: a namespace node, by index in scope
    static constexpr uint32_t kAttribute = 0x80000000u; // sub: an attribute, by index in the record
    static constexpr uint32_t kIndexMask = 0x3FFFFFFFu;

    uint32_t slot = 0; // the item's slot in the store; 0: the root node
    uint32_t gen = 0;  // the item's generation there, to tell a reused slot
    uint32_t sub = 0;  // 0: the item itself; else kAttribute or kNamespace with an index

    bool IsAttribute() const { return (sub & kAttribute) != 0; }
    bool IsNamespace() const { return (sub & kNamespace) != 0; }
    bool IsItem() const { return sub == 0; }
    uint32_t Index() const { return sub & kIndexMask; }
    bool operator==(const XPathNode& o) const { return slot == o.slot && sub == o.sub; }
};
