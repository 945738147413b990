// A band loaded in one sweep gives every tile the same sums as the tile summed on its own, for
// bands of every height (the sweep takes lines four at a time, then the rest one at a time, in
// chunks of 256 lines) and for tiles that reach past the picture's right or bottom edge.
#include "tile_sums.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

QImage NoisePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 noise = 99;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            line[x] = 0xff000000u | (noise >> 8);
        }
    }
    return image;
}

void ExpectSame(const TTileSums &band, const TTileSums &tile, const QRect &rect)
{
    EXPECT_EQ(band.Red, tile.Red) << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
    EXPECT_EQ(band.Green, tile.Green) << rect.x() << "," << rect.y();
    EXPECT_EQ(band.Blue, tile.Blue) << rect.x() << "," << rect.y();
    EXPECT_EQ(band.Count, tile.Count) << rect.x() << "," << rect.y();
}

TEST(BandSumsTest, AgreeWithTilesSummedAlone)
{
    const QImage picture = NoisePicture(67, 600);
    const TPixels pixels(picture);
    TBandSums band;
    for (const int height : {1, 3, 4, 5, 14, 255, 256, 257, 263}) {
        for (const int top : {0, 600 - height / 2}) {
            const int bottom = top + height - 1;
            band.Load(pixels, top, bottom);
            for (const auto &[left, right] : {std::pair{0, 8}, std::pair{9, 17}, std::pair{60, 70}}) {
                const QRect rect(QPoint(left, top), QPoint(right, bottom));
                ExpectSame(band.Tile(left, right), SumTile(pixels, rect), rect);
            }
        }
    }
}

} // namespace
