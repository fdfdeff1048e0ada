#pragma once
// What the tree pane's item commands do once their dialog (if any) has answered:
// inserting, deleting, editing, moving, expanding and collapsing items, the item
// clipboard and the label's exchange with the text clipboard. Plain C++ over the
// document's edit operations, so every command runs and is tested without a window.

#include <limits>
#include <string>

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
    // Asks, then deletes the selected item with its subtree.
    void DeleteSelectedItem();
    // Sets the selected item's label, with no name rule (Edit item); an empty text for
    // a text item is refused with the dialog's message.
    void EditSelectedItem(const std::string& text);
    void MoveItemUp();
    void MoveItemDown();
    // item and everything below it (a null item: the whole tree), down to maxDepth
    // levels below it.
    void ExpandAll(TreeItem item, int maxDepth = std::numeric_limits<int>::max());
    void CollapseAll(TreeItem item);

    void CopyItem();
    void CutItem();
    void PasteItem();
    bool RemembersItem() const { return bool(m_hCopiedItem) || bool(m_hCutItem); }
    void ForgetRememberedItem(TreeItem item);

    void CopyToClipboard();
    // The clipboard's text as the selected item's label (RenameItem); an empty one
    // onto a text item only says that the clipboard holds no text.
    void PasteFromClipboard();
    // A new label for an item: an element's under the name rule, with its messages
    // (the rule of renaming in place); a text item's exactly as given.
    void RenameItem(TreeItem item, std::string text);

    // Whether item is ancestor itself or lies in its subtree.
    bool IsSameOrDescendant(TreeItem item, TreeItem ancestor) const;

    // Dragging items. The item on the row under the mouse is a drop target only when it
    // is an element: text items and empty space (a null item) never are.
    TreeItem FindDropTarget(TreeItem hitItem) const;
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

    CXMLEditorDoc& m_doc;
    CTreeStore& m_tree;
    IDocumentPanes& m_panes;
};
