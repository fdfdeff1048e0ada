#pragma once
// What the tree pane's item commands do once their dialog (if any) has answered:
// inserting, deleting, editing, moving, expanding and collapsing items, the item
// clipboard and the label's exchange with the text clipboard, inserting a comment,
// commenting out and uncommenting. Plain C++ over the document's edit operations, so
// every command runs and is tested without a window.
//
// The top level holds one element (the document element), the comments and
// processing instructions around it and at most one document type declaration before
// it; every command keeps it so (what would break it is refused, and the frame greys
// it).

#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include "store/TreeStore.h"

class CXMLEditorDoc;
class IDocumentPanes;

class CItemCommands {
public:
    // panes writes the property rows back into a record before a move.
    CItemCommands(CXMLEditorDoc& doc, IDocumentPanes& panes);

    // Inserts under the selected element; at the top level only into an empty tree,
    // and only an element there (a value-only entry gets a message instead).
    void InsertNewItem(const std::string& name, const std::string& value);
    // Asks, then deletes the selected item with its subtree; the document element goes
    // with everything at the top level (the markup around it cannot stand alone).
    void DeleteSelectedItem();
    // Sets the selected item's label (Edit item): a text's as it is (an empty one is
    // refused with the dialog's message), the other kinds' as the file gives them back
    // (NormalisedLabel), when LabelProblem has none.
    void EditSelectedItem(const std::string& text);
    // What refuses text as item's new label, nothing when it may stand: an empty text,
    // and what MarkupRules.h refuses for the other kinds.
    std::optional<std::string> LabelProblem(TreeItem item, std::string_view text) const;
    // Moves the selected item before its previous or after its next sibling: never the
    // document type declaration past the document element (ItemRules.h).
    void MoveItemUp();
    void MoveItemDown();
    // item and everything below it (a null item: the whole tree), down to maxDepth
    // levels below it.
    void ExpandAll(TreeItem item, int maxDepth = std::numeric_limits<int>::max());
    void CollapseAll(TreeItem item);

    void CopyItem();
    void CutItem();
    // Into the selected element: never the document type declaration (ItemRules.h).
    void PasteItem();
    // The copied or the cut item.
    TreeItem RememberedItem() const { return m_hCopiedItem ? m_hCopiedItem : m_hCutItem; }
    bool RemembersItem() const { return bool(m_hCopiedItem) || bool(m_hCutItem); }
    void ForgetRememberedItem(TreeItem item);

    void CopyToClipboard();
    // The clipboard's text as the selected item's label (RenameItem); an empty one
    // onto a text item only says that the clipboard holds no text.
    void PasteFromClipboard();
    // A new label for an item: an element's under the name rule, with its messages
    // (the rule of renaming in place); a text item's exactly as given; the other kinds'
    // as Edit item takes them, or a message and no change.
    void RenameItem(TreeItem item, std::string text);

    // Comments. Insert comment: one with text as the selected element's last child, or
    // after the selected item of another kind. Comment out: the selected item with its
    // subtree becomes one comment holding the text the save writes for it (not a
    // comment, nor the document element). Uncomment: a comment whose text is
    // well-formed content where it stands becomes those items in its place. When each
    // may run is ItemRules.h's; what cannot be done is refused with a message, and
    // nothing changes. Each is one step.
    std::optional<std::string> CommentProblem(std::string_view text) const;
    void InsertComment(const std::string& text);
    void CommentOut();
    void Uncomment();
    // Uncomment on a comment, Comment out on anything else.
    void ToggleComment();

    // Whether item is ancestor itself or lies in its subtree.
    bool IsSameOrDescendant(TreeItem item, TreeItem ancestor) const;

    // Dragging items. The item on the row under the mouse is a drop target only when it
    // is an element: items of other kinds and empty space (a null item) never are, and
    // for the document type declaration (source) nothing is.
    TreeItem FindDropTarget(TreeItem hitItem, TreeItem source = {}) const;
    enum class DropResult { NoTarget, Refused, Moved, Copied };
    // Drops source onto target as target's last child: moved with its subtree, or, with
    // copy, copied with copies of every record. The rows are stored into source first,
    // so the drop carries them. Onto source itself or below it: the message, no change.
    DropResult DropItem(TreeItem source, TreeItem target, bool copy);

    TreeItem m_hCopiedItem; // remembered by Copy, null when none
    TreeItem m_hCutItem;    // remembered by Cut, null when none

private:
    // After a move: collapses the moved subtree and forgets any copy or cut remembered
    // of an item in it, so it stands as a fresh copy would.
    void CollapseAndForget(TreeItem moved);
    std::string RootName() const;
    // A label for item that LabelProblem passed, or a message shown and nothing.
    std::optional<std::string> CheckedLabel(TreeItem item, std::string_view text) const;
    // Puts the detached items in place of item, which goes; selects the first of them.
    void ReplaceWith(TreeItem item, const std::vector<TreeItem>& detached);

    CXMLEditorDoc& m_doc;
    CTreeStore& m_tree;
    IDocumentPanes& m_panes;
};
