/*
 * Paints a resource picture at a fixed logical size and turns a completed left click or an
 * activating key into a clicked signal. SetPicture just stores the request; the pixmap is rendered
 * at the next paint and reused by later ones. The press handler sets a flag that the release
 * handler tests and clears.
 */
#include "widgets/LinkPicture.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "widgets/Pictures.h"

CLinkPicture::CLinkPicture(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void CLinkPicture::SetPicture(const QString& resource, QSize size)
{
    m_strResource = resource;
    m_size = size;
    m_picture = QPixmap();
    setFixedSize(size);
    update();
}

void CLinkPicture::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    // SetPicture leaves the pixmap null, so a new resource is rendered even at an unchanged ratio;
    // a move from ratio 1 to 2 renders it again too.
    if (m_picture.isNull() || !qFuzzyCompare(m_picture.devicePixelRatio(), dpr))
        m_picture = pictures::Render(m_strResource, m_size, dpr);
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
    if (hasFocus()) {
        // The focus shows as a dotted frame just inside the picture's edge.
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(2, 2, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void CLinkPicture::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_bPressed = true;
    QWidget::mousePressEvent(event);
}

void CLinkPicture::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Released elsewhere (the mouse is grabbed while pressed): nothing opens.
        const bool inside = m_bPressed && rect().contains(event->position().toPoint());
        m_bPressed = false;
        if (inside)
            emit clicked();
    }
    QWidget::mouseReleaseEvent(event);
}

void CLinkPicture::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit clicked();
        // Skipping the base handler leaves the event accepted, so Enter does not travel on to a
        // parent dialog's default button.
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
