#pragma once
// The program's pictures (res/), drawn from their SVG at the screen's pixel density so
// that they stay sharp on a scaled screen.

#include <QPixmap>
#include <QSize>
#include <QString>

namespace pictures {

// The picture at a logical size for a screen of the given density (1 for a plain
// screen, 2 for a doubled one); a null pixmap when it cannot be drawn.
QPixmap Render(const QString& resource, QSize size, qreal devicePixelRatio);

// The same with every pixel replaced by its grey value, the transparency kept: a
// disabled command's image.
QPixmap Grey(const QPixmap& picture);

} // namespace pictures
