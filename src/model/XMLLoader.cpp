#include "model/XMLLoader.h"

#include <memory>
#include <new>

#include "model/XMLEditorDoc.h"
#include "model/XMLItem.h"

// The element's item under the innermost open element (the top level when none),
// with its record.
void CXMLLoader::OpenElement(std::string_view name, const std::vector<CPropertyMap::Entry>& properties)
{
    const TreeItem parent = m_stack.empty() ? TreeItem() : m_stack.back();
    if (m_standIns > 0) {
        const TreeItem standIn = m_tree.InsertItem({}, 0, 0, parent);
        if (!standIn)
            throw std::bad_alloc();
        --m_standIns;
        m_stack.push_back(standIn);
        return;
    }
    auto made = std::make_unique<CXMLItem>(); // first, so that no element is left without its record
    const TreeItem item =
        m_tree.InsertItem(name, kImageElementClosed, kImageElementOpen, parent, InsertPos::AtLast(), TreeLabel::Shared);
    if (!item)
        throw std::bad_alloc();
    CXMLItem* record = made.release();
    m_tree.SetItemData(item, reinterpret_cast<uintptr_t>(record)); // the store now owns it for ClearTree
    if (!properties.empty())
        record->m_mapProperties.AssignSorted(properties); // one allocation for them all
    m_stack.push_back(item);
}

void CXMLLoader::AddText(std::string_view text, bool)
{
    const TreeItem item = m_tree.InsertItem(text, kImageText, kImageText, m_stack.back());
    if (!item)
        throw std::bad_alloc();
    m_tree.SetBold(item, true);
}

void CXMLLoader::AddMarkup(TreeKind kind, std::string_view label)
{
    if (m_standIns > 0)
        return; // a later part's prolog: its items are the first part's
    const TreeItem parent = m_stack.empty() ? TreeItem() : m_stack.back();
    const int image = CXMLEditorDoc::ImageOf(kind);
    const TreeItem item = m_tree.InsertItem(label, image, image, parent);
    if (!item)
        throw std::bad_alloc();
    m_tree.SetItemKind(item, kind);
    if (kind == TreeKind::Cdata)
        m_tree.SetBold(item, true);
}
