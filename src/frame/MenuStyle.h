#pragma once
// The look of the main menu's popups: an image column on the left, the item's text on
// a band of a light grey texture (each item shows the band at its own height, so the
// items of a popup show one continuous picture, which repeats where a popup is taller
// or wider than it), the highlighted item darkened with a raised frame around its
// image, disabled items with embossed text and a grey image, sunken separators, and a
// check-mark image for a checked item. Context menus keep the platform's look: this
// style is set on the main menu's popups only.

#include <QHash>
#include <QPixmap>
#include <QProxyStyle>
#include <map>

class CMenuStyle : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int kImageColumn = 20; // the texture starts here
    static constexpr int kImageFrame = 18;  // raised or flat frame around the image
    static constexpr int kImageSize = 16;
    static constexpr int kTextStart = 25; // the column plus 5
    static constexpr int kSeparatorHeight = 5;
    static constexpr int kHighlightAlpha = 64; // black over the highlighted item's text area
    static constexpr int kCheckImageKey = 0;   // the image of any checked item

    // images: command id (an action's data) to picture resource; key 0 for a checked item.
    explicit CMenuStyle(std::map<int, QString> images);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

    // The background picture at a screen density (1 or 2).
    QPixmap BackgroundPicture(qreal devicePixelRatio) const;

private:
    void DrawMenuItem(const class QStyleOptionMenuItem* item, QPainter* painter, const QWidget* widget) const;
    QPixmap Image(const QString& resource, qreal devicePixelRatio, bool grey) const;

    std::map<int, QString> m_mapMenuImages;
    mutable QHash<QString, QPixmap> m_images; // drawn images by resource, density and greyness
    mutable QPixmap m_bmpMenuBack[2];         // the texture at 1x and 2x
};
