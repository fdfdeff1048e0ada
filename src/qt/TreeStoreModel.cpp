/*
 * Adapts the observed tree store to Qt's item model. Views ask by index; each index is turned back
 * into an item handle and the store is asked afresh, so there is no copy of the tree to keep in
 * step. Changes come back as observer calls, passed on as Qt's paired begin and end calls or as
 * signals. A flag makes the tree look empty between ShowEmptyUntilReset() and the end of the
 * store's next reset. Label edits leave as a signal and do not touch the store here.
 */
#include "qt/TreeStoreModel.h"

#include <QFont>
#include <algorithm>

#include "qt/QtString.h"

CTreeStoreModel::CTreeStoreModel(CTreeStore* store, QObject* parent) : QAbstractItemModel(parent), m_store(store)
{
    qRegisterMetaType<TreeItem>();
    m_store->AddObserver(this);
}

CTreeStoreModel::~CTreeStoreModel()
{
    m_store->RemoveObserver(this);
}

void CTreeStoreModel::SetImages(const QVector<QIcon>& images)
{
    // Rare (once at start): let views ask for every visible item again.
    emit layoutAboutToBeChanged();
    m_images = images;
    emit layoutChanged();
}

TreeItem CTreeStoreModel::itemFor(const QModelIndex& index) const
{
    // The id in another model's index is not a packed handle of this store, so it must not be
    // unpacked.
    if (!index.isValid() || index.model() != this)
        return {};
    return TreeItem::Unpack(index.internalId());
}

QModelIndex CTreeStoreModel::indexFor(TreeItem item) const
{
    if (m_bEmptyUntilReset)
        return {};
    // The row is asked for each time, since inserting or removing a sibling above shifts it.
    const int row = m_store->GetRow(item);
    if (row < 0)
        return {};
    return createIndex(row, 0, quintptr(item.Pack()));
}

QModelIndex CTreeStoreModel::index(int row, int column, const QModelIndex& parent) const
{
    if (m_bEmptyUntilReset || column != 0 || row < 0 || parent.column() > 0)
        return {};
    // An invalid parent gives the null item, under which the store keeps the top-level items.
    const TreeItem child = m_store->GetChildAt(itemFor(parent), row);
    if (!child)
        return {};
    return createIndex(row, 0, quintptr(child.Pack()));
}

QModelIndex CTreeStoreModel::parent(const QModelIndex& child) const
{
    return indexFor(m_store->GetParentItem(itemFor(child)));
}

int CTreeStoreModel::rowCount(const QModelIndex& parent) const
{
    if (m_bEmptyUntilReset || parent.column() > 0)
        return 0;
    return m_store->GetChildCount(itemFor(parent));
}

int CTreeStoreModel::columnCount(const QModelIndex& /*parent*/) const
{
    return 1;
}

bool CTreeStoreModel::hasChildren(const QModelIndex& parent) const
{
    if (m_bEmptyUntilReset || parent.column() > 0)
        return false;
    if (!parent.isValid())
        return m_store->GetChildCount({}) > 0;
    return m_store->ItemHasChildren(itemFor(parent));
}

QString CTreeStoreModel::ShownLabel(std::string_view label)
{
    // One line, its runs of white space one blank, and not much of it (a label may be
    // megabytes: only its start is looked at, cut where a character begins).
    size_t take = std::min(label.size(), size_t(4) * kMaxShown);
    // Bytes of the form 10xxxxxx continue a character. If byte 640 is the last of a three-byte
    // character, take falls to 638, where that character begins, and the whole character is left
    // out.
    while (take < label.size() && take > 0 && (static_cast<unsigned char>(label[take]) & 0xC0) == 0x80)
        --take;
    QString shown = ToQString(label.substr(0, take)).simplified();
    // Folding white space can leave few characters of a long label, so bytes left out are tested
    // as well as the length. A label of 200 letters shows 159 of them and the ellipsis, 160 in
    // all.
    if (shown.size() > kMaxShown || take < label.size()) {
        shown.truncate(kMaxShown - 1);
        shown += QChar(0x2026); // ...
    }
    return shown;
}

QVariant CTreeStoreModel::data(const QModelIndex& index, int role) const
{
    const TreeItem item = itemFor(index);
    if (!m_store->IsValid(item))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (!m_store->IsElement(item) && m_store->GetItemKind(item) != TreeKind::Text)
            return ShownLabel(m_store->GetItemText(item));
        return ToQString(m_store->GetItemText(item));
    case Qt::EditRole:
        return ToQString(m_store->GetItemText(item));
    case Qt::ToolTipRole: {
        // The whole text of a label shown shortened.
        if (m_store->IsElement(item) || m_store->GetItemKind(item) == TreeKind::Text)
            return {};
        const QString whole = ToQString(m_store->GetItemText(item).substr(0, kMaxToolTip));
        // No tip when it would only repeat the row. A label with a line break is shown on one
        // line, so it gets a tip even when nothing was cut.
        return whole == ShownLabel(m_store->GetItemText(item)) ? QVariant() : QVariant(whole);
    }
    case Qt::DecorationRole: {
        // The picture depends on the caret, which is why OnSelChanged() reports both items.
        const int image =
            item == m_store->GetSelectedItem() ? m_store->GetItemSelectedImage(item) : m_store->GetItemImage(item);
        if (image >= 0 && image < m_images.size())
            return m_images[image];
        return {};
    }
    case Qt::FontRole:
        if (m_store->IsBold(item)) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags CTreeStoreModel::flags(const QModelIndex& index) const
{
    const TreeItem item = itemFor(index);
    // Only elements (items with a record) are renamed in place; text items change
    // through the Edit item command.
    if (m_store->IsElement(item))
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
    if (!m_store->IsValid(item))
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

bool CTreeStoreModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const TreeItem item = itemFor(index);
    if (role != Qt::EditRole || !m_store->IsValid(item))
        return false;
    // True means only that the request was passed on; data() gives the old text until the store
    // itself is changed.
    emit labelEdited(item, value.toString());
    return true;
}

void CTreeStoreModel::OnBeginInsert(TreeItem parent, int row)
{
    // Must run before the store changes, while the parent's index and the rows still match what
    // the views know.
    beginInsertRows(indexFor(parent), row, row);
}

void CTreeStoreModel::OnEndInsert(TreeItem /*item*/)
{
    endInsertRows();
}

void CTreeStoreModel::OnBeginRemove(TreeItem parent, int row)
{
    beginRemoveRows(indexFor(parent), row, row);
}

void CTreeStoreModel::OnEndRemove()
{
    endRemoveRows();
}

// dstRow goes to Qt unchanged, so it must count places as they are before the item leaves: moving
// row 1 to just behind row 3 of the same parent needs 4, not 3.
void CTreeStoreModel::OnBeginMove(TreeItem srcParent, int srcRow, TreeItem dstParent, int dstRow)
{
    // The store reports no move onto the item's own place, which Qt would refuse.
    beginMoveRows(indexFor(srcParent), srcRow, srcRow, indexFor(dstParent), dstRow);
}

void CTreeStoreModel::OnEndMove(TreeItem)
{
    endMoveRows();
}

void CTreeStoreModel::ShowEmptyUntilReset()
{
    beginResetModel();
    m_bEmptyUntilReset = true;
    endResetModel();
}

void CTreeStoreModel::OnBeginReset()
{
    beginResetModel();
}

void CTreeStoreModel::OnEndReset()
{
    // Cleared before the reset ends, since views may read the new tree as soon as it does.
    m_bEmptyUntilReset = false;
    endResetModel();
}

void CTreeStoreModel::OnItemChanged(TreeItem item)
{
    const QModelIndex index = indexFor(item);
    if (index.isValid())
        emit dataChanged(index, index);
}

void CTreeStoreModel::OnExpandChanged(TreeItem item, bool expanded)
{
    if (m_bResetting)
        return; // the views start afresh after the reset
    const QModelIndex index = indexFor(item);
    if (index.isValid())
        emit expandChanged(index, expanded);
}

void CTreeStoreModel::OnSelChanged(TreeItem oldItem, TreeItem newItem)
{
    // The caret decides between the normal and the selected image.
    for (TreeItem item : {oldItem, newItem}) {
        const QModelIndex index = indexFor(item);
        if (index.isValid())
            emit dataChanged(index, index, {Qt::DecorationRole});
    }
    emit caretChanged(oldItem, newItem);
}
