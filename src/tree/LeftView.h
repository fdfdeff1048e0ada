#pragma once
// The tree pane: a view over the document's tree store. It keeps the view's current
// item and the store's caret in step, moves the selected element's properties
// between its record and the property rows, renames elements in place under the
// name rule and shows the pane's context menu. Dragging items is its helper's,
// CItemDrag (tree/ItemDrag.h), which gets the pane's mouse, key and focus events.

#include <QPersistentModelIndex>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <memory>
#include <string>

#include "model/XMLEditorDoc.h"
#include "store/TreeStore.h"
#include "tree/ItemCommands.h"
#include "tree/ItemDrag.h"

class CListRows;
class CTreeStoreModel;
class QMenu;

class CLeftView : public QTreeView, public IDocumentPanes {
    Q_OBJECT
public:
    // Command ids of the context menu; the same numbers as the main menu's commands.
    static constexpr int kIdCopyToClipboard = 183;
    static constexpr int kIdPasteFromClipboard = 184;
    static constexpr int kIdAddProperty = 32772;
    static constexpr int kIdDeleteAllProperties = 32773;
    static constexpr int kIdDeleteItem = 32774;
    static constexpr int kIdInsertItem = 32775;
    static constexpr int kIdEditItem = 32776;
    static constexpr int kIdCopyXPath = 32801; // shown once the frame gives the command
    static constexpr int kIdInsertComment = 32787;
    static constexpr int kIdCommentOut = 32788;
    static constexpr int kIdUncomment = 32789;
    // QTreeView lays out open rows recursively, one call per level: some tens of
    // thousands of open levels overflow the stack, and it slows down with the square
    // of the depth long before. The pane opens at most this many levels; items deeper
    // down stay closed in the view, and a selected one shows as its ancestor there.
    static constexpr int kMaxViewDepth = 4096;

    CLeftView(CTreeStore& tree, CXMLEditorDoc& doc, CListRows& rows, QWidget* parent = nullptr);
    ~CLeftView() override;

    // Run for each new or opened document: a copied or cut item is forgotten; the
    // pictures are set up only once.
    void OnInitialUpdate();

    CTreeStoreModel* Model() const { return m_pModel; }

    // Moving data between an element's record and the property rows. The rows come in
    // the record's order, or in the order shown names, the rest after them.
    void LoadItemProperties(TreeItem hItem, const CRowsShown* shown = nullptr);
    void StoreItemProperties(TreeItem hItem) override; // also asked by the document before a save
    void ForgetRememberedItem(TreeItem hItem) override;
    CRowsShown RowsShown() const override;
    void BeginReplay() override;
    void EndReplay(const CRowsShown& rows) override;
    // Closes an open rename editor without writing its text (before an undo or redo).
    void CancelLabelEdit();

    // The context menu, built afresh with its enabling rules; the caller owns it.
    QMenu* CreateContextMenu(QWidget* parent);
    // Shows the context menu at a point in the viewport's coordinates.
    void ShowContextMenu(const QPoint& ptClient);

    // The property pane's OnAddProperty (its dialog and AddPropertyRow), connected by
    // the frame.
    void SetAddPropertyCommand(std::function<void()> fn) { m_addPropertyCommand = std::move(fn); }
    // Runs a command of the main window as its keys do (its rule first), given by the
    // frame: the Delete key runs Delete item. Without one the pane deletes at once.
    void SetCommandRunner(std::function<void(int)> fn) { m_runCommand = std::move(fn); }
    // The enabling rule of the context menu's commands, given by the frame (which holds
    // every command's rules). Without one every entry is enabled.
    void SetMenuRule(std::function<bool(int)> fn) { m_menuRule = std::move(fn); }
    // Copy XPath of the selected item, given by the frame (which holds the paths); the
    // context menu offers it once it is given, after Insert item.
    void SetCopyXPathCommand(std::function<void()> fn) { m_copyXPathCommand = std::move(fn); }

    bool RemembersItem() const { return m_commands.RemembersItem(); }
    TreeItem RememberedItem() const { return m_commands.RememberedItem(); }

    // Command handlers of the pane (context menu, or main menu while the pane is active).
    void OnAddProperty();
    void OnDeleteAllProperties();
    void OnDeleteItem();
    void OnInsertItem();
    void OnEditItem();
    void OnCopyToClipboard();
    void OnPasteFromClipboard();
    void OnCopyXPath();
    void OnInsertComment();
    void OnCommentOut();
    void OnUncomment();
    void OnToggleComment();

    // Operations the frame calls.
    void ExpandAll(TreeItem hItem);
    void CollapseAll(TreeItem hItem);
    // Expand all and Collapse all of the menu: the whole tree, with the wait cursor
    // shown and the pane's painting held meanwhile, both given back however it ends.
    void ExpandWholeTree();
    void CollapseWholeTree();
    void DeleteSelectedItem();
    void InsertNewItem();
    void MoveItemUp();
    void MoveItemDown();
    void CopyItem();
    void CutItem();
    void PasteItem();
    void EditSelectedItem();
    // Selects the item, opens its ancestors (as far as the view goes) and scrolls to it.
    void SelectAndReveal(TreeItem item);
    // Insert comment's dialog, then the command.
    void InsertComment();
    // One search with these settings: selects and reveals the hit, or says there is none.
    void FindString(const std::string& str, int nDirection, bool bItemNames, bool bItemValues, bool bProperties,
                    bool bMatchCase, bool bWholeWords);

    // Dragging items with the left button: onto an element the item moves there with
    // its subtree, with Ctrl held it is copied. EndDrag ends or cancels a drag and is
    // safe to call when none is under way.
    void EndDrag() { m_drag.End(); }
    bool IsDragging() const { return m_drag.IsDragging(); }
    // The cursor the drag shows now (kCursorNone when not dragging).
    int DragCursorShown() const { return m_drag.CursorShown(); }
    // The element on the row under a viewport point: the drop target there, if any.
    TreeItem FindDropTarget(const QPoint& pt) const;
    // The item on the row under a point of the pane's window (its coordinates), when
    // the point lies over the tree's rows; otherwise null (dragged property rows ask).
    TreeItem ItemAtWindowPoint(const QPoint& ptWindow) const;

private:
    CItemCommands m_commands; // before the two references below

public:
    TreeItem& m_hCopiedItem; // remembered by Copy, null when none
    TreeItem& m_hCutItem;    // remembered by Cut, null when none

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    void OnSelChanged(TreeItem oldItem, TreeItem newItem);
    void OnEndLabelEdit(TreeItem item, std::string text);
    void OnRenameTimer();
    void CancelPendingRename();
    void OnViewCurrentChanged(const QModelIndex& current);
    void SyncViewToCaret();
    void SyncViewExpansion(const QModelIndex& index, bool expanded);
    void OnViewExpansion(const QModelIndex& index, bool expanded);
    TreeItem RowItemAt(const QPoint& pt) const; // the item on the row under a viewport point
    int ViewDepth(TreeItem item) const;         // levels above item, counted up to kMaxViewDepth
    TreeItem ShownItem(TreeItem item) const;    // item, or its ancestor at kMaxViewDepth
    void RevealItem(TreeItem item);             // opens its ancestors, as far as the view goes
    void RevealSelected();                      // the caret's item shown, highlighted and scrolled to
    bool IsShown(TreeItem item) const;          // every ancestor open
    bool IsElement(TreeItem item) const { return m_tree.IsElement(item); }

    // The drag draws the item as the view does, lays out and drops through the commands.
    friend class CItemDrag;

    CTreeStore& m_tree;
    CXMLEditorDoc& m_doc;
    CListRows& m_rows;
    CTreeStoreModel* m_pModel = nullptr;
    std::function<void()> m_addPropertyCommand;
    std::function<void(int)> m_runCommand;
    std::function<bool(int)> m_menuRule;
    std::function<void()> m_copyXPathCommand;

    bool m_bImagesReady = false;
    CItemDrag m_drag{*this};
    bool m_bSyncing = false;         // the view is being set from the store
    bool m_bBulkExpand = false;      // Expand or Collapse all: the view lays out once afterwards
    int m_nModelChanging = 0;        // rows being removed or the model being reset
    bool m_bViewSyncPending = false; // the caret moved during a model change
    bool m_bPressOnSelected = false; // the last left press hit the already selected row
    // A slow click's rename waits for the double-click interval: a second click cancels it.
    QTimer m_renameTimer;
    QPersistentModelIndex m_renameIndex;
    bool m_bReplaying = false; // an undo or redo runs: the rows are held, not stored or loaded
};
