#include "widgets/ElidedLabel.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace {

const QString kEllipsis = QStringLiteral("\u2026");

} // namespace

CElidedLabel::CElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void CElidedLabel::SetFullText(const QString& text)
{
    setText(text);
    setToolTip(text.size() > kMaxTipLength ? kEllipsis + text.right(kMaxTipLength) : text);
}

QSize CElidedLabel::sizeHint() const
{
    // As wide as a few words: the layout gives it the room there is.
    const QFontMetrics metrics = fontMetrics();
    return QSize(metrics.averageCharWidth() * 20, metrics.height()) +
           QSize(2 * margin() + 2 * frameWidth(), 2 * margin() + 2 * frameWidth());
}

QSize CElidedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return QSize(0, metrics.height() + 2 * margin() + 2 * frameWidth());
}

void CElidedLabel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // Only the end can show: the start of a very long text is never laid out.
    const int keep = std::max(1, room.width() / std::max(1, fontMetrics().averageCharWidth() / 2));
    const QString shown = text().size() > keep ? kEllipsis + text().right(keep) : text();
    const QString drawn = fontMetrics().elidedText(shown, Qt::ElideLeft, room.width());
    style()->drawItemText(&painter, room, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(), drawn,
                          foregroundRole());
}
