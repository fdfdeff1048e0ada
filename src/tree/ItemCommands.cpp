/*
 * Carries out the editing commands on the tree's items. A command reads the selection or takes an
 * item, tests whether the change may stand, and only then changes labels or structure through
 * m_doc; m_tree serves to read, select and expand. Copy and Cut remember just an item handle, each
 * clearing the other's, and the tree stays as it is until PasteItem. Successful moves end in
 * CollapseAndForget, while CommentOut and Uncomment both swap items through ReplaceWith.
 */
#include "tree/ItemCommands.h"

#include "base/TextServices.h"
#include "model/EditStep.h"
#include "model/ItemRules.h"
#include "model/MarkupRules.h"
#include "model/NameRules.h"
#include "model/StringTable.h"
#include "model/XMLContentRules.h"
#include "model/XMLEditorDoc.h"
#include "model/XMLFragment.h"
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
    if (const std::optional<std::string> problem = UnstorableTextProblem(value)) {
        Prompt().MessageBox(*problem, MsgButtons::Ok);
        return;
    }
    if (!parent && name.empty()) {
        // The file's one top-level item must be an element.
        Prompt().MessageBox(str::kTopLevelNeedsName, MsgButtons::Ok);
        return;
    }
    // A name makes an element that takes the value along; a value alone makes a text item. No
    // third case is left: two empty fields have returned above, and so has a missing name at the
    // top level.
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
    const TreeItem selected = m_tree.GetSelectedItem();
    if (!selected)
        return;
    // The loop fetches the first top-level item afresh each round, since the one before is gone: a
    // comment, the document element and a second comment take three rounds.
    if (selected == CXMLEditorDoc::DocumentElement(m_tree)) {
        // The comments, processing instructions and DOCTYPE around the document element
        // cannot make a file without it: they go with it.
        while (const TreeItem top = m_tree.GetRootItem())
            m_doc.DeleteItem(top);
        return;
    }
    m_doc.DeleteItem(selected);
}

std::string CItemCommands::RootName() const
{
    return std::string(m_tree.GetItemText(CXMLEditorDoc::DocumentElement(m_tree)));
}

// Only reports, with no message and no change. Unlike CheckedLabel it refuses an empty text for an
// element as well as for a text item.
std::optional<std::string> CItemCommands::LabelProblem(TreeItem item, std::string_view text) const
{
    const TreeKind kind = m_tree.GetItemKind(item);
    if (kind == TreeKind::Element || kind == TreeKind::Text) {
        if (text.empty())
            return std::string(str::kEmptyNamesNotAllowed);
        return UnstorableTextProblem(text);
    }
    // The markup's own check parses it, and names a character XML cannot hold.
    return MarkupProblem(kind, NormalisedLabel(kind, text), RootName());
}

// For markup the result is the normalised label, not the text passed in, so callers must store the
// result. On nullopt the message has already been shown.
std::optional<std::string> CItemCommands::CheckedLabel(TreeItem item, std::string_view text) const
{
    const TreeKind kind = m_tree.GetItemKind(item);
    std::optional<std::string> problem;
    std::string label;
    if (kind == TreeKind::Element || kind == TreeKind::Text) {
        // An empty element label is left to the rename's own rule.
        problem = kind == TreeKind::Text && text.empty() ? std::string(str::kEmptyNamesNotAllowed)
                                                         : UnstorableTextProblem(text);
        label = text;
    } else {
        label = NormalisedLabel(kind, text);
        problem = MarkupProblem(kind, label, RootName());
    }
    if (problem) {
        Prompt().MessageBox(*problem, MsgButtons::Ok);
        return std::nullopt;
    }
    return label;
}

void CItemCommands::EditSelectedItem(const std::string& text)
{
    CEditStep step(m_doc, str::kStepEditItem);
    const TreeItem selected = m_tree.GetSelectedItem();
    if (!selected)
        return;
    if (const std::optional<std::string> label = CheckedLabel(selected, text))
        m_doc.SetItemLabel(selected, *label);
}

// Callers run this only after MoveItem has succeeded, so a failed move leaves the subtree expanded
// as it was. The walk covers the subtree because a remembered child moves along with its parent.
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
    if (!MayMoveUp(m_tree, item))
        return;
    m_panes.StoreItemProperties(item);
    // The place before prev is expressed as the place after the item ahead of it. With A, B, C,
    // moving C goes after A and gives A, C, B; moving B finds nothing ahead of A, goes first and
    // gives B, A, C.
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
    if (!MayMoveDown(m_tree, item))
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

// The handle is kept, not the content, so a later paste copies the item as it stands then. The cut
// handle must be cleared, or RememberedItem would fall back to an older cut once the copy is
// forgotten.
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
    if (!MayPaste(m_tree, source, destination))
        return;
    // This holds for a copy as well as for a move, where the subtree would have to hang from
    // itself. The remembered item stays, so the user can select another place and paste again.
    if (IsSameOrDescendant(destination, source)) {
        Prompt().MessageBox(str::kPasteIntoSource, MsgButtons::Ok);
        return;
    }
    // The copied handle stays set and can be pasted repeatedly; a cut is forgotten below after one
    // attempt, even when the move fails.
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
    // No text and an empty text differ: the first ends quietly, while the second gets a message on
    // a text item and otherwise goes on to RenameItem, where an empty element name becomes
    // kFicticiousName.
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
    // Markup and text items can be refused and then keep their old label; an element's name is
    // repaired instead, further down.
    if (!m_tree.IsElement(item) && !m_tree.IsTextItem(item)) {
        if (const std::optional<std::string> label = CheckedLabel(item, text))
            m_doc.SetItemLabel(item, *label);
        return;
    }
    if (const std::optional<std::string> problem = UnstorableTextProblem(text); problem && m_tree.IsTextItem(item)) {
        Prompt().MessageBox(*problem, MsgButtons::Ok);
        return;
    }
    if (m_tree.IsElement(item)) {
        // The order matters: cleaning can leave nothing, and the empty test after it then puts in
        // kFicticiousName, so no element gets an empty label here.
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

// Climbs from item through its parents, so the cost is item's depth and not the size of ancestor's
// subtree. An invalid ancestor gives false before the climb.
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

TreeItem CItemCommands::FindDropTarget(TreeItem hitItem, TreeItem source) const
{
    if (m_tree.GetItemKind(source) == TreeKind::Doctype)
        return {}; // it stands only at the top level
    return m_tree.IsElement(hitItem) ? hitItem : TreeItem{};
}

CItemCommands::DropResult CItemCommands::DropItem(TreeItem source, TreeItem target, bool copy)
{
    // The target is filtered again with source known, so a caller may pass any item it hit.
    // NoTarget comes back without a message and Refused with one; the step opens only after both
    // tests.
    target = FindDropTarget(target, source);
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

// --- comments ---------------------------------------------------------------------------

std::optional<std::string> CItemCommands::CommentProblem(std::string_view text) const
{
    return MarkupProblem(TreeKind::Comment, NormalisedLabel(TreeKind::Comment, text), {});
}

void CItemCommands::InsertComment(const std::string& text)
{
    CEditStep step(m_doc, str::kStepInsertComment);
    const TreeItem selected = m_tree.GetSelectedItem();
    if (!MayInsertComment(m_tree, selected))
        return;
    const std::string label = NormalisedLabel(TreeKind::Comment, text);
    if (std::optional<std::string> problem = CommentProblem(label)) {
        Prompt().MessageBox(*problem, MsgButtons::Ok);
        return;
    }
    const bool inside = m_tree.IsElement(selected);
    const TreeItem parent = inside ? selected : m_tree.GetParentItem(selected);
    const TreeItem comment = m_doc.InsertMarkup(parent, inside ? InsertPos::AtLast() : InsertPos::AfterItem(selected),
                                                TreeKind::Comment, label);
    if (!comment)
        return;
    // Shown and selected, as a new comment is to be read.
    if (parent)
        m_tree.Expand(parent, TreeExpand::Expand);
    m_tree.SelectItem(comment);
}

void CItemCommands::CommentOut()
{
    CEditStep step(m_doc, str::kStepCommentOut);
    const TreeItem item = m_tree.GetSelectedItem();
    if (!MayCommentOut(m_tree, item))
        return;
    m_panes.StoreItemProperties(item); // the rows shown are part of its text
    const std::string text = m_doc.SavedText(item);
    if (std::optional<std::string> problem = CommentProblem(text)) {
        // XML allows no double hyphen inside a comment and no hyphen at its end. An item with a
        // comment in its subtree fails here too, since its saved text holds the inner comment's
        // marks. Such texts get their own message, other problems the one from the check.
        const bool dashes = text.find("--") != std::string::npos || text.ends_with('-');
        Prompt().MessageBox(dashes ? std::string(str::kCannotCommentOut) : *problem, MsgButtons::Ok);
        return;
    }
    // The comment is made outside the tree first, so when that fails the item stays where it is.
    if (const TreeItem comment = m_doc.InsertDetached(TreeKind::Comment, text))
        ReplaceWith(item, {comment});
}

// Each new item goes after the one placed before it: x and y give item, x, y, and then x, y once
// item is deleted. item must go last because it anchors the first insertion. An empty list just
// deletes item.
void CItemCommands::ReplaceWith(TreeItem item, const std::vector<TreeItem>& detached)
{
    const TreeItem parent = m_tree.GetParentItem(item);
    TreeItem after = item;
    size_t placed = 0;
    for (; placed < detached.size(); ++placed) {
        if (!m_doc.AttachItem(detached[placed], parent, InsertPos::AfterItem(after)))
            break;
        after = detached[placed];
    }
    // Items that found no place never joined the tree, so they have to be released here.
    for (size_t i = placed; i < detached.size(); ++i)
        m_doc.ReleaseDetached(detached[i]);
    if (placed > 0)
        m_tree.SelectItem(detached.front());
    m_doc.DeleteItem(item);
}

void CItemCommands::Uncomment()
{
    CEditStep step(m_doc, str::kStepUncomment);
    const TreeItem comment = m_tree.GetSelectedItem();
    if (!MayUncomment(m_tree, comment))
        return;
    const std::string text(m_tree.GetItemText(comment));
    const TreeItem parent = m_tree.GetParentItem(comment);
    TreeItem doctype;
    for (TreeItem top = m_tree.GetRootItem(); top && !doctype; top = m_tree.GetNextSiblingItem(top)) {
        if (m_tree.GetItemKind(top) == TreeKind::Doctype)
            doctype = top;
    }
    const auto refuse = [](const std::string& message) { Prompt().MessageBox(message, MsgButtons::Ok); };

    // A document type declaration commented out comes back where one may stand: at the
    // top level before the document element, when there is none.
    const std::string_view trimmed = content::Trimmed(text);
    // Inside an element the same text skips this branch and goes to the fragment parser.
    if (!parent && trimmed.starts_with("<!DOCTYPE") && trimmed.ends_with('>')) {
        bool beforeRoot = true;
        for (TreeItem p = m_tree.GetPrevSiblingItem(comment); p; p = m_tree.GetPrevSiblingItem(p))
            beforeRoot = beforeRoot && !m_tree.IsElement(p);
        if (doctype || !beforeRoot) {
            refuse(str::kUncommentTopLevel);
            return;
        }
        // For a declaration naming note, the trimmed text has 15 characters; substr(2, 12) drops
        // the first two and the closing bracket and leaves DOCTYPE note.
        const std::string label = NormalisedLabel(TreeKind::Doctype, trimmed.substr(2, trimmed.size() - 3));
        if (std::optional<std::string> problem = MarkupProblem(TreeKind::Doctype, label, RootName())) {
            refuse(*problem);
            return;
        }
        if (const TreeItem made = m_doc.InsertDetached(TreeKind::Doctype, label))
            ReplaceWith(comment, {made});
        return;
    }

    XmlFragment fragment = ParseXmlFragment(m_doc, text, doctype ? m_tree.GetItemText(doctype) : std::string_view(),
                                            CXMLEditorDoc::IsContentPreserved(m_tree, parent), str::kCommentTextEnd);
    if (!fragment.result) {
        refuse(text::Format(str::kUncommentNotWellFormed, {fragment.result.found, fragment.result.expected}));
        return;
    }
    // One item that is not markup refuses the whole fragment. The items exist by now but hang
    // nowhere in the tree, so all of them are released before the return, those that passed
    // included.
    if (!parent) {
        // Beside the document element: comments and processing instructions only.
        for (const TreeItem item : fragment.items) {
            if (!m_tree.IsMarkupItem(item)) {
                for (const TreeItem made : fragment.items)
                    m_doc.ReleaseDetached(made);
                refuse(str::kUncommentTopLevel);
                return;
            }
        }
    }
    ReplaceWith(comment, fragment.items);
}

// When neither rule allows the selected item, nothing happens and no message appears. The step is
// opened by the command called, not here.
void CItemCommands::ToggleComment()
{
    const TreeItem selected = m_tree.GetSelectedItem();
    if (MayUncomment(m_tree, selected))
        Uncomment();
    else if (MayCommentOut(m_tree, selected))
        CommentOut();
}
