#include "model/XMLLoader.h"

#include <new>

#include "model/XMLEditorDoc.h"
#include "model/XMLItem.h"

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

} // namespace

void CXMLLoader::StartElement(std::string_view name, const XmlAttribute* attributes, size_t count)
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

void CXMLLoader::EndElement()
{
    FlushText();
    if (m_hasPending)
        InsertPending(m_pending); // the element's only child: kept as it is
    m_stack.pop_back();
}

// The element's item under parent (the top level when null), with its record.
TreeItem CXMLLoader::WalkElement(TreeItem parent, std::string_view name, const XmlAttribute* attributes, size_t count)
{
    const TreeItem item =
        m_tree.InsertItem(name, kImageElementClosed, kImageElementOpen, parent, InsertPos::AtLast(), TreeLabel::Shared);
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
void CXMLLoader::ReadAttributes(const XmlAttribute* attributes, size_t count, CXMLItem& record)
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
void CXMLLoader::FlushText()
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

void CXMLLoader::InsertPending(std::string_view label)
{
    InsertText(label);
    m_pending.clear();
    m_hasPending = false;
}

void CXMLLoader::InsertText(std::string_view label)
{
    Frame& top = m_stack.back();
    const TreeItem item = m_tree.InsertItem(label, kImageText, kImageText, top.item);
    if (!item)
        throw std::bad_alloc();
    m_tree.SetBold(item, true);
    top.hasChildren = true;
}
