#pragma once
// The document as the XPath engine sees it: the store's items (their kinds, labels
// and shape) and, through IXPathProperties, the elements' properties. It holds no
// copy of either; what it learns of the document (its namespace declarations) it
// keeps until Refresh.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/LabelArena.h"
#include "store/TreeStore.h"
#include "xpath/XPathNode.h"
#include "xpath/XPathProperties.h"

// A namespace declaration as written: xmlns="uri" (empty prefix) or xmlns:p="uri".
struct XPathDeclaration {
    std::string prefix;
    std::string uri;
    bool operator==(const XPathDeclaration&) const = default;
};

class CXPathDocument {
public:
    static constexpr std::string_view kXmlPrefix = "xml";
    static constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

    CXPathDocument(const CTreeStore& tree, const IXPathProperties& properties);

    const CTreeStore& Tree() const { return m_tree; }
    const IXPathProperties& Properties() const { return m_properties; }

    // The ID attributes the internal subset declares, as (element name, attribute
    // name) pairs, for id(): LearnDeclarations reads them from the document type
    // declaration, unless they were handed in here.
    void SetIdAttributes(std::vector<std::pair<std::string, std::string>> ids)
    {
        m_idAttributes = std::move(ids);
        m_idsHandedIn = true;
    }
    const std::vector<std::pair<std::string, std::string>>& IdAttributes() const { return m_idAttributes; }

    // Walks the document once for its namespace declarations (the prefix table starts
    // from them, and a document without any is matched by names alone) and reads its
    // document type declaration's ID attributes. False when
    // cancelled. Until this has run, the engine assumes there may be some.
    bool LearnDeclarations(const std::atomic<bool>* cancel = nullptr);
    // Forgets what was learnt: call it after the document changed.
    void Refresh();
    // The distinct declarations in document order of their first appearance.
    const std::vector<XPathDeclaration>& Declarations() const { return m_declarations; }
    bool MayHaveDeclarations() const { return !m_declarationsKnown || !m_declarations.empty(); }
    // Whether the element may carry declarations (false only for one learnt not to).
    bool MayDeclare(uint32_t slot) const
    {
        return !m_declarationsKnown || std::binary_search(m_declaring.begin(), m_declaring.end(), slot);
    }

    // The one place where an item's kind is decided for the engine.
    XPathNodeKind KindOf(uint32_t slot) const
    {
        if (slot == 0)
            return XPathNodeKind::Root;
        switch (m_tree.SlotKind(slot)) {
        case TreeKind::Element:
            return XPathNodeKind::Element;
        case TreeKind::Text:
        case TreeKind::Cdata:
            return XPathNodeKind::Text;
        case TreeKind::Comment:
            return XPathNodeKind::Comment;
        case TreeKind::ProcessingInstruction:
            return XPathNodeKind::ProcessingInstruction;
        case TreeKind::Doctype:
            break;
        }
        return XPathNodeKind::None; // the document type declaration is no node
    }
    XPathNodeKind KindOf(const XPathNode& node) const
    {
        if (node.IsAttribute())
            return XPathNodeKind::Attribute;
        if (node.IsNamespace())
            return XPathNodeKind::Namespace;
        return KindOf(node.slot);
    }
    bool IsElementSlot(uint32_t slot) const { return slot != 0 && m_tree.SlotData(slot) != 0; }
    std::string_view Label(uint32_t slot) const { return CLabelArena::View(m_tree.SlotLabel(slot)); }
    XPathNode NodeAt(uint32_t slot) const { return {slot, m_tree.SlotGen(slot), 0}; }
    // The item a node stands for (an attribute's or a namespace node's: its element;
    // the root node's: none), or null when that item is gone.
    TreeItem ItemOf(const XPathNode& node) const
    {
        return node.slot && IsLive(node) ? m_tree.ItemAtSlot(node.slot) : TreeItem();
    }
    // Whether the node's item still is the one it was made for.
    bool IsLive(const XPathNode& node) const
    {
        return node.slot == 0 || (node.slot < m_tree.SlotCount() && m_tree.SlotGen(node.slot) == node.gen);
    }

    // The item after slot in document order inside root's subtree (root 0: the whole
    // tree), 0 past its end; with skipChildren, slot's own subtree is passed over.
    uint32_t NextInSubtree(uint32_t slot, uint32_t root, bool skipChildren = false) const
    {
        if (!skipChildren) {
            if (const uint32_t c = m_tree.SlotFirstChild(slot))
                return c;
        }
        while (slot != root && !m_tree.SlotNext(slot))
            slot = m_tree.SlotParent(slot);
        return slot == root ? 0 : m_tree.SlotNext(slot);
    }
    // The first slot past the item's subtree in document order (SlotCount at the
    // end); a subtree is a run of slots while the store's slots are in order.
    uint32_t SubtreeEnd(uint32_t slot) const
    {
        if (slot == 0)
            return m_tree.SlotCount();
        while (slot && !m_tree.SlotNext(slot))
            slot = m_tree.SlotParent(slot);
        return slot ? m_tree.SlotNext(slot) : m_tree.SlotCount();
    }

    // A processing instruction's target and data (its label is "target data").
    static std::string_view PiTarget(std::string_view label);
    static std::string_view PiData(std::string_view label);

    // An element's properties (namespace declarations among them).
    size_t PropertyCount(uint32_t slot) const { return m_properties.Count(m_tree.SlotData(slot)); }
    IXPathProperties::Property PropertyAt(uint32_t slot, size_t i) const
    {
        return m_properties.At(m_tree.SlotData(slot), i);
    }
    // The index of the property of that name, or npos.
    size_t FindProperty(uint32_t slot, std::string_view name) const;
    static bool IsDeclaration(std::string_view propertyName)
    {
        return propertyName.starts_with("xmlns") && (propertyName.size() == 5 || propertyName[5] == ':');
    }
    // The prefix a declaration binds ("" for xmlns), from its property name.
    static std::string_view DeclaredPrefix(std::string_view propertyName)
    {
        return propertyName.size() > 6 ? propertyName.substr(6) : std::string_view();
    }
    // Calls f(prefix, uri) for each declaration on the element.
    template <class F> void ForEachDeclaration(uint32_t slot, F&& f) const
    {
        const uintptr_t data = m_tree.SlotData(slot);
        const size_t n = m_properties.Count(data);
        for (size_t i = m_properties.LowerBound(data, "xmlns"); i < n; ++i) {
            const IXPathProperties::Property p = m_properties.At(data, i);
            if (!p.first.starts_with("xmlns"))
                break;
            if (IsDeclaration(p.first))
                f(DeclaredPrefix(p.first), p.second);
        }
    }

    // A qualified name's prefix ("" when none) and local part.
    static std::string_view PrefixOf(std::string_view qname)
    {
        const size_t colon = qname.find(':');
        return colon != std::string_view::npos && colon > 0 && colon + 1 < qname.size() ? qname.substr(0, colon)
                                                                                        : std::string_view();
    }
    static std::string_view LocalOf(std::string_view qname)
    {
        const std::string_view prefix = PrefixOf(qname);
        return prefix.empty() ? qname : qname.substr(prefix.size() + 1);
    }

    // The node's string-value appended to out.
    void AppendStringValue(const XPathNode& node, std::string& out) const;
    // The node's string-value: a view of the store where it is one label, else built
    // in scratch.
    std::string_view StringValue(const XPathNode& node, std::string& scratch) const;
    // The start of the node's string-value appended to out, for a preview: at most
    // maxBytes of it (cut before a character, never inside one), read from at most
    // maxItems items below an element. True when that is all of it.
    bool AppendStringValuePrefix(const XPathNode& node, size_t maxBytes, size_t maxItems, std::string& out) const;
    // The node's name as written (name()), "" for nodes without one.
    std::string_view QualifiedName(const XPathNode& node) const;

    // The namespaces in scope at an element, the nearest declaration of each prefix
    // ("" for the default namespace; an empty URI undeclares it), ordered by prefix,
    // xml first. A namespace node's index is its place here.
    using Binding = std::pair<std::string_view, std::string_view>;
    void InScope(uint32_t slot, std::vector<Binding>& out) const;

private:
    // Appends the text items below root in document order, until out would pass
    // maxBytes or maxItems items have been read; true when every one was appended.
    bool AppendTextsBelow(uint32_t root, size_t maxBytes, size_t maxItems, std::string& out) const;

    const CTreeStore& m_tree;
    const IXPathProperties& m_properties;
    std::vector<std::pair<std::string, std::string>> m_idAttributes;
    bool m_idsHandedIn = false;
    std::vector<XPathDeclaration> m_declarations;
    std::vector<uint32_t> m_declaring; // the elements with declarations, by slot
    bool m_declarationsKnown = false;
};
