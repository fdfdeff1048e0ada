#pragma once
// Shows CListRows as a two-column report list ("Property", "Value"). Holds only
// a pointer to the rows, which must outlive the model.

#include <QAbstractTableModel>
#include <QIcon>
#include <QVector>

#include "store/ListRows.h"

class CListRowsModel : public QAbstractTableModel, private IListObserver {
    Q_OBJECT
public:
    explicit CListRowsModel(CListRows* rows, QObject* parent = nullptr);
    ~CListRowsModel() override;

    void SetImages(const QVector<QIcon>& images);
    void SetHeaders(const QString& name, const QString& value);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // A row's selected flag changed in the rows (the pane mirrors it in the view's selection).
    void rowSelectionChanged(int row);

private:
    const ListRow* RowFor(const QModelIndex& index) const; // null for an index of no row
    void OnBeginInsert(int row) override;
    void OnEndInsert() override;
    void OnBeginRemove(int first, int last) override;
    void OnEndRemove() override;
    void OnRowChanged(int row) override;
    void OnSelectionChanged(int row) override;

    CListRows* m_rows;
    QVector<QIcon> m_images;
    QString m_headers[2];
};
