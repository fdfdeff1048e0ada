// veltrin_make_texture OUT.png: draws the dialogs' background, a dark blue texture of
// 128 by 128 pixels that tiles without seams. Every component is periodic over the
// tile: lattice noise on grids that divide 128 (wrapping at the edges) and waves with
// a whole number of periods across it. The result is committed as res/dlg_texture.png;
// a second name gets the same at twice the density (res/dlg_texture@2x.png).
//
// veltrin_make_texture --menu OUT.png OUT@2x.png: the main menu's background, a light
// grey texture of 213 by 248 pixels (and the same at twice the density), periodic in
// the same way, so that it repeats without seams where a menu is larger. Committed as
// res/menu_texture.png and res/menu_texture@2x.png.

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

constexpr int kSize = 128;

// A fixed pseudo-random value in [0, 1) for a lattice point.
double Hash(int x, int y, int seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xffffff) / double(0x1000000);
}

double Smooth(double t)
{
    return t * t * (3 - 2 * t);
}

// Value noise on a cells x cells lattice that wraps around the tile.
double PeriodicNoise(double x, double y, int cells, int seed)
{
    const double fx = x * cells / kSize, fy = y * cells / kSize;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const double tx = Smooth(fx - x0), ty = Smooth(fy - y0);
    auto at = [cells, seed](int i, int j) {
        return Hash(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed);
    };
    const double a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
    const double b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
    return a + (b - a) * ty;
}

// Value noise on a lattice of cellsX by cellsY cells over a w by h tile, wrapping.
double TileNoise(double x, double y, int w, int h, int cellsX, int cellsY, int seed)
{
    const double fx = x * cellsX / w, fy = y * cellsY / h;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const double tx = Smooth(fx - x0), ty = Smooth(fy - y0);
    auto at = [cellsX, cellsY, seed](int i, int j) {
        return Hash(((i % cellsX) + cellsX) % cellsX, ((j % cellsY) + cellsY) % cellsY, seed);
    };
    const double a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
    const double b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
    return a + (b - a) * ty;
}

// The dialogs' dark blue: at twice the density every other pixel is the plain one's,
// the ones between are drawn from the same periodic functions.
QImage DialogTexture(int scale)
{
    QImage image(kSize * scale, kSize * scale, QImage::Format_RGB32);
    constexpr double kPi = 3.14159265358979323846;
    for (int py = 0; py < image.height(); ++py) {
        for (int px = 0; px < image.width(); ++px) {
            const double x = double(px) / scale, y = double(py) / scale;
            // Soft clouds, finer grain and a faint diagonal weave.
            const double clouds =
                0.55 * PeriodicNoise(x, y, 4, 1) + 0.30 * PeriodicNoise(x, y, 8, 2) + 0.15 * PeriodicNoise(x, y, 16, 3);
            const double grain = PeriodicNoise(x, y, 64, 4) - 0.5;
            const double weave = std::sin(2 * kPi * (x + y) * 8 / kSize) * std::sin(2 * kPi * (x - y) * 8 / kSize);
            const double v = (clouds - 0.5) * 1.6 + grain * 0.35 + weave * 0.12; // about -1 .. 1
            auto channel = [v](double base, double swing) {
                return std::clamp(static_cast<int>(std::lround(base + swing * v)), 0, 255);
            };
            image.setPixel(px, py, qRgb(channel(16, 8), channel(30, 12), channel(86, 26)));
        }
    }
    return image;
}

// The menu's light grey paper: soft clouds, a fine grain and faint horizontal fibres.
QImage MenuTexture(int scale)
{
    constexpr int kWidth = 213, kHeight = 248;
    QImage image(kWidth * scale, kHeight * scale, QImage::Format_RGB32);
    for (int py = 0; py < image.height(); ++py) {
        for (int px = 0; px < image.width(); ++px) {
            const double x = (px + 0.5) / scale, y = (py + 0.5) / scale;
            const double clouds =
                0.6 * TileNoise(x, y, kWidth, kHeight, 3, 4, 11) + 0.4 * TileNoise(x, y, kWidth, kHeight, 7, 8, 12);
            const double grain = TileNoise(x, y, kWidth, kHeight, 71, 62, 13) - 0.5;
            const double fibres = TileNoise(x, y, kWidth, kHeight, 9, 124, 14) - 0.5;
            const double v = (clouds - 0.5) * 1.2 + grain * 0.5 + fibres * 0.35;
            const int g = std::clamp(static_cast<int>(std::lround(226 + 9 * v)), 0, 255);
            image.setPixel(px, py, qRgb(g, g, std::min(255, g + 2)));
        }
    }
    return image;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 4 && std::string_view(argv[1]) == "--menu") {
        for (int scale = 1; scale <= 2; ++scale) {
            if (!MenuTexture(scale).save(QString::fromLocal8Bit(argv[1 + scale]), "PNG")) {
                std::fprintf(stderr, "veltrin_make_texture: cannot write %s\n", argv[1 + scale]);
                return 1;
            }
        }
        return 0;
    }
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: veltrin_make_texture OUT.png [OUT@2x.png] | --menu OUT.png OUT@2x.png\n");
        return 2;
    }
    for (int scale = 1; scale < argc; ++scale) {
        if (!DialogTexture(scale).save(QString::fromLocal8Bit(argv[scale]), "PNG")) {
            std::fprintf(stderr, "veltrin_make_texture: cannot write %s\n", argv[scale]);
            return 1;
        }
    }
    return 0;
}
