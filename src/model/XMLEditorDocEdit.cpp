// The document's edit operations: the only code that changes the tree or a record
// on a user's command.

#include "model/XMLEditorDoc.h"

#include "model/XMLItem.h"
#include "platform/TreeWalk.h"

TreeItem CXMLEditorDoc::InsertElement(TreeItem parent, InsertPos pos, std::string_view name, std::string_view value)
{
    const TreeItem item = m_tree.InsertItem(name, kImageElementClosed, kImageElementOpen, parent, pos);
    if (!item)
        return {};
    m_tree.SetItemData(item, reinterpret_cast<uintptr_t>(new CXMLItem(name, value)));
    if (!value.empty())
        InsertText(item, InsertPos::AtLast(), value);
    return item;
}

TreeItem CXMLEditorDoc::InsertText(TreeItem parent, InsertPos pos, std::string_view text)
{
    const TreeItem item = m_tree.InsertItem(text, kImageText, kImageText, parent, pos);
    if (item)
        m_tree.SetBold(item, true);
    return item;
}

TreeItem CXMLEditorDoc::InsertCopyOf(TreeItem source, TreeItem parent)
{
    if (!m_tree.IsValid(source))
        return {};
    const std::string_view label = m_tree.GetItemText(source);
    const int image = m_tree.GetItemImage(source), selImage = m_tree.GetItemSelectedImage(source);
    const TreeItem item = parent ? m_tree.InsertItem(label, image, selImage, parent, InsertPos::AtLast())
                                 : m_tree.InsertDetachedItem(label, image, selImage);
    if (!item)
        return {};
    if (const CXMLItem* record = GetItemRecord(m_tree, source))
        m_tree.SetItemData(item, reinterpret_cast<uintptr_t>(new CXMLItem(*record)));
    else
        m_tree.SetBold(item, true);
    return item;
}

void CXMLEditorDoc::DeleteItem(TreeItem item)
{
    if (!m_tree.IsValid(item))
        return;
    DeleteItemRecords(item);
    m_tree.DeleteItem(item);
}

bool CXMLEditorDoc::DetachItem(TreeItem item)
{
    if (!m_tree.IsValid(item) || m_tree.IsDetached(item))
        return false;
    if (m_pPanes) {
        CTreeWalk walk(m_tree, item);
        while (const TreeItem current = walk.Next())
            m_pPanes->ForgetRememberedItem(current);
    }
    if (!m_tree.DetachItem(item))
        return false;
    m_detached.push_back(item);
    return true;
}

bool CXMLEditorDoc::AttachItem(TreeItem detached, TreeItem parent, InsertPos pos)
{
    if (!m_tree.AttachItem(detached, parent, pos))
        return false;
    std::erase(m_detached, detached);
    return true;
}

void CXMLEditorDoc::ReleaseDetached(TreeItem detached)
{
    std::erase(m_detached, detached);
    if (!m_tree.IsDetached(detached))
        return;
    DeleteItemRecords(detached);
    m_tree.FreeDetachedItem(detached);
}

bool CXMLEditorDoc::MoveItem(TreeItem item, TreeItem parent, InsertPos pos)
{
    return m_tree.MoveItem(item, parent, pos);
}

bool CXMLEditorDoc::SetItemLabel(TreeItem item, std::string_view label)
{
    if (!m_tree.IsValid(item))
        return false;
    if (m_tree.GetItemText(item) == label)
        return true;
    return m_tree.SetItemText(item, label);
}

bool CXMLEditorDoc::SetItemProperties(TreeItem item, std::vector<CPropertyMap::Entry>& properties)
{
    CXMLItem* record = GetItemRecord(m_tree, item);
    if (!record)
        return false;
    record->AssignProperties(properties, false);
    return true;
}

bool CXMLEditorDoc::SetItemProperty(TreeItem item, std::string_view name, std::string_view value, bool overwrite)
{
    CXMLItem* record = GetItemRecord(m_tree, item);
    return record && record->SetProperty(name, value, overwrite);
}

void CXMLEditorDoc::SetSubtreeExpanded(TreeItem item, bool expanded, int maxDepth)
{
    // Items without children keep their flag: nothing of it shows.
    CTreeWalk walk(m_tree, item);
    const TreeExpand code = expanded ? TreeExpand::Expand : TreeExpand::Collapse;
    while (const TreeItem current = walk.Next()) {
        if (walk.Depth() >= maxDepth) {
            walk.SkipChildren();
            continue;
        }
        if (m_tree.ItemHasChildren(current))
            m_tree.Expand(current, code);
    }
}
