// Loading: the parser's events become tree items, one per element and per text
// node, each element carrying a record with its attributes as properties.

#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "model/StringTable.h"
#include "model/XMLEditorDoc.h"
#include "model/XMLItem.h"
#include "platform/Prompt.h"
#include "platform/TextServices.h"
#include "platform/XmlEventPipe.h"
#include "platform/XmlParser.h"

namespace {

bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsAllSpace(std::string_view s)
{
    for (char c : s)
        if (!IsXmlSpace(c))
            return false;
    return true;
}

std::string_view Trimmed(std::string_view s)
{
    size_t begin = 0;
    size_t end = s.size();
    while (begin < end && IsXmlSpace(s[begin]))
        ++begin;
    while (end > begin && IsXmlSpace(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

// Fills the store as the parser streams the document. Text rules: character data
// (with CDATA, across comments and processing instructions) between two element
// boundaries is one text node; a node of white space only makes no item; an
// element's only text child is kept exactly, text among other children is trimmed.
// To know which case applies, an element's first text is held back ("pending")
// until the next child or the element's end shows whether it stays alone.
class CXMLLoader : public IXmlContentHandler {
public:
    explicit CXMLLoader(CTreeStore& tree) : m_tree(tree) {}

    void StartElement(std::string_view name, const XmlAttribute* attributes, size_t count) override
    {
        FlushText();
        TreeItem parent;
        if (!m_stack.empty()) {
            Frame& top = m_stack.back();
            if (m_hasPending)
                InsertPending(Trimmed(m_pending)); // another child follows it
            top.hasChildren = true;
            parent = top.item;
        }
        m_stack.push_back({WalkElement(parent, name, attributes, count), false});
    }

    void EndElement() override
    {
        FlushText();
        if (m_hasPending)
            InsertPending(m_pending); // the element's only child: kept as it is
        m_stack.pop_back();
    }

    void Characters(std::string_view text) override { m_text += text; }

    // The first top-level item this load inserted (the document element).
    TreeItem Root() const { return m_root; }

private:
    struct Frame {
        TreeItem item;
        bool hasChildren; // an item has been inserted under it
    };

    // The element's item under parent (the top level when null), with its record.
    TreeItem WalkElement(TreeItem parent, std::string_view name, const XmlAttribute* attributes, size_t count)
    {
        const TreeItem item = m_tree.InsertItem(name, kImageElementClosed, kImageElementOpen, parent,
                                                InsertPos::AtLast(), TreeLabel::Shared);
        if (!item)
            throw std::bad_alloc();
        auto* record = new CXMLItem(name);
        m_tree.SetItemData(item, reinterpret_cast<uintptr_t>(record)); // the store now owns it for ClearTree
        if (!m_root)
            m_root = item;
        ReadAttributes(attributes, count, *record);
        return item;
    }

    // The attributes become the record's properties: set with overwrite, so of two
    // equal names the last wins; a pair with an empty name and value is not stored.
    // All of them are stored in one step (one allocation, one sort).
    void ReadAttributes(const XmlAttribute* attributes, size_t count, CXMLItem& record)
    {
        if (count == 0)
            return;
        m_attributes.clear();
        for (size_t i = 0; i < count; ++i) {
            const XmlAttribute& a = attributes[i];
            if (!a.name.empty() || !a.value.empty())
                m_attributes.emplace_back(a.name, a.value);
        }
        record.AssignProperties(m_attributes, true);
    }

    // The text gathered since the last element boundary becomes a text node.
    void FlushText()
    {
        if (m_text.empty())
            return;
        if (IsAllSpace(m_text) || m_stack.empty()) {
            m_text.clear();
            return;
        }
        if (!m_stack.back().hasChildren && !m_hasPending) {
            // The first child so far: hold it until we know whether others follow.
            m_pending.swap(m_text);
            m_text.clear();
            m_hasPending = true;
            return;
        }
        InsertText(Trimmed(m_text));
        m_text.clear();
    }

    void InsertPending(std::string_view label)
    {
        InsertText(label);
        m_pending.clear();
        m_hasPending = false;
    }

    void InsertText(std::string_view label)
    {
        Frame& top = m_stack.back();
        const TreeItem item = m_tree.InsertItem(label, kImageText, kImageText, top.item);
        if (!item)
            throw std::bad_alloc();
        m_tree.SetBold(item, true);
        top.hasChildren = true;
    }

    CTreeStore& m_tree;
    std::vector<Frame> m_stack; // the open elements, innermost last
    std::string m_text;         // character data since the last element boundary
    std::string m_pending;      // the current element's first text, held back
    std::vector<CPropertyMap::Entry> m_attributes; // scratch for ReadAttributes
    bool m_hasPending = false;
    TreeItem m_root;
};

} // namespace

bool CXMLEditorDoc::LoadXMLFile(const std::string& path)
{
    XmlParseResult result;
    std::string failure; // the message to show, when the load failed
    {
        // One reset for the views instead of a report per item. The guard ends before
        // any message box is shown, so no view paints a half-reset model meanwhile.
        CTreeStore::UpdateGuard update(m_tree);
        CXMLLoader loader(m_tree);
        try {
            result = CXmlEventPipe::ParseFile(path, loader);
            if (result.status == XmlStatus::FileError)
                failure = text::Format(str::kCannotOpenFile, {path, result.reason});
            else if (result.status == XmlStatus::OutOfMemory)
                failure = str::kOutOfMemory;
            else if (!result)
                failure = text::Format(str::kErrorOnLine, {result.line, result.found, result.expected});
        } catch (const std::bad_alloc&) {
            failure = str::kOutOfMemory;
        } catch (...) {
            failure = str::kProcessingError;
        }
        if (!failure.empty()) {
            // Nothing of a failed file stays in the tree.
            if (TreeItem root = loader.Root()) {
                DeleteItemRecords(root);
                m_tree.DeleteItem(root);
            }
        }
    }
    if (failure.empty()) {
        m_dropped = result.dropped;
        return true;
    }
    m_dropped = {};
    Prompt().MessageBox(failure, MsgButtons::Ok, MsgIcon::Error);
    return false;
}
