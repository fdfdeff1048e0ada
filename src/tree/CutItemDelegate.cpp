#include "tree/CutItemDelegate.h"

#include <QPainter>
#include <QWidget>

namespace {

// Half of the way from a colour to the one behind it.
QColor Faded(const QColor& color, const QColor& behind)
{
    return QColor((color.red() + behind.red()) / 2, (color.green() + behind.green()) / 2,
                  (color.blue() + behind.blue()) / 2);
}

} // namespace

CCutItemDelegate::CCutItemDelegate(std::function<bool(const QModelIndex&)> isCut, QObject* parent)
    : QStyledItemDelegate(parent), m_isCut(std::move(isCut))
{
}

void CCutItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!m_isCut || !m_isCut(index))
        return;
    // The text half-way to its background, selected or not, in every state.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QPalette& palette = option->palette;
        palette.setColor(group, QPalette::Text,
                         Faded(palette.color(group, QPalette::Text), palette.color(group, QPalette::Base)));
        palette.setColor(
            group, QPalette::HighlightedText,
            Faded(palette.color(group, QPalette::HighlightedText), palette.color(group, QPalette::Highlight)));
    }
    // The picture at half its opacity, at the screen's density.
    if (option->icon.isNull())
        return;
    const qreal ratio = option->widget ? option->widget->devicePixelRatioF() : 1.0;
    const QPixmap picture = option->icon.pixmap(option->decorationSize, ratio);
    QPixmap faded(picture.size());
    faded.setDevicePixelRatio(picture.devicePixelRatio());
    faded.fill(Qt::transparent);
    {
        QPainter painter(&faded);
        painter.setOpacity(0.5);
        painter.drawPixmap(0, 0, picture);
    }
    option->icon = QIcon(faded);
}
