/*
 * Rasterises a resource in device pixels and tags the pixmap with the ratio, so that it still
 * draws at its logical size; a second function derives a grey copy from such a pixmap.
 */
#include "widgets/Pictures.h"

#include <QImage>
#include <QImageReader>

#include <cmath>

namespace pictures {

QPixmap Render(const QString& resource, QSize size, qreal devicePixelRatio)
{
    QImageReader reader(resource);
    // Rounded to the nearest pixel: 15 logical units at a ratio of 1.5 make 22.5, hence 23.
    const QSize pixels(static_cast<int>(std::lround(size.width() * devicePixelRatio)),
                       static_cast<int>(std::lround(size.height() * devicePixelRatio)));
    if (pixels.isEmpty())
        return {};
    reader.setScaledSize(pixels);
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QPixmap Grey(const QPixmap& picture)
{
    // The QRgb access below needs 32-bit pixels with unpremultiplied colours: (200, 100, 30)
    // averages to 110 whatever its alpha.
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int g = (qRed(p) + qGreen(p) + qBlue(p)) / 3;
            line[x] = qRgba(g, g, g, qAlpha(p));
        }
    }
    QPixmap grey = QPixmap::fromImage(image);
    grey.setDevicePixelRatio(picture.devicePixelRatio());
    return grey;
}

} // namespace pictures
