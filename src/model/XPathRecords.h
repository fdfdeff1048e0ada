#pragma once
// The document's side of the XPath engine: the engine's view of a store whose
// element items carry CXMLItem records, reading their properties in the record's
// order. The pane and the command line evaluate against Doc().

#include "model/XMLItem.h"
#include "store/TreeStore.h"
#include "xpath/XPathDocument.h"
#include "xpath/XPathProperties.h"

class CXPathRecords final : public IXPathProperties {
public:
    explicit CXPathRecords(const CTreeStore& tree) : m_doc(tree, *this) {}
    CXPathRecords(const CXPathRecords&) = delete;
    CXPathRecords& operator=(const CXPathRecords&) = delete;

    CXPathDocument& Doc() { return m_doc; }
    const CXPathDocument& Doc() const { return m_doc; }

    size_t Count(uintptr_t data) const override { return Map(data).size(); }
    Property At(uintptr_t data, size_t index) const override { return Map(data).at(index); }
    size_t LowerBound(uintptr_t data, std::string_view name) const override { return Map(data).LowerBound(name); }

private:
    static const CPropertyMap& Map(uintptr_t data) { return reinterpret_cast<const CXMLItem*>(data)->m_mapProperties; }

    CXPathDocument m_doc;
};
