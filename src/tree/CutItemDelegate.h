#pragma once
// Draws the tree pane's rows as the standard delegate does, except the item that Cut
// remembers: its picture and its text faded, as file managers show a cut file, until
// it is pasted or forgotten. The pane tells which row that is.

#include <QStyledItemDelegate>
#include <functional>

class CCutItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    CCutItemDelegate(std::function<bool(const QModelIndex&)> isCut, QObject* parent);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    std::function<bool(const QModelIndex&)> m_isCut;
};
