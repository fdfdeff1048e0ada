#include "frame/MenuStyle.h"

#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>

#include <utility>

#include "widgets/Pictures.h"

namespace {

// The label and the key name of a menu text ("&New\tCtrl+N").
std::pair<QString, QString> SplitAtTab(const QString& text)
{
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return {text, QString()};
    return {text.left(tab), text.mid(tab + 1)};
}

// The label as it shows, without the ampersands that mark its mnemonic.
QString ShownLabel(const QString& label)
{
    QString shown;
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (label[i] == QLatin1Char('&') && i + 1 < label.size())
            ++i;
        shown += label[i];
    }
    return shown;
}

// The key name starts at the next tab stop after the label; tab stops lie every eight
// average characters from the text's start.
int KeyNameOffset(const QFontMetrics& fm, const QString& label)
{
    const int stop = 8 * fm.averageCharWidth();
    const int width = fm.horizontalAdvance(ShownLabel(label));
    return (width / stop + 1) * stop;
}

// The edges and the embossed text lie on the light texture whatever the desktop's
// colours: the classic light and shadow of a raised face.
const QColor kEdgeLight(255, 255, 255);
const QColor kEdgeShadow(128, 128, 128);

} // namespace

CMenuStyle::CMenuStyle(std::map<int, QString> images) : m_mapMenuImages(std::move(images)) {}

QPixmap CMenuStyle::BackgroundPicture(qreal devicePixelRatio) const
{
    const int index = devicePixelRatio > 1.5 ? 1 : 0;
    QPixmap& picture = m_bmpMenuBack[index];
    if (picture.isNull()) {
        picture =
            QPixmap(index ? QStringLiteral(":/res/menu_texture@2x.png") : QStringLiteral(":/res/menu_texture.png"));
        picture.setDevicePixelRatio(index ? 2.0 : 1.0);
    }
    return picture;
}

QPixmap CMenuStyle::Image(const QString& resource, qreal devicePixelRatio, bool grey) const
{
    const QString key =
        resource + QLatin1Char('@') + QString::number(devicePixelRatio) + (grey ? QStringLiteral("g") : QString());
    auto it = m_images.find(key);
    if (it == m_images.end()) {
        QPixmap picture = pictures::Render(resource, QSize(kImageSize, kImageSize), devicePixelRatio);
        if (grey && !picture.isNull())
            picture = pictures::Grey(picture);
        it = m_images.insert(key, picture);
    }
    return *it;
}

int CMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_MenuHMargin:
    case PM_MenuVMargin:
        return 0; // the items fill the popup inside its frame
    case PM_MenuPanelWidth:
        return 2;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize CMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                   const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type != CT_MenuItem || !item)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    if (item->menuItemType == QStyleOptionMenuItem::Separator)
        return QSize(kImageColumn, kSeparatorHeight);
    const QFontMetrics fm(item->font);
    const auto [label, keys] = SplitAtTab(item->text);
    int width = fm.horizontalAdvance(ShownLabel(label));
    if (!keys.isEmpty())
        width = KeyNameOffset(fm, label) + fm.horizontalAdvance(keys);
    // Room for the image and its frame, and a margin after the text.
    return QSize(kTextStart + width + 12, qMax(fm.height() + 2, kImageSize + 2));
}

void CMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element == CE_MenuItem && item)
        DrawMenuItem(item, painter, widget);
    else
        QProxyStyle::drawControl(element, option, painter, widget);
}

void CMenuStyle::DrawMenuItem(const QStyleOptionMenuItem* item, QPainter* painter, const QWidget* widget) const
{
    const QRect r = item->rect;
    const QPalette& pal = item->palette;
    const bool selected = item->state & State_Selected;
    const bool grey = !(item->state & State_Enabled);
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->save();

    // The image column in the face colour, the texture band beside it.
    painter->fillRect(QRect(r.left(), r.top(), kImageColumn, r.height()), pal.button());
    const QRect band(r.left() + kImageColumn, r.top(), r.width() - kImageColumn, r.height());
    const QPixmap back = BackgroundPicture(dpr);
    const QSize tile = back.deviceIndependentSize().toSize();
    if (!tile.isEmpty()) {
        // Whole tiles laid from the popup's top and the band's left edge, cut to the
        // band: the item shows the picture's rows at its own height, and the picture
        // repeats where the popup is taller or wider.
        painter->save();
        painter->setClipRect(band, Qt::IntersectClip);
        for (int y = r.top() - r.top() % tile.height(); y <= band.bottom(); y += tile.height()) {
            for (int x = band.left(); x <= band.right(); x += tile.width())
                painter->drawPixmap(x, y, back);
        }
        painter->restore();
    } else {
        painter->fillRect(band, QColor(224, 224, 224));
    }
    if (selected)
        painter->fillRect(band, QColor(0, 0, 0, kHighlightAlpha));

    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        // A sunken line across the whole width: dark above and left, light below and right.
        const QRect edge = r.adjusted(0, 1, 0, -1);
        painter->setPen(kEdgeShadow);
        painter->drawLine(edge.topLeft(), edge.topRight());
        painter->drawLine(edge.topLeft(), edge.bottomLeft());
        painter->setPen(kEdgeLight);
        painter->drawLine(edge.bottomLeft(), edge.bottomRight());
        painter->drawLine(edge.topRight(), edge.bottomRight());
        painter->restore();
        return;
    }

    // The text, black; a disabled one embossed: light, and dark one pixel up and left.
    const auto [label, keys] = SplitAtTab(item->text);
    const QFontMetrics fm(item->font);
    painter->setFont(item->font);
    int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    if (!proxy()->styleHint(SH_UnderlineShortcut, item, widget))
        flags |= Qt::TextHideMnemonic;
    const QRect textRect(r.left() + kTextStart, r.top() + 1, r.width() - kTextStart, r.height() - 1);
    const int keyOffset = keys.isEmpty() ? 0 : KeyNameOffset(fm, label);
    auto drawText = [&](const QRect& rect, const QColor& colour) {
        painter->setPen(colour);
        painter->drawText(rect, flags, label);
        if (!keys.isEmpty())
            painter->drawText(rect.adjusted(keyOffset, 0, 0, 0), flags & ~Qt::TextShowMnemonic, keys);
    };
    if (grey) {
        drawText(textRect, kEdgeLight);
        drawText(textRect.translated(-1, -1), kEdgeShadow);
    } else {
        drawText(textRect, Qt::black);
    }

    // The image: the check mark on a checked item, else the command's own, if any.
    const bool checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
    int key = kCheckImageKey;
    if (!checked) {
        const auto* menu = qobject_cast<const QMenu*>(widget);
        const QAction* action = menu ? menu->actionAt(r.center()) : nullptr;
        key = action ? action->data().toInt() : -1;
        if (key == kCheckImageKey)
            key = -1;
    }
    const auto found = m_mapMenuImages.find(key);
    if (found != m_mapMenuImages.end()) {
        const QRect frame(r.left(), r.top(), kImageFrame, r.height());
        if (selected && !grey) {
            // Raised: light above and left, dark below and right.
            const QRect& e = frame;
            painter->setPen(kEdgeLight);
            painter->drawLine(e.topLeft(), e.topRight());
            painter->drawLine(e.topLeft(), e.bottomLeft());
            painter->setPen(kEdgeShadow);
            painter->drawLine(e.bottomLeft(), e.bottomRight());
            painter->drawLine(e.topRight(), e.bottomRight());
        }
        const QPixmap image = Image(found->second, dpr, grey);
        painter->drawPixmap(r.left() + 1, r.top() + (r.height() - kImageSize) / 2, image);
    }
    painter->restore();
}
