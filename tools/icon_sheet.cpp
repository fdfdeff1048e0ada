// veltrin_icon_sheet RESDIR OUT_1X.png OUT_2X.png: every picture of the program on one
// sheet, once for a plain screen and once for a screen of twice the density. Each
// SVG of RESDIR is drawn at its own size on a light and on a dark patch side by side
// (a picture must show no box on either), with its name under it; the PNG textures
// follow, their @2x variants used on the doubled sheet. Runs on the offscreen platform.

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSheetWidth = 1180; // logical pixels
constexpr int kPad = 8;

struct Entry {
    QString name;
    QImage image; // at the sheet's density
    QSize size;   // logical
    bool texture = false;
};

QImage Draw(const QString& path, QSize size, qreal scale)
{
    QImageReader reader(path);
    reader.setScaledSize(QSize(static_cast<int>(std::lround(size.width() * scale)),
                               static_cast<int>(std::lround(size.height() * scale))));
    QImage image = reader.read();
    image.setDevicePixelRatio(scale);
    return image;
}

std::vector<Entry> Load(const QDir& dir, qreal scale)
{
    std::vector<Entry> entries;
    for (const QFileInfo& file : dir.entryInfoList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name)) {
        QImageReader probe(file.filePath());
        const QSize size = probe.size();
        if (size.isEmpty())
            continue;
        entries.push_back({file.completeBaseName(), Draw(file.filePath(), size, scale), size});
    }
    for (const QFileInfo& file : dir.entryInfoList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        if (file.completeBaseName().endsWith(QLatin1String("@2x")))
            continue;
        QImage image(file.filePath());
        const QSize size = image.size();
        const QString doubled = dir.filePath(file.completeBaseName() + QStringLiteral("@2x.png"));
        if (scale > 1.5 && QFileInfo::exists(doubled)) {
            image = QImage(doubled);
            image.setDevicePixelRatio(2.0);
        }
        entries.push_back({file.completeBaseName(), image, size, true});
    }
    return entries;
}

// One cell: the picture on a light and on a dark patch (a texture once, as it is).
QSize CellSize(const Entry& e, const QFontMetrics& fm)
{
    const int pictures = e.texture ? e.size.width() : 2 * (e.size.width() + 2 * kPad);
    const int width = std::max(pictures, fm.horizontalAdvance(e.name) + 4);
    return QSize(width, e.size.height() + (e.texture ? 0 : 2 * kPad) + fm.height() + 4);
}

bool MakeSheet(const QDir& dir, qreal scale, const QString& out)
{
    const std::vector<Entry> entries = Load(dir, scale);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    const QFontMetrics fm(font);

    // Rows of cells, left to right.
    std::vector<QRect> cells;
    int x = kPad, y = kPad, rowHeight = 0;
    for (const Entry& e : entries) {
        const QSize size = CellSize(e, fm);
        if (x + size.width() > kSheetWidth - kPad && x > kPad) {
            x = kPad;
            y += rowHeight + kPad;
            rowHeight = 0;
        }
        cells.emplace_back(QPoint(x, y), size);
        x += size.width() + kPad;
        rowHeight = std::max(rowHeight, size.height());
    }
    const int height = y + rowHeight + kPad;

    QImage sheet(static_cast<int>(kSheetWidth * scale), static_cast<int>(height * scale), QImage::Format_ARGB32);
    sheet.setDevicePixelRatio(scale);
    sheet.fill(QColor(0xf4, 0xf4, 0xf0));
    QPainter painter(&sheet);
    painter.setFont(font);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const QRect cell = cells[i];
        const int px = cell.left();
        if (e.texture) {
            painter.drawImage(QPoint(px, cell.top()), e.image);
        } else {
            const QRect light(px, cell.top(), e.size.width() + 2 * kPad, e.size.height() + 2 * kPad);
            const QRect dark = light.translated(light.width(), 0);
            painter.fillRect(light, Qt::white);
            painter.fillRect(dark, QColor(0x26, 0x2b, 0x33));
            painter.drawImage(QPoint(light.left() + kPad, light.top() + kPad), e.image);
            painter.drawImage(QPoint(dark.left() + kPad, dark.top() + kPad), e.image);
        }
        painter.setPen(QColor(0x37, 0x47, 0x4f));
        painter.drawText(QRect(cell.left(), cell.bottom() - fm.height() - 1, cell.width(), fm.height() + 2),
                         Qt::AlignLeft | Qt::AlignVCenter, e.name);
    }
    painter.end();
    if (!sheet.save(out, "PNG")) {
        std::fprintf(stderr, "veltrin_icon_sheet: cannot write %s\n", qPrintable(out));
        return false;
    }
    std::printf("%s: %dx%d, %zu pictures\n", qPrintable(out), sheet.width(), sheet.height(), entries.size());
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: veltrin_icon_sheet RESDIR OUT_1X.png OUT_2X.png\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const bool ok =
        MakeSheet(dir, 1.0, QString::fromLocal8Bit(argv[2])) && MakeSheet(dir, 2.0, QString::fromLocal8Bit(argv[3]));
    return ok ? 0 : 1;
}
