// Scaling to cells: each scaled pixel is the average of the part of the picture it covers (checked
// against sums worked out pixel by pixel), a side that grows is interpolated, and the size is
// exactly the run's tiles, within the pixel limit.
#include "cell_scaling.h"
#include "error.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

TRgbPicture NoisePicture(int width, int height)
{
    auto pixels = std::make_shared<std::vector<quint32>>(size_t(width) * size_t(height));
    quint32 noise = 7;
    for (quint32 &pixel : *pixels) {
        noise = noise * 1664525u + 1013904223u;
        pixel = 0xff000000u | (noise >> 8);
    }
    return TRgbPicture(pixels, reinterpret_cast<const uchar *>(pixels->data()), qsizetype(width) * 4,
                       QSize(width, height));
}

int ChannelOf(quint32 pixel, int channel)
{
    return int(pixel >> (16 - 8 * channel)) & 0xff;
}

// The part of source pixel `source` that scaled pixel `scaled` covers, `step` source pixels a
// scaled one.
double Covered(int scaled, int source, double step)
{
    return std::max(0.0, std::min(source + 1.0, (scaled + 1) * step) - std::max<double>(source, scaled * step));
}

// The area average of the scaled pixel, worked out over every source pixel.
double AreaAverage(const TPixels &from, QSize to, int x, int y, int channel)
{
    const double stepX = double(from.Width) / to.width();
    const double stepY = double(from.Height) / to.height();
    double sum = 0;
    for (int sy = 0; sy < from.Height; ++sy) {
        const double down = Covered(y, sy, stepY);
        if (down == 0)
            continue;
        for (int sx = 0; sx < from.Width; ++sx)
            sum += down * Covered(x, sx, stepX) * ChannelOf(from.Line(sy)[sx], channel);
    }
    return sum / (stepX * stepY);
}

TEST(CellScalingTest, EachScaledPixelIsTheAverageOfWhatItCovers)
{
    struct TCase {
        QSize From;
        QSize Cells;
        QSize CellSize;
    };
    for (const TCase &scale : {TCase{{90, 70}, {5, 3}, {8, 13}},    // by whole steps: 2 x 5/3
                               TCase{{101, 67}, {7, 4}, {8, 13}},   // by fractions of a pixel
                               TCase{{45, 56}, {5, 4}, {8, 13}},    // the same size
                               TCase{{1000, 3}, {3, 1}, {6, 2}},    // a line of pixels
                               TCase{{3, 700}, {1, 2}, {2, 0}}}) {  // hundreds of lines a row
        SCOPED_TRACE(testing::Message() << scale.From.width() << "x" << scale.From.height());
        const TRgbPicture picture = NoisePicture(scale.From.width(), scale.From.height());
        const TRgbPicture scaled = ScaleToCells(picture, scale.Cells, scale.CellSize);
        const QSize to(scale.Cells.width() * (scale.CellSize.width() + 1),
                       scale.Cells.height() * (scale.CellSize.height() + 1));
        ASSERT_EQ(scaled.Size(), to);
        const TPixels from = picture.Pixels();
        const TPixels pixels = scaled.Pixels();
        int worst = 0;
        for (int y = 0; y < to.height(); ++y) {
            for (int x = 0; x < to.width(); ++x) {
                ASSERT_EQ(pixels.Line(y)[x] >> 24, 0xffu);
                for (int channel = 0; channel < 3; ++channel) {
                    const double expected = AreaAverage(from, to, x, y, channel);
                    worst = std::max(worst, std::abs(ChannelOf(pixels.Line(y)[x], channel) - int(std::lround(expected))));
                }
            }
        }
        EXPECT_LE(worst, 1);
    }
}

// A side that grows is interpolated between the nearest pixels: a ramp stays a ramp, without the
// steps that repeating each pixel would make, and the ends keep the end pixels' colours.
TEST(CellScalingTest, AGrowingSideIsInterpolated)
{
    auto pixels = std::make_shared<std::vector<quint32>>();
    for (const quint32 grey : {0u, 100u, 200u})
        pixels->push_back(0xff000000u | grey * 0x010101u);
    const TRgbPicture ramp(pixels, reinterpret_cast<const uchar *>(pixels->data()), 12, QSize(3, 1));
    const TRgbPicture scaled = ScaleToCells(ramp, QSize(1, 1), QSize(11, 0)); // 12 x 1 pixels
    const TPixels line = scaled.Pixels();
    std::vector<int> greys;
    for (int x = 0; x < 12; ++x)
        greys.push_back(ChannelOf(line.Line(0)[x], 1));
    EXPECT_EQ(greys, (std::vector<int>{0, 0, 13, 38, 63, 88, 113, 138, 163, 188, 200, 200}));
}

TEST(CellScalingTest, AScaledPicturePastThePixelLimitIsRefused)
{
    const TRgbPicture dot = NoisePicture(1, 1);
    try {
        ScaleToCells(dot, QSize(5000, 2000), QSize(8, 13));
        FAIL() << "no error";
    } catch (const TError &error) {
        EXPECT_STREQ(error.what(), "Scaled to 5000 x 2000 characters the picture would be 45000 x 28000 pixels; "
                                   "Skribly converts pictures of at most 268435456 pixels (16384 x 16384)");
    }
    EXPECT_THROW(ScaleToCells(TRgbPicture(), QSize(5, 5), QSize(8, 13)), TError) << "nothing to scale";
}

// The characters keep the picture's shape in the font's cells, and a side asked for alone, or
// the tighter of both, is the one kept.
TEST(CellScalingTest, CellCountKeepsTheProportionsWithinWhatIsAsked)
{
    struct TCase {
        int Columns;
        int Rows;
        QSize Expected;
    };
    // 400 x 300 pixels in cells twice as tall as wide: 4/3 * 2 = 8/3 characters across per row.
    for (const TCase &ask : {TCase{80, 0, {80, 30}}, TCase{0, 30, {80, 30}}, TCase{80, 10, {27, 10}},
                             TCase{20, 100, {20, 8}}, TCase{1, 0, {1, 1}}}) {
        EXPECT_EQ(CellCount(QSize(400, 300), ask.Columns, ask.Rows, QSizeF(8, 16)), ask.Expected)
            << ask.Columns << "x" << ask.Rows;
    }
}

} // namespace
