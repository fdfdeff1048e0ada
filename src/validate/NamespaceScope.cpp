/*
 * Keeps the bindings of the open elements as one flat stack. Open marks where an element's
 * declarations begin and pushes them, Close cuts back to that mark, and Find searches from the
 * top, so that inner declarations hide outer ones. A pointer or span into the stack must not be
 * kept across a later Open or Close.
 */
#include "validate/NamespaceScope.h"

#include "model/PropertyMap.h"

QName SplitQName(std::string_view name)
{
    const size_t colon = name.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == name.size() ||
        name.find(':', colon + 1) != std::string_view::npos)
        return {{}, name};
    return {name.substr(0, colon), name.substr(colon + 1)};
}

CNamespaceScope::CNamespaceScope() : m_xml{"xml", "http://www.w3.org/XML/1998/namespace"} {}

bool CNamespaceScope::IsDeclaration(std::string_view name, std::string_view& prefix)
{
    if (name == "xmlns") {
        prefix = {};
        return true;
    }
    // A bare "xmlns:" is too short to pass and declares nothing; prefix is left untouched whenever
    // the answer is false.
    if (name.size() > 6 && name.substr(0, 6) == "xmlns:") {
        prefix = name.substr(6);
        return true;
    }
    return false;
}

void CNamespaceScope::Open(const CPropertyMap& properties)
{
    // Marked even when the element declares nothing, so that each Close pops exactly one element.
    m_marks.push_back(static_cast<uint32_t>(m_bindings.size()));
    // The map is in byte order, so the declarations stand together from "xmlns" on.
    for (const auto& [name, value] : properties) {
        if (name < "xmlns")
            continue;
        // A name such as "xmlnsx" gets past this test and is turned down by IsDeclaration.
        if (name.substr(0, 5) != "xmlns")
            break;
        std::string_view prefix;
        if (IsDeclaration(name, prefix))
            m_bindings.push_back({prefix, value});
    }
}

void CNamespaceScope::Close()
{
    if (m_marks.empty())
        return;
    m_bindings.resize(m_marks.back());
    m_marks.pop_back();
}

const CNamespaceScope::Binding* CNamespaceScope::Find(std::string_view prefix) const
{
    if (prefix == "xml")
        return &m_xml;
    for (size_t i = m_bindings.size(); i-- > 0;) {
        if (m_bindings[i].prefix == prefix)
            return m_bindings[i].uri.empty() ? nullptr : &m_bindings[i];
    }
    return nullptr;
}

std::optional<std::string_view> CNamespaceScope::Lookup(std::string_view prefix) const
{
    const Binding* binding = Find(prefix);
    if (!binding)
        return std::nullopt;
    return binding->uri;
}

std::span<const CNamespaceScope::Binding> CNamespaceScope::Declared() const
{
    if (m_marks.empty())
        return {};
    return std::span<const Binding>(m_bindings).subspan(m_marks.back());
}
