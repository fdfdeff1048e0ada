#pragma once
// XML Schema validation by replaying the store as SAX2 events into libxml2's
// schema validator (xmlSchemaSAXPlug), in one pre-order walk with the open elements
// on explicit stacks. Nothing is written out: each problem is reported while its
// item's event is being replayed (the locator answers that item), so it names the
// item directly. The store keeps prefixes in names and namespace declarations as
// properties; the replay resolves prefixes through the declarations in scope and
// passes namespaces as namespaces.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <libxml/tree.h>

#include "store/TreeWalk.h"
#include "validate/LibXmlOwners.h"
#include "validate/NamespaceScope.h"
#include "validate/ValidationRun.h"

class CTreeStore;
class CXMLItem;
struct _xmlError;

class CXsdReplay final : public CValidationRun {
public:
    CXsdReplay(const CTreeStore& tree, CValidationResult& result, CValidationProgress& progress);
    ~CXsdReplay() override;

private:
    struct OpenElement {
        TreeItem item;
        const xmlChar* local;
        const xmlChar* prefix;
        const xmlChar* uri;
    };

    bool Start() override;
    bool Advance(Clock::time_point deadline) override;
    void Release() override;
    void Finish();
    void StartElement(TreeItem item);
    void EndElement();
    void Characters(TreeItem item);
    const xmlChar* Intern(std::string_view text);
    const xmlChar* UriOf(const CNamespaceScope::Binding* binding);
    void AddProblem(TreeItem item, int property, std::string_view message, bool warning);
    static void OnError(void* context, _xmlError* error);
    static int OnLocate(void* context, const char** file, unsigned long* line);

    const CTreeStore& m_tree;
    // In this order: the names the validator holds live in the dictionary until it is gone.
    libxml::DictPtr m_dict;
    libxml::SchemaPtr m_schema;
    libxml::SchemaValidCtxtPtr m_validator;
    // The plug's handler and its context, which the plug writes to when unplugged.
    xmlSAXHandler* m_sax = nullptr;
    void* m_saxContext = nullptr;
    libxml::SchemaSAXPlugPtr m_plug;

    CTreeWalk m_walk;
    CNamespaceScope m_scope;
    std::vector<OpenElement> m_open;
    TreeItem m_current;                 // the item whose event is being replayed
    const CXMLItem* m_record = nullptr; // its record while its start tag is replayed
    unsigned long m_ordinal = 0;        // its number in document order, for the locator
    std::vector<const xmlChar*> m_namespaces;
    std::vector<const xmlChar*> m_attributes;
    std::string m_escaped; // attribute values with their '&' as libxml2's parser passes them
    std::vector<std::pair<size_t, size_t>> m_escapedAt; // the value's slot in m_attributes, its start in m_escaped
    bool m_outOfMemory = false;
};
