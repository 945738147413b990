#include "tile_scaling.h"

#include "cell_scaling.h"
#include "error.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Every pixel of every tile, for runs that look inside their tiles: detail and shape matching,
// and any run whose pixels are mapped by a curve.
class TWholeTileScaling final : public TTileScaling {
public:
    QSize LeastSize(QSize cells, QSize cellSize) const override { return ScaledPictureSize(cells, cellSize); }
    std::unique_ptr<TPictureSource> Scale(TPictureBands &picture, QSizeF area, QSize cells,
                                          QSize cellSize) const override
    {
        return std::make_unique<TRgbPictureSource>(ScaleToCells(picture, area, cells, cellSize));
    }
};

// Each tile's mean alone. A picture decoded smaller gives a cell's mean but where a decoded
// pixel straddles the cell's edge: the part inside counts as that pixel's average. At eight
// pixels a cell each way the means of photos stay closer to the full-size picture's than a
// scaling to the whole tiles keeps them; at four or five, photos come out a little softer at
// half a cell's distance (judged with the quality bench on JPEG photos at those sizes).
constexpr int kDecodedPixelsPerCell = 8;

class TTileMeanScaling final : public TTileScaling {
public:
    QSize LeastSize(QSize cells, QSize /*cellSize*/) const override { return cells * kDecodedPixelsPerCell; }
    std::unique_ptr<TPictureSource> Scale(TPictureBands &picture, QSizeF area, QSize cells,
                                          QSize cellSize) const override
    {
        // The tiles the run reads are checked against the pixel limit as a full scaling's are.
        ScaledPictureSize(cells, cellSize);
        TRgbPicture means = ScaleToCells(picture, area, cells, QSize(0, 0));
        return std::make_unique<TTileMeansPicture>(std::move(means), cellSize + QSize(1, 1));
    }
};

// One line of tiles: each mean repeated across its tile.
void SpreadLine(const quint32 *means, int count, int tileWidth, quint32 *line)
{
    for (int x = 0; x < count; ++x)
        line = std::fill_n(line, tileWidth, means[x]);
}

} // namespace

std::unique_ptr<TPictureSource> TTileScaling::Scale(const TRgbPicture &picture, QSize cells, QSize cellSize) const
{
    TWholePictureBands bands(picture);
    return Scale(bands, picture.Size(), cells, cellSize);
}

const TTileScaling &TileScalingFor(const TRenderOptions &rendering, const TPixelCurve *curve)
{
    static const TWholeTileScaling wholeTiles;
    static const TTileMeanScaling means;
    return rendering.Matching == TMatching::Classic && !curve ? static_cast<const TTileScaling &>(means)
                                                               : wholeTiles;
}

// The bands the run asks for, made from the means line by line; lines of one row of tiles are
// copies of its first.
class TTileMeansPicture::TTileBands : public TPictureBands {
public:
    TTileBands(TRgbPicture means, QSize tile) : Means(std::move(means)), Tile(tile) {}
    QSize Size() const override
    {
        return {Means.Size().width() * Tile.width(), Means.Size().height() * Tile.height()};
    }
    TPixels Lines(int top, int bottom) override
    {
        const int width = Size().width();
        Buffer.resize(size_t(bottom - top + 1) * size_t(width));
        const TPixels means = Means.Pixels();
        for (int y = top; y <= bottom; ++y) {
            quint32 *line = Buffer.data() + size_t(y - top) * size_t(width);
            if (y > top && y % Tile.height() != 0)
                std::memcpy(line, line - width, size_t(width) * sizeof(quint32));
            else
                SpreadLine(means.Line(y / Tile.height()), Means.Size().width(), Tile.width(), line);
        }
        return TPixels(reinterpret_cast<const uchar *>(Buffer.data()), qsizetype(width) * 4, width,
                       Size().height(), top);
    }

private:
    TRgbPicture Means;
    QSize Tile;
    std::vector<quint32> Buffer;
};

TTileMeansPicture::TTileMeansPicture(TRgbPicture means, QSize tile) : Means(std::move(means)), Tile(tile) {}

TRgbPicture TTileMeansPicture::Pixels()
{
    if (Tiles.Size().isEmpty())
        Tiles = SpreadTiles();
    return Tiles;
}

TRgbPicture TTileMeansPicture::SpreadTiles() const
{
    TTileBands bands(Means, Tile);
    const QSize size = bands.Size();
    std::shared_ptr<quint32[]> pixels;
    try {
        pixels.reset(new quint32[size_t(size.width()) * size_t(size.height())]);
    } catch (const std::bad_alloc &) {
        throw TError(QStringLiteral("There is not enough memory for the picture scaled to %1 x %2 pixels")
                         .arg(size.width())
                         .arg(size.height()));
    }
    for (int y = 0; y < size.height(); ++y)
        SpreadLine(Means.Pixels().Line(y / Tile.height()), Means.Size().width(), Tile.width(),
                   pixels.get() + size_t(y) * size_t(size.width()));
    const auto *bits = reinterpret_cast<const uchar *>(pixels.get());
    return TRgbPicture(std::move(pixels), bits, qsizetype(size.width()) * 4, size);
}

std::unique_ptr<TPictureBands> TTileMeansPicture::Bands()
{
    return std::make_unique<TTileBands>(Means, Tile);
}
