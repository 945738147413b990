// Scaling by what a run reads of each tile: a classic run without a curve reads only each tile's
// mean, so its picture holds one colour a tile, the mean of what the tile covers; every other run
// gets every pixel of its tiles, as ScaleToCells makes them.
#include "cell_scaling.h"
#include "pixel_curve.h"
#include "tile_scaling.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

const QSize kCells(10, 5);
const QSize kCellSize(7, 12);

// Every pixel differs from its neighbours, so a tile read whole is never of one colour.
TRgbPicture Checkers(int width, int height)
{
    auto pixels = std::make_shared<std::vector<quint32>>(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            (*pixels)[size_t(y) * size_t(width) + size_t(x)] = (x + y) % 2 ? 0xff102030u : 0xfff0e0d0u;
    return TRgbPicture(pixels, reinterpret_cast<const uchar *>(pixels->data()), qsizetype(width) * 4,
                       QSize(width, height));
}

bool TilesAreOfOneColour(const TRgbPicture &picture, QSize tile)
{
    const TPixels pixels = picture.Pixels();
    for (int y = 0; y < pixels.Height; ++y)
        for (int x = 0; x < pixels.Width; ++x)
            if (pixels.Line(y)[x] != pixels.Line(y / tile.height() * tile.height())[x / tile.width() * tile.width()])
                return false;
    return true;
}

TEST(TileScalingTest, OnlyClassicRunsWithoutACurveReadTheMeansAlone)
{
    const TPixelCurve curve(TPictureAdjustments{20, 0, 1.0, false});
    struct TCase {
        const char *Name;
        TRenderOptions Rendering;
        const TPixelCurve *Curve;
        bool Means;
    };
    const TCase cases[] = {
        {"classic", {}, nullptr, true},
        {"classic, diffusion, cells", {TMatching::Classic, TDithering::Diffusion, true}, nullptr, true},
        {"classic with a curve", {}, &curve, false},
        {"detail", {TMatching::Detail, TDithering::None, false}, nullptr, false},
        {"shape", {TMatching::Shape, TDithering::None, false}, nullptr, false},
    };
    const TRgbPicture picture = Checkers(301, 203);
    const QSize tile = kCellSize + QSize(1, 1);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TTileScaling &scaling = TileScalingFor(c.Rendering, c.Curve);
        const TRgbPicture scaled = scaling.Scale(picture, kCells, kCellSize)->Pixels();
        ASSERT_EQ(scaled.Size(), ScaledPictureSize(kCells, kCellSize));
        EXPECT_EQ(TilesAreOfOneColour(scaled, tile), c.Means);
        if (c.Means) {
            EXPECT_EQ(scaling.LeastSize(kCells, kCellSize), kCells * 8) << "eight pixels a cell";
        } else {
            EXPECT_EQ(scaling.LeastSize(kCells, kCellSize), ScaledPictureSize(kCells, kCellSize));
        }
    }
}

// The mean a tile shows is the average of what it covers in the picture, as when the tiles are
// scaled whole and averaged, to within rounding; the tiles whole and by bands (of any height,
// across rows of tiles) are the same pixels.
TEST(TileScalingTest, EachTileShowsTheMeanOfWhatItCoversWholeOrByBands)
{
    const TRgbPicture picture = Checkers(301, 203);
    const QSize tile = kCellSize + QSize(1, 1);
    const std::unique_ptr<TPictureSource> means = TileScalingFor({}, nullptr).Scale(picture, kCells, kCellSize);
    const TRgbPicture tiles = means->Pixels();
    const TRgbPicture scaled = ScaleToCells(picture, kCells, kCellSize);
    for (int row = 0; row < kCells.height(); ++row) {
        for (int column = 0; column < kCells.width(); ++column) {
            const QRect rect(column * tile.width(), row * tile.height(), tile.width(), tile.height());
            const TTileSums expected = SumTile(scaled.Pixels(), rect.adjusted(0, 0, -1, -1));
            const TTileSums actual = SumTile(tiles.Pixels(), rect.adjusted(0, 0, -1, -1));
            EXPECT_NEAR(double(actual.Red) / actual.Count, double(expected.Red) / expected.Count, 1.0);
            EXPECT_NEAR(double(actual.Green) / actual.Count, double(expected.Green) / expected.Count, 1.0);
            EXPECT_NEAR(double(actual.Blue) / actual.Count, double(expected.Blue) / expected.Count, 1.0);
        }
    }

    const std::unique_ptr<TPictureBands> bands = means->Bands();
    ASSERT_EQ(bands->Size(), tiles.Size());
    const int width = tiles.Size().width();
    for (int top = 0; top < bands->Size().height(); top += 5) {
        const int bottom = std::min(top + 4, bands->Size().height() - 1);
        const TPixels band = bands->Lines(top, bottom);
        for (int y = top; y <= bottom; ++y)
            ASSERT_TRUE(std::equal(band.Line(y), band.Line(y) + width, tiles.Pixels().Line(y))) << "line " << y;
    }
}

} // namespace
