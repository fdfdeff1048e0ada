#pragma once
// The picture of a dragged item, drawn at half strength over a saved picture of the
// pane and following the mouse. It lies over the whole viewport and is opaque, so a
// move paints only the rectangle the image leaves and the one it enters, from the
// saved picture, and the tree below is not painted at all. Mouse events pass through.

#include <QPixmap>
#include <QRect>
#include <QWidget>

class CDragImage : public QWidget {
public:
    // viewport: the pane's viewport, which the image covers. image: the item as it is
    // shown; hotSpot: the cursor's offset from the image's top-left corner.
    CDragImage(QWidget* viewport, const QPixmap& image, const QPoint& hotSpot);

    // Saves the viewport's picture anew (after the tree scrolled or opened an item).
    void SaveBackground();
    // The image's top-left corner goes to cursor minus the hot spot.
    void MoveTo(const QPoint& cursor);
    QRect ImageRect() const { return m_rcLast; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_background;
    QPixmap m_image;
    QPoint m_ptHotSpot;
    QRect m_rcLast;
};
