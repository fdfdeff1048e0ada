/*
 * Adapts an IResultRows source to Qt's table interface, keeping a borrowed pointer and the header
 * texts. rowCount is the gate: it gives 0 without a source, and TargetAt and Refresh check it
 * before going further. Each cell request goes through data to the source's Path or Text, so a
 * source must stay alive until SetRows has replaced it.
 */
#include "results/ResultListModel.h"

#include <limits>

#include "qt/QtString.h"

CResultListModel::CResultListModel(QObject* parent) : QAbstractTableModel(parent) {}

void CResultListModel::SetRows(IResultRows* rows)
{
    beginResetModel();
    m_pRows = rows;
    endResetModel();
}

void CResultListModel::SetHeaders(const QString& path, const QString& text)
{
    m_headers[kPathColumn] = path;
    m_headers[kTextColumn] = text;
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

void CResultListModel::Refresh()
{
    // An empty table has no valid corner indexes to report, so nothing is emitted.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1), {Qt::DisplayRole, Qt::ToolTipRole});
}

ResultTarget CResultListModel::TargetAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return m_pRows->Target(static_cast<size_t>(row));
}

int CResultListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_pRows)
        return 0;
    // A view counts its rows in an int: beyond that the list shows the first ones.
    constexpr size_t kMaxRows = static_cast<size_t>(std::numeric_limits<int>::max());
    // The clamp comes before the cast: 3,000,000,000 rows give 2,147,483,647, where the bare cast
    // could turn negative.
    return static_cast<int>(std::min(m_pRows->Count(), kMaxRows));
}

int CResultListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant CResultListModel::data(const QModelIndex& index, int role) const
{
    // checkIndex also rejects rows outside rowCount, so the cast to size_t below gets no negative
    // row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || !m_pRows)
        return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const size_t row = static_cast<size_t>(index.row());
    return ToQString(index.column() == kPathColumn ? m_pRows->Path(row) : m_pRows->Text(row));
}

QVariant CResultListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount)
        return {};
    return m_headers[section];
}

Qt::ItemFlags CResultListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}
