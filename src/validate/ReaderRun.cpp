#include "validate/ReaderRun.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <new>
#include <utility>

#include "base/TextServices.h"
#include "model/StringTable.h"
#include "model/XMLEditorDoc.h"
#include "model/XMLItem.h"
#include "model/XMLLineLayout.h"
#include "store/TreeStore.h"
#include "validate/LibXmlMessages.h"
#include "validate/LocalFilesScope.h"
#include "validate/MessageAttribute.h"
#include "validate/SchemaChoice.h"
#include "validate/SchemaLoad.h"
#include "validate/ValidationResult.h"
#include "xml/LibXml.h"
#include "xml/XmlLimits.h"

namespace {

constexpr size_t kBlock = 64 * 1024;  // text produced at a time for the reader
constexpr size_t kReadsPerLook = 256; // reader steps between two looks at the clock and the cancel flag

thread_local CReaderRun* t_tagging = nullptr;

void OnNodeCreated(xmlNodePtr node)
{
    if (t_tagging && node)
        t_tagging->Tag(node);
}

// While one lives, libxml2 tells the run of every node it creates on this thread.
class CNodeTagScope {
public:
    explicit CNodeTagScope(CReaderRun* run)
        : m_previousRun(t_tagging), m_previous(xmlRegisterNodeDefault(OnNodeCreated))
    {
        t_tagging = run;
    }
    ~CNodeTagScope()
    {
        xmlRegisterNodeDefault(m_previous);
        t_tagging = m_previousRun;
    }
    CNodeTagScope(const CNodeTagScope&) = delete;
    CNodeTagScope& operator=(const CNodeTagScope&) = delete;

private:
    CReaderRun* m_previousRun;
    xmlRegisterNodeFunc m_previous;
};

} // namespace

// The writer's lines into the text waiting to be read, without their indentation:
// blanks at the start of a line that no DTD or RELAX NG verdict depends on (they
// stand between elements, or around a text among other children, which is mixed
// content anyway), and which grow with the square of a deep document's depth (a
// 100,000-level document's saved text takes 40 GB).
struct CReaderRun::Lines {
    std::string& out;
    template <class Bound, class Write> void Put(size_t, Bound&&, Write&& write)
    {
        layout::StringOut o{out};
        write(o);
    }
};

CReaderRun::CReaderRun(const CTreeStore& tree, CValidationResult& result, CValidationProgress& progress)
    : CValidationRun(result, progress), m_tree(tree),
      m_lines(tree, CXMLEditorDoc::DocumentElement(tree), 0, false, false),
      m_elements(tree, CXMLEditorDoc::DocumentElement(tree))
{
}

CReaderRun::~CReaderRun()
{
    Release();
}

void CReaderRun::Release()
{
    m_reader.reset();
    m_relaxNg.reset();
}

bool CReaderRun::Start()
{
    const TreeItem root = CXMLEditorDoc::DocumentElement(m_tree);
    if (!m_tree.IsElement(root)) {
        m_result.messages.push_back(str::kValidateNothing);
        return false;
    }
    const bool dtd = m_result.schema.kind == SchemaKind::Dtd;
    if (dtd) {
        const SchemaChoice& schema = m_result.schema;
        // A DTD file is read once first, so that its errors are the schema's; an internal
        // subset is read with the text.
        const bool subsetOnly = schema.files.empty() && !schema.doctype.empty();
        if (!subsetOnly && !CheckDtd(schema, m_result.messages))
            return false;
        if (!schema.doctype.empty()) {
            // The document's own declaration, its external subset named by its URL.
            m_pending = "<!";
            m_pending += schema.doctype;
            m_pending += ">\r\n";
        } else {
            // The chosen DTD as the text's external subset.
            m_pending = "<!DOCTYPE ";
            m_pending += m_tree.GetItemText(root);
            m_pending += " SYSTEM \"";
            m_pending += FileUrl(schema.SchemaFile());
            m_pending += "\">\r\n";
        }
    } else {
        m_relaxNg = LoadRelaxNg(m_result.schema, m_result.messages);
        if (!m_relaxNg)
            return false;
    }
    // The reader's first read gets the root's line alone. What libxml2 parses before
    // the reader has its first node it also checks as it would check a tree (each
    // element's content once more at its end, in other words): so the rest of the
    // text is checked the reader's way only, once.
    Lines first{m_pending};
    m_linesDone = !m_lines.Next(first);
    m_firstBlock = true;
    // Documents nest as deep as the loader lets them.
    if (xmlParserMaxDepth < xml_limits::kMaxDepth)
        xmlParserMaxDepth = xml_limits::kMaxDepth;
    const int options = XML_PARSE_NONET | (dtd ? XML_PARSE_DTDLOAD | XML_PARSE_DTDVALID : 0);
    m_reader.reset(xmlReaderForIO(OnRead, OnClose, this, nullptr, "UTF-8", options));
    if (!m_reader)
        throw std::bad_alloc();
    xmlTextReaderSetStructuredErrorHandler(m_reader.get(), OnError, this);
    if (!dtd && xmlTextReaderRelaxNGSetSchema(m_reader.get(), m_relaxNg.get()) != 0)
        throw std::bad_alloc();
    return true;
}

bool CReaderRun::Advance(Clock::time_point deadline)
{
    // The reads load the DTD, and libxml2 creates the text's nodes, on this thread.
    CLocalFilesScope files;
    CNodeTagScope tags(this);
    libxml::StructuredErrorScope errors(OnError, this);
    for (;;) {
        if (Cancelled())
            return true;
        for (size_t n = 0; n < kReadsPerLook; ++n) {
            const int read = xmlTextReaderRead(m_reader.get());
            if (read != 1) {
                for (const std::string& location : files.Refused()) {
                    m_result.messages.push_back(text::Format(str::kSchemaNotLocal, {location}));
                    m_schemaBroken = true;
                }
                Finish(read == 0);
                return true;
            }
        }
        if (m_outOfMemory)
            throw std::bad_alloc();
        if (Clock::now() >= deadline)
            return false;
    }
}

void CReaderRun::Finish(bool readToEnd)
{
    if (m_outOfMemory)
        throw std::bad_alloc();
    PlaceUnknownReferences();
    if (m_schemaBroken) {
        const std::string& file = m_result.schema.SchemaFile();
        m_result.messages.insert(m_result.messages.begin(), file.empty() ? std::string(str::kDoctypeDtdHasErrors)
                                                                         : text::Format(str::kSchemaHasErrors, {file}));
        m_result.status = ValidationStatus::Failed;
    } else if (!readToEnd && m_result.problems.ErrorCount() == 0) {
        throw std::bad_alloc(); // stopped without a word: the text could not be produced
    } else {
        const bool valid =
            readToEnd && m_result.problems.ErrorCount() == 0 && xmlTextReaderIsValid(m_reader.get()) == 1;
        m_result.status = valid ? ValidationStatus::Valid : ValidationStatus::Invalid;
    }
}

void CReaderRun::Tag(xmlNode* node)
{
    if (node->type != XML_ELEMENT_NODE)
        return;
    TreeItem item;
    do {
        item = m_elements.Next();
    } while (item && !m_tree.IsElement(item));
    node->_private = reinterpret_cast<void*>(static_cast<uintptr_t>(item.Pack()));
}

int CReaderRun::Read(char* buffer, int size)
{
    size_t copied = 0;
    const auto wanted = static_cast<size_t>(std::max(size, 0));
    while (copied < wanted) {
        if (m_pendingAt == m_pending.size()) {
            if (m_linesDone || std::exchange(m_firstBlock, false))
                break;
            m_pending.clear();
            m_pendingAt = 0;
            Lines lines{m_pending};
            const uint64_t before = m_lines.ItemsDone();
            while (m_pending.size() < kBlock) {
                if (!m_lines.Next(lines)) {
                    m_linesDone = true;
                    break;
                }
            }
            m_progress.items.fetch_add(m_lines.ItemsDone() - before, std::memory_order_relaxed);
            continue;
        }
        const size_t n = std::min(wanted - copied, m_pending.size() - m_pendingAt);
        std::memcpy(buffer + copied, m_pending.data() + m_pendingAt, n);
        copied += n;
        m_pendingAt += n;
    }
    return static_cast<int>(copied);
}

int CReaderRun::OnRead(void* context, char* buffer, int size)
{
    try {
        return static_cast<CReaderRun*>(context)->Read(buffer, size);
    } catch (const std::bad_alloc&) {
        static_cast<CReaderRun*>(context)->m_outOfMemory = true;
        return -1; // nothing may unwind through libxml2
    }
}

int CReaderRun::OnClose(void*)
{
    return 0;
}

TreeItem CReaderRun::ItemOf(const xmlNode* node, int& property, std::string_view message) const
{
    property = -1;
    const xmlNode* attribute = nullptr;
    if (node && node->type == XML_ATTRIBUTE_NODE) {
        attribute = node;
        node = node->parent;
    }
    while (node && node->type != XML_ELEMENT_NODE)
        node = node->parent;
    if (!node && m_reader) {
        node = xmlTextReaderCurrentNode(m_reader.get());
        while (node && node->type != XML_ELEMENT_NODE)
            node = node->parent;
    }
    TreeItem item = node && node->_private ? TreeItem::Unpack(reinterpret_cast<uintptr_t>(node->_private)) : TreeItem();
    if (!m_tree.IsValid(item))
        item = CXMLEditorDoc::DocumentElement(m_tree);
    if (const CXMLItem* record = CXMLEditorDoc::GetItemRecord(m_tree, item)) {
        if (attribute && attribute->name) {
            std::string name;
            if (attribute->ns && attribute->ns->prefix) {
                name = reinterpret_cast<const char*>(attribute->ns->prefix);
                name += ':';
            }
            name += reinterpret_cast<const char*>(attribute->name);
            property = PropertyPosition(record->m_mapProperties, name);
        } else {
            property = PropertyNamedIn(message, record->m_mapProperties, nullptr);
        }
    }
    return item;
}

void CReaderRun::Report(const xmlError* error)
{
    const std::string_view message = MessageOf(error);
    if (error->file && *error->file) {
        // Only the DTD is read from a file: a message with a file is the schema's.
        if (!IsWarning(error))
            m_schemaBroken = true;
        m_result.messages.push_back(MessageWithPlace(error));
        return;
    }
    if (!error->node && error->code == XML_DTD_UNKNOWN_ID && error->str1) {
        // A reference checked at the end names no node, only the attribute and, at the
        // message's end, the identifier in quotes: placed once the text is read.
        const size_t close = message.rfind('"');
        const size_t open = close == std::string_view::npos || close == 0 ? close : message.rfind('"', close - 1);
        if (open != std::string_view::npos) {
            m_unplaced.push_back({error->int1, error->str1, std::string(message.substr(open + 1, close - open - 1)),
                                  std::string(message), IsWarning(error)});
            return;
        }
    }
    int property = -1;
    const TreeItem item = ItemOf(static_cast<const xmlNode*>(error->node), property, message);
    if (property < 0 && error->code == XML_DTD_ID_REDEFINED && error->str1) {
        // "ID b1 already defined": the property that holds that value.
        if (const CXMLItem* record = CXMLEditorDoc::GetItemRecord(m_tree, item)) {
            int position = 0;
            for (const auto& [name, value] : record->m_mapProperties) {
                if (value == error->str1) {
                    property = position;
                    break;
                }
                ++position;
            }
        }
    }
    m_result.problems.Add(item, property, message, IsWarning(error));
}

void CReaderRun::PlaceUnknownReferences()
{
    if (m_unplaced.empty())
        return;
    // The references in the order of their lines, which is the document's; each goes
    // to the next property of its name whose value holds the identifier, in one walk.
    std::stable_sort(m_unplaced.begin(), m_unplaced.end(),
                     [](const Unplaced& a, const Unplaced& b) { return a.line < b.line; });
    std::map<std::pair<std::string_view, std::string_view>, std::deque<size_t>> waiting;
    for (size_t i = 0; i < m_unplaced.size(); ++i)
        waiting[{m_unplaced[i].attribute, m_unplaced[i].id}].push_back(i);
    std::vector<std::pair<TreeItem, int>> places(m_unplaced.size(), {CXMLEditorDoc::DocumentElement(m_tree), -1});
    CTreeWalk walk(m_tree, CXMLEditorDoc::DocumentElement(m_tree));
    while (const TreeItem item = walk.Next()) {
        const CXMLItem* record = CXMLEditorDoc::GetItemRecord(m_tree, item);
        if (!record)
            continue;
        int position = -1;
        for (const auto& [name, value] : record->m_mapProperties) {
            ++position;
            for (const std::string_view token : ListTokens(value)) {
                const auto it = waiting.find({name, token});
                if (it == waiting.end() || it->second.empty())
                    continue;
                places[it->second.front()] = {item, position};
                it->second.pop_front();
            }
        }
    }
    for (size_t i = 0; i < m_unplaced.size(); ++i)
        m_result.problems.Add(places[i].first, places[i].second, m_unplaced[i].message, m_unplaced[i].warning);
    m_unplaced.clear();
}

void CReaderRun::OnError(void* context, xmlError* error)
{
    auto* self = static_cast<CReaderRun*>(context);
    if (!self || !error)
        return;
    try {
        self->Report(error);
    } catch (const std::bad_alloc&) {
        self->m_outOfMemory = true; // nothing may unwind through libxml2
    }
}
