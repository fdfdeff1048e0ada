#include "tree/ItemCommands.h"

#include "model/EditStep.h"
#include "model/NameRules.h"
#include "model/StringTable.h"
#include "model/XMLEditorDoc.h"
#include "services/Clipboard.h"
#include "services/Prompt.h"
#include "store/TreeWalk.h"
#include "tree/SubtreeCopy.h"

CItemCommands::CItemCommands(CXMLEditorDoc& doc, IDocumentPanes& panes) : m_doc(doc), m_tree(doc.Tree()), m_panes(panes)
{
}

void CItemCommands::InsertNewItem(const std::string& name, const std::string& value)
{
    CEditStep step(m_doc, str::kStepInsertItem);
    const TreeItem parent = m_tree.GetSelectedItem();
    if (parent ? !m_tree.IsElement(parent) : bool(m_tree.GetRootItem()))
        return; // not offered: under a text item, or a second top-level item
    if (name.empty() && value.empty())
        return;
    if (!parent && name.empty()) {
        // The file's one top-level item must be an element.
        Prompt().MessageBox(str::kTopLevelNeedsName, MsgButtons::Ok);
        return;
    }
    if (!name.empty())
        m_doc.InsertElement(parent, InsertPos::AtLast(), name, value);
    else
        m_doc.InsertText(parent, InsertPos::AtLast(), value);
}

void CItemCommands::DeleteSelectedItem()
{
    CEditStep step(m_doc, str::kStepDeleteItem);
    if (Prompt().MessageBox(str::kDeleteItemAsk, MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
        return;
    if (const TreeItem selected = m_tree.GetSelectedItem())
        m_doc.DeleteItem(selected);
}

void CItemCommands::EditSelectedItem(const std::string& text)
{
    CEditStep step(m_doc, str::kStepEditItem);
    const TreeItem selected = m_tree.GetSelectedItem();
    if (!selected)
        return;
    // As the dialog refuses it: an empty text would be lost from the saved file.
    if (text.empty() && m_tree.IsTextItem(selected)) {
        Prompt().MessageBox(str::kEmptyNamesNotAllowed, MsgButtons::Ok);
        return;
    }
    m_doc.SetItemLabel(selected, text);
}

void CItemCommands::CollapseAndForget(TreeItem moved)
{
    m_doc.SetSubtreeExpanded(moved, false);
    CTreeWalk walk(m_tree, moved);
    while (const TreeItem item = walk.Next())
        ForgetRememberedItem(item);
}

void CItemCommands::MoveItemUp()
{
    CEditStep step(m_doc, str::kStepMoveItemUp);
    const TreeItem item = m_tree.GetSelectedItem();
    const TreeItem prev = m_tree.GetPrevSiblingItem(item);
    if (!prev)
        return;
    m_panes.StoreItemProperties(item);
    const TreeItem beforePrev = m_tree.GetPrevSiblingItem(prev);
    const InsertPos pos = beforePrev ? InsertPos::AfterItem(beforePrev) : InsertPos::AtFirst();
    if (m_doc.MoveItem(item, m_tree.GetParentItem(item), pos))
        CollapseAndForget(item);
}

void CItemCommands::MoveItemDown()
{
    CEditStep step(m_doc, str::kStepMoveItemDown);
    const TreeItem item = m_tree.GetSelectedItem();
    const TreeItem next = m_tree.GetNextSiblingItem(item);
    if (!next)
        return;
    m_panes.StoreItemProperties(item);
    if (m_doc.MoveItem(item, m_tree.GetParentItem(item), InsertPos::AfterItem(next)))
        CollapseAndForget(item);
}

void CItemCommands::ExpandAll(TreeItem item, int maxDepth)
{
    m_doc.SetSubtreeExpanded(item, true, maxDepth);
}

void CItemCommands::CollapseAll(TreeItem item)
{
    m_doc.SetSubtreeExpanded(item, false);
}

void CItemCommands::CopyItem()
{
    m_hCopiedItem = m_tree.GetSelectedItem();
    m_hCutItem = {};
}

void CItemCommands::CutItem()
{
    m_hCopiedItem = {};
    m_hCutItem = m_tree.GetSelectedItem();
}

void CItemCommands::PasteItem()
{
    CEditStep step(m_doc, str::kStepPaste);
    const bool cut = !m_hCopiedItem;
    const TreeItem source = cut ? m_hCutItem : m_hCopiedItem;
    const TreeItem destination = m_tree.GetSelectedItem();
    if (!m_tree.IsValid(source) || !m_tree.IsElement(destination))
        return;
    if (IsSameOrDescendant(destination, source)) {
        Prompt().MessageBox(str::kPasteIntoSource, MsgButtons::Ok);
        return;
    }
    if (!cut) {
        CopySubtree(m_doc, destination, source, InsertPos::AtLast());
        return;
    }
    // A cut subtree moves: the same labels, records and order as a copy would have.
    if (m_doc.MoveItem(source, destination, InsertPos::AtLast()))
        CollapseAndForget(source);
    m_hCutItem = {};
}

void CItemCommands::ForgetRememberedItem(TreeItem item)
{
    if (item == m_hCopiedItem)
        m_hCopiedItem = {};
    if (item == m_hCutItem)
        m_hCutItem = {};
}

void CItemCommands::CopyToClipboard()
{
    if (const TreeItem selected = m_tree.GetSelectedItem())
        Clipboard().SetText(m_tree.GetItemText(selected));
}

void CItemCommands::PasteFromClipboard()
{
    CEditStep step(m_doc, str::kStepPasteLabel);
    const TreeItem selected = m_tree.GetSelectedItem();
    if (!selected)
        return;
    std::optional<std::string> text = Clipboard().GetText();
    if (!text)
        return;
    // A text item is never empty: its text would be lost from the saved file.
    if (text->empty() && m_tree.IsTextItem(selected)) {
        Prompt().MessageBox(str::kClipboardHoldsNoText, MsgButtons::Ok);
        return;
    }
    RenameItem(selected, std::move(*text));
}

void CItemCommands::RenameItem(TreeItem item, std::string text)
{
    CEditStep step(m_doc, str::kStepRenameItem);
    if (!m_tree.IsValid(item))
        return;
    if (m_tree.IsElement(item)) {
        if (!IsValidName(text)) {
            Prompt().MessageBox(str::kEscapeCharsRemoved, MsgButtons::Ok);
            RemoveEscapeChars(text);
        }
        if (text.empty()) {
            Prompt().MessageBox(str::kEmptyNameNotAllowed, MsgButtons::Ok);
            text = std::string(str::kFicticiousName);
        }
    }
    // The label is the element's name (the record holds only the properties).
    m_doc.SetItemLabel(item, text);
}

bool CItemCommands::IsSameOrDescendant(TreeItem item, TreeItem ancestor) const
{
    if (!m_tree.IsValid(ancestor))
        return false;
    for (TreeItem a = item; a; a = m_tree.GetParentItem(a)) {
        if (a == ancestor)
            return true;
    }
    return false;
}

TreeItem CItemCommands::FindDropTarget(TreeItem hitItem) const
{
    return m_tree.IsElement(hitItem) ? hitItem : TreeItem{};
}

CItemCommands::DropResult CItemCommands::DropItem(TreeItem source, TreeItem target, bool copy)
{
    target = FindDropTarget(target);
    if (!target || !m_tree.IsValid(source))
        return DropResult::NoTarget;
    if (IsSameOrDescendant(target, source)) {
        Prompt().MessageBox(str::kPasteIntoSource, MsgButtons::Ok);
        return DropResult::Refused;
    }
    CEditStep step(m_doc, str::kStepDrop);
    m_panes.StoreItemProperties(source);
    if (copy)
        return CopySubtree(m_doc, target, source, InsertPos::AtLast()) ? DropResult::Copied : DropResult::NoTarget;
    // A move keeps the items (and so the records) and moves them in one step.
    if (!m_doc.MoveItem(source, target, InsertPos::AtLast()))
        return DropResult::NoTarget;
    CollapseAndForget(source);
    return DropResult::Moved;
}
