/*
 * Shows the drag picture by layering two pixmaps, the saved pane below and the item image above.
 * SaveBackground replaces the lower one, MoveTo only shifts m_rcLast and queues repaints, and
 * paintEvent puts both together for the requested rectangle.
 */
#include "tree/DragImage.h"

#include <QPaintEvent>
#include <QPainter>

CDragImage::CDragImage(QWidget* viewport, const QPixmap& image, const QPoint& hotSpot)
    : QWidget(viewport), m_image(image), m_ptHotSpot(hotSpot)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(viewport->rect());
    SaveBackground();
    m_rcLast = QRect(QPoint(), m_image.deviceIndependentSize().toSize());
    m_rcLast.moveTopLeft(QPoint(-10000, -10000)); // not shown until the first move
}

void CDragImage::SaveBackground()
{
    QWidget* viewport = parentWidget();
    setGeometry(viewport->rect());
    const qreal ratio = viewport->devicePixelRatioF();
    QPixmap background(viewport->size() * ratio);
    background.setDevicePixelRatio(ratio);
    background.fill(viewport->palette().color(QPalette::Base));
    // Without the children: this picture is not part of what it saves.
    viewport->render(&background, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    m_background = background;
    update();
}

void CDragImage::MoveTo(const QPoint& cursor)
{
    const QRect next(cursor - m_ptHotSpot, m_rcLast.size());
    if (next == m_rcLast)
        return;
    // The old rectangle is queued before m_rcLast is overwritten; without it the image would leave
    // a trail.
    update(m_rcLast);
    update(next);
    m_rcLast = next;
}

void CDragImage::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect rect = event->rect();
    // The source rectangle is in the pixmap's own pixels: at ratio 2, a request at (10, 20) sized
    // 30 by 5 reads from (20, 40) sized 60 by 10.
    painter.drawPixmap(
        rect, m_background,
        QRectF(rect.topLeft() * m_background.devicePixelRatio(), rect.size() * m_background.devicePixelRatio()));
    if (m_rcLast.intersects(rect)) {
        painter.setOpacity(0.5);
        painter.drawPixmap(m_rcLast.topLeft(), m_image);
    }
}
