#include "tree/LeftView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <algorithm>
#include <vector>

#include "model/PropertyRules.h"
#include "model/StringTable.h"
#include "model/XMLItem.h"
#include "qt/QtString.h"
#include "qt/TreeStoreModel.h"
#include "services/Prompt.h"
#include "store/ListRows.h"
#include "tree/CutItemDelegate.h"
#include "tree/EditItemDlg.h"
#include "tree/InsertItemDlg.h"
#include "tree/TreeSearch.h"

CLeftView::CLeftView(CTreeStore& tree, CXMLEditorDoc& doc, CListRows& rows, QWidget* parent)
    : QTreeView(parent), m_commands(doc, *this), m_hCopiedItem(m_commands.m_hCopiedItem),
      m_hCutItem(m_commands.m_hCutItem), m_tree(tree), m_doc(doc), m_rows(rows)
{
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setIconSize(QSize(16, 16));

    // The item remembered by Cut is drawn faded until it is pasted.
    setItemDelegate(new CCutItemDelegate(
        [this](const QModelIndex& index) { return m_hCutItem && m_pModel->itemFor(index) == m_hCutItem; }, this));

    m_pModel = new CTreeStoreModel(&m_tree, this);
    // Connected before setModel, so that these run ahead of the view's and the
    // selection model's own handling: a current index that Qt moves while rows go
    // away is not taken for the user's choice (the store moves its caret itself and
    // reports it once the removal is over).
    connect(m_pModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { ++m_nModelChanging; });
    connect(m_pModel, &QAbstractItemModel::rowsRemoved, this, [this] { --m_nModelChanging; });
    connect(m_pModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] { ++m_nModelChanging; });
    connect(m_pModel, &QAbstractItemModel::modelReset, this, [this] {
        --m_nModelChanging;
        // The view forgets its current index after our slot has run; set it again
        // once the reset is complete.
        QMetaObject::invokeMethod(
            this, [this] { SyncViewToCaret(); }, Qt::QueuedConnection);
    });
    setModel(m_pModel);

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { OnViewCurrentChanged(current); });
    connect(m_pModel, &CTreeStoreModel::caretChanged, this, &CLeftView::OnSelChanged);
    connect(m_pModel, &CTreeStoreModel::expandChanged, this, &CLeftView::SyncViewExpansion);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) { OnViewExpansion(index, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) { OnViewExpansion(index, false); });
    // The editor is still closing when the model reports the edit; the name rule may
    // show message boxes, so it runs once the editor is gone.
    connect(m_pModel, &CTreeStoreModel::labelEdited, this, [this](TreeItem item, const QString& text) {
        QMetaObject::invokeMethod(
            this, [this, item, t = ToStdString(text)] { OnEndLabelEdit(item, t); }, Qt::QueuedConnection);
    });

    m_renameTimer.setSingleShot(true);
    connect(&m_renameTimer, &QTimer::timeout, this, &CLeftView::OnRenameTimer);

    m_doc.SetPanes(this);
    OnInitialUpdate();
}

CLeftView::~CLeftView()
{
    EndDrag();
    m_doc.SetPanes(nullptr);
}

void CLeftView::OnInitialUpdate()
{
    // Nothing of the document before is kept for Paste: its tree is going (a new tree
    // may be swapped in whole, without its items being deleted one by one).
    m_commands.m_hCopiedItem = {};
    m_commands.m_hCutItem = {};
    if (m_bImagesReady)
        return;
    // Index = the store's image number (TreeImage): open folder, closed folder, text,
    // CDATA, comment, processing instruction, document type declaration.
    m_pModel->SetImages({QIcon(QStringLiteral(":/res/item_folder_open.svg")),
                         QIcon(QStringLiteral(":/res/item_folder_closed.svg")),
                         QIcon(QStringLiteral(":/res/item_text.svg")), QIcon(QStringLiteral(":/res/item_cdata.svg")),
                         QIcon(QStringLiteral(":/res/item_comment.svg")), QIcon(QStringLiteral(":/res/item_pi.svg")),
                         QIcon(QStringLiteral(":/res/item_doctype.svg"))});
    m_bImagesReady = true;
}

// --- records and rows ------------------------------------------------------------

void CLeftView::LoadItemProperties(TreeItem hItem, const CRowsShown* shown)
{
    const CXMLItem* record = CXMLEditorDoc::GetItemRecord(m_tree, hItem);
    if (!record)
        return;
    // Rows are added directly, not through the property pane's AddPropertyRow: a
    // property with an empty value (a file may have one) must get its row, or the
    // next write-back would drop it. Names in a record are unique, so no question.
    const CPropertyMap& map = record->m_mapProperties;
    const auto addRow = [this](CPropertyMap::Entry entry) {
        const int row = m_rows.InsertItem(m_rows.GetItemCount(), entry.first, PropertyImageFor(entry.first));
        m_rows.SetItemText(row, 1, entry.second);
    };
    if (!shown || shown->order.empty()) {
        for (const CPropertyMap::Entry entry : map)
            addRow(entry);
    } else {
        // The names shown first, in their order (found by halving: the map is in byte
        // order), then whatever else the record holds.
        std::vector<bool> added(map.size());
        for (const std::string& name : shown->order) {
            size_t i = 0;
            for (size_t end = map.size(); i < end;) {
                const size_t mid = i + (end - i) / 2;
                if (map.at(mid).first < std::string_view(name))
                    i = mid + 1;
                else
                    end = mid;
            }
            if (i < map.size() && map.at(i).first == name && !added[i]) {
                added[i] = true;
                addRow(map.at(i));
            }
        }
        for (size_t i = 0; i < map.size(); ++i) {
            if (!added[i])
                addRow(map.at(i));
        }
    }
    if (shown) {
        for (const int row : shown->selected)
            m_rows.SetSelected(row, true);
    }
}

void CLeftView::StoreItemProperties(TreeItem hItem)
{
    // A stale handle, a text item or an item whose record was already freed (its data
    // is cleared first) has no record: nothing is written. Nor while an undo or redo
    // replays its edits: the rows are empty then.
    if (m_bReplaying)
        return;
    CXMLItem* record = CXMLEditorDoc::GetItemRecord(m_tree, hItem);
    if (!record)
        return;
    // All rows in one step, as if set one by one without overwriting: of two rows with
    // the same name the earlier one's value stays.
    std::vector<CPropertyMap::Entry> rows;
    rows.reserve(static_cast<size_t>(m_rows.GetItemCount()));
    for (int r = 0; r < m_rows.GetItemCount(); ++r) {
        const ListRow* row = m_rows.Row(r);
        rows.emplace_back(row->name, row->value);
    }
    m_doc.SetItemProperties(hItem, rows);
}

void CLeftView::ForgetRememberedItem(TreeItem hItem)
{
    m_commands.ForgetRememberedItem(hItem);
}

CRowsShown CLeftView::RowsShown() const
{
    CRowsShown shown{m_tree.GetSelectedItem(), {}, {}};
    bool inRecordOrder = true;
    for (int r = 0; r < m_rows.GetItemCount(); ++r) {
        if (m_rows.IsSelected(r))
            shown.selected.push_back(r);
        if (r > 0 && !(m_rows.Row(r - 1)->name < m_rows.Row(r)->name))
            inRecordOrder = false;
    }
    // The names only where their order is not the record's own (which is what loading
    // the rows gives anyway): most steps keep none.
    if (!inRecordOrder) {
        shown.order.reserve(static_cast<size_t>(m_rows.GetItemCount()));
        for (int r = 0; r < m_rows.GetItemCount(); ++r)
            shown.order.push_back(m_rows.Row(r)->name);
    }
    return shown;
}

void CLeftView::BeginReplay()
{
    m_rows.DeleteAllItems();
    m_bReplaying = true;
}

void CLeftView::EndReplay(const CRowsShown& rows)
{
    m_bReplaying = false;
    const TreeItem selected = m_tree.GetSelectedItem();
    // In the order and with the selection the step's side had, where it showed the
    // same element.
    m_rows.DeleteAllItems();
    LoadItemProperties(selected, rows.item == selected ? &rows : nullptr);
    // The item the step acted on, shown.
    RevealSelected();
}

void CLeftView::CancelLabelEdit()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    // The delegate's editor is a line edit on the viewport; closing it writes nothing.
    for (QLineEdit* editor : viewport()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void CLeftView::OnSelChanged(TreeItem oldItem, TreeItem newItem)
{
    CancelPendingRename(); // it was for the item selected before
    if (m_bReplaying) {
        SyncViewToCaret();
        return;
    }
    // Rows edited in a command were stored when its step ended: storing them here
    // changes the record only after an edit outside any command.
    if (oldItem)
        StoreItemProperties(oldItem);
    m_rows.DeleteAllItems();
    if (newItem)
        LoadItemProperties(newItem);
    SyncViewToCaret();
}

// --- keeping the view and the store in step --------------------------------------

int CLeftView::ViewDepth(TreeItem item) const
{
    int depth = 0;
    for (TreeItem p = m_tree.GetParentItem(item); p && depth < kMaxViewDepth; p = m_tree.GetParentItem(p))
        ++depth;
    return depth;
}

TreeItem CLeftView::ShownItem(TreeItem item) const
{
    std::vector<TreeItem> path; // item, its parent, ..., the top-level item
    for (TreeItem p = item; p; p = m_tree.GetParentItem(p))
        path.push_back(p);
    if (path.size() <= static_cast<size_t>(kMaxViewDepth) + 1)
        return item;
    return path[path.size() - 1 - kMaxViewDepth];
}

bool CLeftView::IsShown(TreeItem item) const
{
    for (TreeItem p = m_tree.GetParentItem(item); p; p = m_tree.GetParentItem(p)) {
        if (!m_tree.IsExpanded(p))
            return false;
    }
    return true;
}

void CLeftView::RevealItem(TreeItem item)
{
    std::vector<TreeItem> path; // ancestors, innermost first
    for (TreeItem p = m_tree.GetParentItem(item); p; p = m_tree.GetParentItem(p))
        path.push_back(p);
    const size_t open = std::min(path.size(), static_cast<size_t>(kMaxViewDepth));
    for (size_t i = 0; i < open; ++i) // outermost first
        m_tree.Expand(path[path.size() - 1 - i], TreeExpand::Expand);
}

void CLeftView::RevealSelected()
{
    const TreeItem selected = m_tree.GetSelectedItem();
    RevealItem(selected);
    SyncViewToCaret();
    if (selected)
        scrollTo(m_pModel->indexFor(ShownItem(selected)));
}

void CLeftView::SyncViewToCaret()
{
    // The view's own scrolling to a row opens every ancestor of it: never past the
    // levels the view can lay out.
    const QModelIndex index = m_pModel->indexFor(ShownItem(m_tree.GetSelectedItem()));
    QItemSelectionModel* sel = selectionModel();
    if (currentIndex() == index && (!index.isValid() || sel->isSelected(index)))
        return;
    m_bSyncing = true;
    if (index.isValid()) {
        // A caret inside a closed subtree (after Collapse all) stays hidden: scrolling
        // to it would open its ancestors again.
        const bool shown = IsShown(m_pModel->itemFor(index));
        const bool autoScrolling = hasAutoScroll();
        setAutoScroll(autoScrolling && shown);
        sel->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        setAutoScroll(autoScrolling);
        if (shown)
            scrollTo(index);
    } else {
        sel->clear();
    }
    m_bSyncing = false;
}

QItemSelectionModel::SelectionFlags CLeftView::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    // The view's selection is the store's caret: the view selects the row it makes
    // current (a press, which selects in the store first, or a key) and nothing else.
    // A release selects nothing (after a drop it would pick the row under the mouse),
    // nor does a move with the button held, and Ctrl does not take the row out again.
    if (event && (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove))
        return QItemSelectionModel::NoUpdate;
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

void CLeftView::OnViewCurrentChanged(const QModelIndex& current)
{
    if (m_bSyncing || m_nModelChanging > 0)
        return;
    m_tree.SelectItem(m_pModel->itemFor(current));
}

void CLeftView::SyncViewExpansion(const QModelIndex& index, bool expanded)
{
    // In a bulk change the view lays out once afterwards, so setting the state costs
    // only its note; asking for it first would cost as much again.
    if (!m_bBulkExpand && isExpanded(index) == expanded)
        return;
    if (expanded && !m_bBulkExpand && ViewDepth(m_pModel->itemFor(index)) >= kMaxViewDepth)
        return;
    m_bSyncing = true;
    setExpanded(index, expanded);
    m_bSyncing = false;
}

void CLeftView::OnViewExpansion(const QModelIndex& index, bool expanded)
{
    if (m_bSyncing)
        return;
    m_tree.Expand(m_pModel->itemFor(index), expanded ? TreeExpand::Expand : TreeExpand::Collapse);
}

// --- renaming in place -------------------------------------------------------------

bool CLeftView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Text items are changed only by Edit item and by pasting.
    if (!IsElement(m_pModel->itemFor(index)))
        return false;
    if (trigger == QAbstractItemView::SelectedClicked) {
        // A slow click renames only an item that was selected before the press (the
        // press itself selects the row under it first), and only once the double-click
        // interval has passed without a second click: a double click never leaves an
        // editor open, even where the two clicks are not taken for one.
        if (!m_bPressOnSelected)
            return false;
        m_renameIndex = index;
        m_renameTimer.start(QApplication::doubleClickInterval());
        return true;
    }
    return QTreeView::edit(index, trigger, event);
}

void CLeftView::OnRenameTimer()
{
    const QModelIndex index = m_renameIndex;
    m_renameIndex = QPersistentModelIndex();
    if (index.isValid() && state() == QAbstractItemView::NoState &&
        m_pModel->itemFor(index) == m_tree.GetSelectedItem())
        QTreeView::edit(index, QAbstractItemView::AllEditTriggers, nullptr);
}

void CLeftView::CancelPendingRename()
{
    m_renameTimer.stop();
    m_renameIndex = QPersistentModelIndex();
}

void CLeftView::OnEndLabelEdit(TreeItem item, std::string text)
{
    m_commands.RenameItem(item, std::move(text));
}

// --- mouse and keys ------------------------------------------------------------------

TreeItem CLeftView::RowItemAt(const QPoint& pt) const
{
    // Anywhere on the row counts, the indentation included.
    return m_pModel->itemFor(indexAt(QPoint(0, pt.y())));
}

void CLeftView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        EndDrag();
        if (TreeItem hit = RowItemAt(pt))
            m_tree.SelectItem(hit);
        setFocus(Qt::MouseFocusReason);
        event->accept(); // the view does not see the press
        return;
    }
    // A second click before the interval is up: the first one renames nothing, nor does this.
    const bool secondClick = m_renameTimer.isActive();
    CancelPendingRename();
    if (event->button() == Qt::LeftButton) {
        const TreeItem hit = RowItemAt(pt);
        m_bPressOnSelected = hit && hit == m_tree.GetSelectedItem() && !secondClick;
        // Select first, so that whatever the press starts (expanding, renaming) starts
        // from the selected item.
        if (hit)
            m_tree.SelectItem(hit);
        m_drag.OnLeftPress(pt, bool(hit));
    }
    QTreeView::mousePressEvent(event);
}

void CLeftView::mouseDoubleClickEvent(QMouseEvent* event)
{
    CancelPendingRename();
    m_bPressOnSelected = false;
    QTreeView::mouseDoubleClickEvent(event);
}

void CLeftView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_drag.OnMouseMove(*event))
        return;
    QTreeView::mouseMoveEvent(event);
}

void CLeftView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_drag.OnMouseRelease(*event)) {
        // The release ends the view's own press, but a drag is no click: no renaming.
        m_bPressOnSelected = false;
        QTreeView::mouseReleaseEvent(event);
        return;
    }
    if (event->button() == Qt::RightButton) {
        ShowContextMenu(event->position().toPoint());
        event->accept();
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

void CLeftView::keyPressEvent(QKeyEvent* event)
{
    CancelPendingRename();
    const bool menuKey =
        event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey) {
        const QModelIndex current = currentIndex();
        const QRect rect = current.isValid() ? visualRect(current) : QRect();
        ShowContextMenu(rect.isValid() ? rect.bottomLeft() : QPoint(0, 0));
        event->accept();
        return;
    }
    if (m_drag.OnKeyPress(*event)) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Delete item, with its question, as Delete in the property list deletes rows.
        if (m_runCommand)
            m_runCommand(kIdDeleteItem);
        else
            DeleteSelectedItem();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Asterisk) {
        // The view's own expand-everything would expand row by row: ours lays out once.
        if (const TreeItem selected = m_tree.GetSelectedItem())
            ExpandAll(selected);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void CLeftView::keyReleaseEvent(QKeyEvent* event)
{
    m_drag.OnKeyRelease(*event);
    QTreeView::keyReleaseEvent(event);
}

void CLeftView::focusOutEvent(QFocusEvent* event)
{
    CancelPendingRename();
    QTreeView::focusOutEvent(event);
    m_drag.OnFocusOut();
}

void CLeftView::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu opens on the right button's release and on the menu keys (keyPressEvent),
    // never twice for one gesture.
    event->accept();
}

// --- context menu ---------------------------------------------------------------------

QMenu* CLeftView::CreateContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    auto add = [this, menu](int id, const char* text, void (CLeftView::*handler)()) {
        QAction* action = menu->addAction(ToQString(text));
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return action;
    };
    add(kIdCopyToClipboard, str::kCtxCopyToClipboard, &CLeftView::OnCopyToClipboard);
    add(kIdPasteFromClipboard, str::kCtxPasteFromClipboard, &CLeftView::OnPasteFromClipboard);
    menu->addSeparator();
    add(kIdAddProperty, str::kMenuAddProperty, &CLeftView::OnAddProperty);
    add(kIdDeleteAllProperties, str::kCtxDeleteAllProperties, &CLeftView::OnDeleteAllProperties);
    menu->addSeparator();
    add(kIdDeleteItem, str::kCtxDeleteItem, &CLeftView::OnDeleteItem);
    add(kIdInsertItem, str::kCtxInsertItem, &CLeftView::OnInsertItem);
    menu->addSeparator();
    add(kIdInsertComment, str::kCtxInsertComment, &CLeftView::OnInsertComment);
    add(kIdCommentOut, str::kCtxCommentOut, &CLeftView::OnCommentOut);
    add(kIdUncomment, str::kCtxUncomment, &CLeftView::OnUncomment);
    // The entries' states come from the frame's rules, like every other command's.

    if (m_copyXPathCommand) {
        menu->addSeparator();
        add(kIdCopyXPath, str::kMenuCopyXPath, &CLeftView::OnCopyXPath);
    }
    // Every item but an element is edited in the dialog.
    if (const TreeItem selected = m_tree.GetSelectedItem(); selected && !IsElement(selected)) {
        menu->addSeparator();
        add(kIdEditItem, str::kCtxEditItem, &CLeftView::OnEditItem);
    }
    if (m_menuRule) {
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator())
                action->setEnabled(m_menuRule(action->data().toInt()));
        }
    }
    return menu;
}

void CLeftView::ShowContextMenu(const QPoint& ptClient)
{
    std::unique_ptr<QMenu> menu(CreateContextMenu(this));
    menu->exec(viewport()->mapToGlobal(ptClient));
}

// --- commands ---------------------------------------------------------------------------

void CLeftView::OnDeleteAllProperties()
{
    DeleteAllPropertyRows(&m_doc, m_rows);
}

void CLeftView::OnAddProperty()
{
    if (m_addPropertyCommand)
        m_addPropertyCommand();
}

void CLeftView::OnDeleteItem()
{
    DeleteSelectedItem();
}
void CLeftView::OnInsertItem()
{
    InsertNewItem();
}
void CLeftView::OnEditItem()
{
    EditSelectedItem();
}
void CLeftView::OnCopyToClipboard()
{
    m_commands.CopyToClipboard();
}
void CLeftView::OnPasteFromClipboard()
{
    m_commands.PasteFromClipboard();
}
void CLeftView::OnCopyXPath()
{
    if (m_copyXPathCommand)
        m_copyXPathCommand();
}
void CLeftView::OnInsertComment()
{
    InsertComment();
}
void CLeftView::OnCommentOut()
{
    m_commands.CommentOut();
}
void CLeftView::OnUncomment()
{
    m_commands.Uncomment();
}
void CLeftView::OnToggleComment()
{
    m_commands.ToggleComment();
}
void CLeftView::DeleteSelectedItem()
{
    m_commands.DeleteSelectedItem();
}
void CLeftView::MoveItemUp()
{
    m_commands.MoveItemUp();
}
void CLeftView::MoveItemDown()
{
    m_commands.MoveItemDown();
}
// Copy, Cut and Paste change which item is drawn faded.
void CLeftView::CopyItem()
{
    m_commands.CopyItem();
    viewport()->update();
}
void CLeftView::CutItem()
{
    m_commands.CutItem();
    viewport()->update();
}
void CLeftView::PasteItem()
{
    m_commands.PasteItem();
    viewport()->update();
}

void CLeftView::InsertNewItem()
{
    // Owned by the main window, like every dialog of the program.
    CInsertItemDlg dlg(window());
    dlg.SetTopLevel(!m_tree.GetSelectedItem());
    if (dlg.exec() != QDialog::Accepted)
        return;
    m_commands.InsertNewItem(dlg.m_strName, dlg.m_strValue);
}

void CLeftView::EditSelectedItem()
{
    const TreeItem selected = m_tree.GetSelectedItem();
    if (!selected)
        return;
    CEditItemDlg dlg(window());
    dlg.m_strText = std::string(m_tree.GetItemText(selected));
    dlg.m_check = [this, selected](const std::string& text) { return m_commands.LabelProblem(selected, text); };
    if (dlg.exec() != QDialog::Accepted)
        return;
    m_commands.EditSelectedItem(dlg.m_strText);
}

void CLeftView::InsertComment()
{
    if (!m_tree.GetSelectedItem())
        return;
    CEditItemDlg dlg(window());
    dlg.setWindowTitle(ToQString(str::kCaptionInsertComment));
    dlg.m_check = [this](const std::string& text) { return m_commands.CommentProblem(text); };
    if (dlg.exec() != QDialog::Accepted)
        return;
    m_commands.InsertComment(dlg.m_strText);
}

void CLeftView::ExpandAll(TreeItem hItem)
{
    // The view is told to lay out anew once the events are done, so each expansion
    // that the store reports is only noted; QTreeView's own expand would lay out the
    // rows below every item it opens.
    scheduleDelayedItemsLayout();
    const QScopedValueRollback<bool> bulk(m_bBulkExpand, true);
    m_commands.ExpandAll(hItem, kMaxViewDepth - (hItem ? ViewDepth(hItem) : 0));
}

void CLeftView::CollapseAll(TreeItem hItem)
{
    if (hItem) {
        m_commands.CollapseAll(hItem);
        return;
    }
    // Everything: in one reset of the view, which then forgets its expanded rows at once
    // (its own collapseAll drops them one by one).
    m_pModel->ResetAround([this] { m_commands.CollapseAll({}); });
}

namespace {

// Runs a change of the whole tree's expansion with the wait cursor shown and the pane's
// painting held, both given back however the change ends.
template <class Change> void WhileBusy(QWidget& pane, Change&& change)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    pane.setUpdatesEnabled(false);
    const auto restore = qScopeGuard([&pane] {
        pane.setUpdatesEnabled(true);
        QApplication::restoreOverrideCursor();
    });
    change();
}

} // namespace

void CLeftView::ExpandWholeTree()
{
    WhileBusy(*this, [this] { ExpandAll({}); });
}

void CLeftView::CollapseWholeTree()
{
    WhileBusy(*this, [this] { CollapseAll({}); });
}

void CLeftView::FindString(const std::string& str, int nDirection, bool bItemNames, bool bItemValues, bool bProperties,
                           bool bMatchCase, bool bWholeWords)
{
    CTreeSearch search(m_tree);
    search.SetOptions(nDirection, bItemNames, bItemValues, bProperties, bMatchCase, bWholeWords);
    const TreeItem hit = search.Find(str);
    if (!hit) {
        Prompt().MessageBox(str::kTextNotFound, MsgButtons::Ok);
        return;
    }
    SelectAndReveal(hit);
}

void CLeftView::SelectAndReveal(TreeItem item)
{
    if (!m_tree.IsValid(item))
        return;
    RevealItem(item);
    m_tree.SelectItem(item);
    scrollTo(m_pModel->indexFor(ShownItem(item)));
}

// --- drop targets ------------------------------------------------------------------

TreeItem CLeftView::FindDropTarget(const QPoint& pt) const
{
    // Outside the rows (above, below, beside the pane, outside the window) is no target.
    if (!viewport()->rect().contains(pt))
        return {};
    return m_commands.FindDropTarget(RowItemAt(pt), m_drag.Item());
}

TreeItem CLeftView::ItemAtWindowPoint(const QPoint& ptWindow) const
{
    const QPoint pt = viewport()->mapFrom(window(), ptWindow);
    if (!viewport()->rect().contains(pt))
        return {};
    return RowItemAt(pt);
}
