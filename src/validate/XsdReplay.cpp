#include "validate/XsdReplay.h"

#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "base/TextServices.h"
#include "model/StringTable.h"
#include "model/XMLEditorDoc.h"
#include "model/XMLItem.h"
#include "store/TreeStore.h"
#include "validate/LibXmlMessages.h"
#include "validate/MessageAttribute.h"
#include "validate/SchemaLoad.h"
#include "validate/ValidationResult.h"

namespace {

const xmlChar* X(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

// The validator's SAX2 handler takes attribute values as libxml2's parser passes
// them, with every '&' written "&#38;", and turns those back into '&': so a value
// holding "&#38;" itself must reach it as "&#38;#38;".
bool NeedsEscape(std::string_view value)
{
    return value.find('&') != std::string_view::npos;
}

constexpr size_t kItemsPerLook = 512; // items between two looks at the clock and the cancel flag

} // namespace

CXsdReplay::CXsdReplay(const CTreeStore& tree, CValidationResult& result, CValidationProgress& progress)
    : CValidationRun(result, progress), m_tree(tree), m_walk(tree, CXMLEditorDoc::DocumentElement(tree))
{
    m_walk.ReportLeaving(true);
}

CXsdReplay::~CXsdReplay()
{
    Release();
}

void CXsdReplay::Release()
{
    m_plug.reset(); // unplugs before the validator goes
    m_validator.reset();
    m_schema.reset();
    m_dict.reset();
}

bool CXsdReplay::Start()
{
    if (!m_tree.IsElement(CXMLEditorDoc::DocumentElement(m_tree))) {
        m_result.messages.push_back(str::kValidateNothing);
        return false;
    }
    m_schema = LoadXmlSchema(m_result.schema, m_result.messages);
    if (!m_schema)
        return false;
    m_dict.reset(xmlDictCreate());
    m_validator.reset(xmlSchemaNewValidCtxt(m_schema.get()));
    if (!m_dict || !m_validator)
        throw std::bad_alloc();
    xmlSchemaSetValidStructuredErrors(m_validator.get(), OnError, this);
    xmlSchemaValidateSetLocator(m_validator.get(), OnLocate, this);
    // No handler of our own: the plug's handler goes straight to the validator. The
    // plug keeps the addresses of the two it fills and writes them back when it is
    // unplugged, so they are members, which outlive it.
    m_sax = nullptr;
    m_saxContext = nullptr;
    m_plug.reset(xmlSchemaSAXPlug(m_validator.get(), &m_sax, &m_saxContext));
    if (!m_plug || !m_sax || !m_sax->startElementNs || !m_sax->endElementNs || !m_sax->characters)
        throw std::bad_alloc();
    return true;
}

bool CXsdReplay::Advance(Clock::time_point deadline)
{
    for (;;) {
        if (Cancelled())
            return true;
        const unsigned long before = m_ordinal;
        for (size_t n = 0; n < kItemsPerLook; ++n) {
            const TreeItem item = m_walk.Next();
            if (!item) {
                m_progress.items.fetch_add(m_ordinal - before, std::memory_order_relaxed);
                Finish();
                return true;
            }
            if (m_walk.Leaving()) {
                EndElement();
                continue;
            }
            ++m_ordinal;
            if (m_tree.IsElement(item)) {
                StartElement(item);
                if (!m_tree.GetChildItem(item))
                    EndElement();
            } else if (m_tree.IsTextItem(item)) {
                Characters(item); // comments and processing instructions are nothing to a schema
            }
        }
        m_progress.items.fetch_add(m_ordinal - before, std::memory_order_relaxed);
        if (m_outOfMemory)
            throw std::bad_alloc();
        if (Clock::now() >= deadline)
            return false;
    }
}

void CXsdReplay::Finish()
{
    m_plug.reset(); // the checks made at the end of the document run now
    const bool valid = m_validator && xmlSchemaIsValid(m_validator.get()) == 1;
    if (m_outOfMemory)
        throw std::bad_alloc();
    m_result.status =
        valid && m_result.problems.ErrorCount() == 0 ? ValidationStatus::Valid : ValidationStatus::Invalid;
}

const xmlChar* CXsdReplay::Intern(std::string_view text)
{
    if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        throw std::bad_alloc();
    const xmlChar* interned = xmlDictLookup(m_dict.get(), X(text.data()), static_cast<int>(text.size()));
    if (!interned)
        throw std::bad_alloc();
    return interned;
}

const xmlChar* CXsdReplay::UriOf(const CNamespaceScope::Binding* binding)
{
    if (!binding)
        return nullptr;
    if (!binding->interned)
        binding->interned = Intern(binding->uri);
    return binding->interned;
}

void CXsdReplay::AddProblem(TreeItem item, int property, std::string_view message, bool warning)
{
    m_result.problems.Add(item, property, message, warning);
}

void CXsdReplay::StartElement(TreeItem item)
{
    const CXMLItem* record = CXMLEditorDoc::GetItemRecord(m_tree, item);
    const CPropertyMap& properties = record->m_mapProperties;
    const std::string_view label = m_tree.GetItemText(item);
    m_current = item;
    m_record = record;
    m_scope.Open(properties);

    // A prefix that no declaration binds is reported as a namespace-aware parser
    // reports it, and the name then stands whole, in no namespace, as in libxml2's tree.
    QName name = SplitQName(label);
    const CNamespaceScope::Binding* binding = m_scope.Find(name.prefix);
    if (!name.prefix.empty() && !binding) {
        AddProblem(item, -1, text::Format(str::kNamespacePrefixUndefined, {name.prefix, name.local}), false);
        name = {{}, label};
    }
    OpenElement open{item, Intern(name.local), name.prefix.empty() ? nullptr : Intern(name.prefix), UriOf(binding)};

    m_namespaces.clear();
    for (const CNamespaceScope::Binding& declared : m_scope.Declared()) {
        m_namespaces.push_back(declared.prefix.empty() ? nullptr : Intern(declared.prefix));
        if (!declared.interned)
            declared.interned = Intern(declared.uri);
        m_namespaces.push_back(declared.interned);
    }

    // Attributes: five pointers each (local name, prefix, URI, value, value's end).
    // Escaped values go into one buffer first and get their pointers once it stands still.
    m_attributes.clear();
    m_escaped.clear();
    m_escapedAt.clear();
    int position = -1;
    for (const auto& [attribute, value] : properties) {
        ++position;
        std::string_view declaredPrefix;
        if (CNamespaceScope::IsDeclaration(attribute, declaredPrefix))
            continue;
        QName qname = SplitQName(attribute);
        const xmlChar* uri = nullptr;
        if (!qname.prefix.empty()) {
            uri = UriOf(m_scope.Find(qname.prefix));
            if (!uri) {
                AddProblem(
                    item, position,
                    text::Format(str::kAttributePrefixUndefined, {qname.prefix, qname.local, SplitQName(label).local}),
                    false);
                qname = {{}, attribute};
            }
        }
        m_attributes.push_back(Intern(qname.local));
        m_attributes.push_back(qname.prefix.empty() ? nullptr : Intern(qname.prefix));
        m_attributes.push_back(uri);
        if (NeedsEscape(value)) {
            m_escapedAt.push_back({m_attributes.size(), m_escaped.size()});
            for (const char c : value) {
                if (c == '&')
                    m_escaped += "&#38;";
                else
                    m_escaped += c;
            }
            m_attributes.push_back(nullptr); // set below
            m_attributes.push_back(nullptr);
        } else {
            m_attributes.push_back(X(value.data()));
            m_attributes.push_back(X(value.data() + value.size()));
        }
    }
    for (size_t i = 0; i < m_escapedAt.size(); ++i) {
        const auto [slot, start] = m_escapedAt[i];
        const size_t end = i + 1 < m_escapedAt.size() ? m_escapedAt[i + 1].second : m_escaped.size();
        m_attributes[slot] = X(m_escaped.data() + start);
        m_attributes[slot + 1] = X(m_escaped.data() + end);
    }
    m_open.push_back(open);
    m_sax->startElementNs(m_saxContext, open.local, open.prefix, open.uri, static_cast<int>(m_namespaces.size() / 2),
                          m_namespaces.data(), static_cast<int>(m_attributes.size() / 5), 0, m_attributes.data());
    m_record = nullptr;
}

void CXsdReplay::EndElement()
{
    const OpenElement open = m_open.back();
    m_open.pop_back();
    m_current = open.item;
    m_sax->endElementNs(m_saxContext, open.local, open.prefix, open.uri);
    m_scope.Close();
}

void CXsdReplay::Characters(TreeItem item)
{
    m_current = item;
    std::string_view text = m_tree.GetItemText(item);
    // The handler takes an int length: a huge text goes in pieces.
    constexpr size_t kPiece = size_t(1) << 30;
    while (!text.empty()) {
        const size_t size = std::min(text.size(), kPiece);
        m_sax->characters(m_saxContext, X(text.data()), static_cast<int>(size));
        text.remove_prefix(size);
    }
}

int CXsdReplay::OnLocate(void* context, const char** file, unsigned long* line)
{
    auto* self = static_cast<CXsdReplay*>(context);
    *file = nullptr;
    *line = self ? self->m_ordinal : 0;
    return 0;
}

void CXsdReplay::OnError(void* context, xmlError* error)
{
    auto* self = static_cast<CXsdReplay*>(context);
    if (!self || !error)
        return;
    try {
        // A text's value is checked when its element ends: the problem is the element's.
        TreeItem item = self->m_current;
        if (self->m_tree.IsTextItem(item))
            item = self->m_tree.GetParentItem(item);
        const std::string_view message = MessageOf(error);
        int property = -1;
        if (self->m_record)
            property = PropertyNamedIn(message, self->m_record->m_mapProperties, &self->m_scope);
        self->AddProblem(item, property, message, IsWarning(error));
    } catch (const std::bad_alloc&) {
        self->m_outOfMemory = true; // nothing may unwind through libxml2
    }
}
