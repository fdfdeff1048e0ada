#pragma once
// The result list's model: a flat table over a bottom pane's rows (IResultRows), two
// columns, the path and the text. It keeps nothing per row: each cell's text is asked
// of the rows when the view paints it, so a million rows cost what the rows
// themselves keep.

#include <QAbstractTableModel>
#include <QString>

#include "results/ResultRows.h"

class CResultListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kPathColumn, kTextColumn, kColumnCount };

    explicit CResultListModel(QObject* parent = nullptr);

    // The rows shown, in one reset; null: none. The model does not own them.
    void SetRows(IResultRows* rows);
    IResultRows* Rows() const { return m_pRows; }
    void SetHeaders(const QString& path, const QString& text);
    // The texts are asked for again (the rows' paths read differently now).
    void Refresh();
    // Where a row leads; empty for a row that is not there.
    ResultTarget TargetAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    IResultRows* m_pRows = nullptr;
    QString m_headers[kColumnCount];
};
