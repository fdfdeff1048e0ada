/*
 * Presents the observed rows to Qt views as a flat, read-only table. Views pull text and pictures
 * through data(), which looks the row up afresh on each call. Changes travel the other way: the
 * rows call the observer methods, which turn them into model signals. A begin call must be
 * followed by its end call, with the change made between the two.
 */
#include "qt/ListRowsModel.h"

#include "qt/QtString.h"

CListRowsModel::CListRowsModel(CListRows* rows, QObject* parent) : QAbstractTableModel(parent), m_rows(rows)
{
    m_rows->AddObserver(this);
}

CListRowsModel::~CListRowsModel()
{
    m_rows->RemoveObserver(this);
}

void CListRowsModel::SetImages(const QVector<QIcon>& images)
{
    m_images = images;
    // An empty list must be skipped: its last row would be 0 - 1 = -1, which makes no valid index.
    if (m_rows->GetItemCount() > 0)
        emit dataChanged(index(0, 0), index(m_rows->GetItemCount() - 1, 0), {Qt::DecorationRole});
}

void CListRowsModel::SetHeaders(const QString& name, const QString& value)
{
    m_headers[0] = name;
    m_headers[1] = value;
    emit headerDataChanged(Qt::Horizontal, 0, 1);
}

// Also turns away an index of another model, whose row number would mean nothing here.
const ListRow* CListRowsModel::RowFor(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this || index.column() < 0 || index.column() > 1)
        return nullptr;
    return m_rows->Row(index.row());
}

int CListRowsModel::rowCount(const QModelIndex& parent) const
{
    // Only the invalid root index has rows; a cell has no children, which keeps the table flat.
    return parent.isValid() ? 0 : m_rows->GetItemCount();
}

int CListRowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant CListRowsModel::data(const QModelIndex& index, int role) const
{
    const ListRow* row = RowFor(index);
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const std::string& s = index.column() == 0 ? row->name : row->value;
        return ToQString(s);
    }
    case Qt::DecorationRole:
        // An image number without a picture, such as -1, or 4 when four are set, leaves the cell
        // without an icon.
        if (index.column() == 0 && row->image >= 0 && row->image < m_images.size())
            return m_images[row->image];
        return {};
    default:
        return {};
    }
}

QVariant CListRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 2)
        return m_headers[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags CListRowsModel::flags(const QModelIndex& index) const
{
    if (!RowFor(index))
        return Qt::NoItemFlags;
    // Values are edited through the pane's own editor, never by the view.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void CListRowsModel::OnBeginInsert(int row)
{
    beginInsertRows({}, row, row);
}

void CListRowsModel::OnEndInsert()
{
    endInsertRows();
}

void CListRowsModel::OnBeginRemove(int first, int last)
{
    // Both ends are included: 2 and 4 announce three rows.
    beginRemoveRows({}, first, last);
}

void CListRowsModel::OnEndRemove()
{
    endRemoveRows();
}

void CListRowsModel::OnRowChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, 1));
}

void CListRowsModel::OnSelectionChanged(int row)
{
    emit rowSelectionChanged(row);
}
