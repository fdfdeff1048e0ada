/*
 * Binds each element item in the tree store to a heap-allocated record through the item's data
 * word, and empties, swaps and titles the document around that link. Clearing has a fixed order:
 * steps, history and detached subtrees go first, then the records are freed while their items
 * still exist to be walked, then the items are deleted. The destructor, New, Close and reload go
 * through ClearTree and so share that order. The modified state is the undo history's when one is
 * set, else a plain flag.
 */
#include "model/XMLEditorDoc.h"

#include <utility>

#include "model/StringTable.h"
#include "model/UndoStep.h"
#include "model/XMLItem.h"
#include "services/UndoHistory.h"

CXMLEditorDoc::CXMLEditorDoc(CTreeStore& tree) : m_tree(tree) {}

CXMLEditorDoc::~CXMLEditorDoc()
{
    ClearTree();
}

CXMLItem* CXMLEditorDoc::GetItemRecord(const CTreeStore& tree, TreeItem item)
{
    return reinterpret_cast<CXMLItem*>(tree.GetItemData(item));
}

int CXMLEditorDoc::ImageOf(TreeKind kind)
{
    switch (kind) {
    case TreeKind::Element:
        return kImageElementClosed;
    case TreeKind::Text:
        return kImageText;
    case TreeKind::Cdata:
        return kImageCdata;
    case TreeKind::Comment:
        return kImageComment;
    case TreeKind::ProcessingInstruction:
        return kImageProcessingInstruction;
    case TreeKind::Doctype:
        return kImageDoctype;
    }
    return kImageText;
}

TreeItem CXMLEditorDoc::DocumentElement(const CTreeStore& tree)
{
    for (TreeItem item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item)) {
        if (tree.IsElement(item))
            return item;
    }
    return {};
}

std::string CXMLEditorDoc::GetTitle() const
{
    if (m_strPathName.empty())
        return str::kUntitled;
    const size_t slash = m_strPathName.find_last_of('/');
    return slash == std::string::npos ? m_strPathName : m_strPathName.substr(slash + 1);
}

bool CXMLEditorDoc::IsModified() const
{
    return m_pHistory ? !m_pHistory->IsClean() : m_bModified;
}

void CXMLEditorDoc::SetModifiedFlag(bool modified)
{
    m_bModified = modified;
    if (!m_pHistory)
        return;
    if (modified)
        m_pHistory->ResetClean();
    else
        m_pHistory->SetClean();
}

bool CXMLEditorDoc::OnNewDocument()
{
    m_strPathName.clear();
    SetModifiedFlag(false);
    m_dropped = {};
    ClearTree();
    return true;
}

void CXMLEditorDoc::OnCloseDocument()
{
    ClearTree();
}

void CXMLEditorDoc::LoadFromPath()
{
    if (m_strPathName.empty())
        return;
    ClearTree();
    LoadXMLFile(m_strPathName);
}

void CXMLEditorDoc::ReleaseKeptItems()
{
    // The steps go first: they keep detached subtrees too.
    m_pStep.reset();
    ClearHistory();
    // ReleaseDetached refuses a subtree that the open step keeps, which would leave this loop on
    // the same entry for good. With m_pStep already null, each pass erases at least the last
    // entry.
    while (!m_detached.empty())
        ReleaseDetached(m_detached.back());
}

void CXMLEditorDoc::SwapContents(CXMLEditorDoc& other)
{
    ReleaseKeptItems();
    other.ReleaseKeptItems();
    m_tree.SwapContents(other.m_tree);
    std::swap(m_strPathName, other.m_strPathName);
    // Panes, history and m_bModified are not exchanged; each stays with its own document.
    std::swap(m_dropped, other.m_dropped);
}

void CXMLEditorDoc::ClearTree()
{
    // Every top-level item, not only the first, and every kept detached subtree: a
    // record must never outlive its item.
    ReleaseKeptItems();
    TreeItem next = m_tree.GetRootItem();
    DeleteItemRecordsUntil({}, next, Clock::time_point::max());
    m_tree.DeleteAllItems();
}

// Walks in pre-order without recursion or a stack, so deep nesting costs no call depth. With a
// deadline, the countdown from 1024 reaches 0 at the 1024th item, so 1023 are handled before the
// first look at the clock.
bool CXMLEditorDoc::DeleteItemRecordsUntil(TreeItem scope, TreeItem& next, Clock::time_point deadline)
{
    constexpr int kItemsPerClockCheck = 1024;
    const bool timed = deadline != Clock::time_point::max();
    int untilCheck = kItemsPerClockCheck; // at least these before the first look: each step gets on
    TreeItem current = next;
    while (current) {
        if (timed && --untilCheck <= 0) {
            untilCheck = kItemsPerClockCheck;
            if (Clock::now() >= deadline) {
                // The item in hand has not been touched yet, so the following call resumes exactly
                // here.
                next = current;
                return false;
            }
        }
        if (m_pPanes)
            m_pPanes->ForgetRememberedItem(current);
        if (CXMLItem* record = GetItemRecord(m_tree, current)) {
            m_tree.SetItemData(current, 0); // nothing may reach the freed record
            delete record;
        }
        if (TreeItem child = m_tree.GetChildItem(current)) {
            current = child;
            continue;
        }
        // Climb until a next sibling exists, without leaving the subtree (above the
        // top level the climb ends by itself).
        while (current && current != scope) {
            if (TreeItem sibling = m_tree.GetNextSiblingItem(current)) {
                current = sibling;
                break;
            }
            current = m_tree.GetParentItem(current);
        }
        // The climb stopped at scope without looking at its siblings, so a subtree walk ends here.
        // For scope A with children B and C, leaving C climbs to A and finishes, even if A has a
        // next sibling.
        if (current == scope)
            current = {};
    }
    next = {};
    return true;
}

void CXMLEditorDoc::DeleteItemRecords(TreeItem item)
{
    if (!m_tree.IsValid(item))
        return;
    TreeItem next = item;
    DeleteItemRecordsUntil(item, next, Clock::time_point::max());
}
