#include "still_cells.h"

#include <algorithm>

void TFrameMemory::Prepare(QSize picture, QSize tile)
{
    if (picture == PictureSize && tile == TileSize && !Tiles.empty())
        return;
    PictureSize = picture;
    TileSize = tile;
    Columns = (picture.width() + tile.width() - 1) / tile.width();
    const int rows = (picture.height() + tile.height() - 1) / tile.height();
    Tiles.assign(size_t(Columns) * size_t(rows), TKept{});
}

namespace {

// The mean squared difference of the channels, over the pixels of two tiles of one size.
qint64 MeanSquaredChange(const std::vector<QRgb> &was, const std::vector<QRgb> &now)
{
    qint64 sum = 0;
    for (size_t i = 0; i < now.size(); ++i) {
        const int red = qRed(was[i]) - qRed(now[i]);
        const int green = qGreen(was[i]) - qGreen(now[i]);
        const int blue = qBlue(was[i]) - qBlue(now[i]);
        sum += red * red + green * green + blue * blue;
    }
    return now.empty() ? 0 : sum / qint64(3 * now.size());
}

} // namespace

TChosenCell TFrameMemory::Keep(int row, int column, const std::vector<QRgb> &pixels, const TChosenCell &chosen)
{
    const size_t index = size_t(row) * size_t(Columns) + size_t(column);
    if (index >= Tiles.size())
        return chosen;
    TKept &kept = Tiles[index];
    if (kept.Known && kept.Pixels.size() == pixels.size() && MeanSquaredChange(kept.Pixels, pixels) <= Threshold)
        return kept.Cell;
    kept.Pixels = pixels;
    kept.Cell = chosen;
    kept.Known = true;
    return chosen;
}

namespace {

// The inner choice's band, with a copy of the band's lines for the memory to compare.
class TStillBand : public TTileBand {
public:
    explicit TStillBand(std::unique_ptr<TTileBand> inner, QSize tile) : Inner(std::move(inner)), Tile(tile) {}
    void Load(const TPixels &lines, int top) override
    {
        Inner->Load(lines, top);
        Top = top;
        Width = lines.Width;
        Height = std::clamp(lines.Height - top, 0, Tile.height());
        Lines.resize(size_t(Width) * size_t(Height));
        for (int y = 0; y < Height; ++y)
            std::copy_n(lines.Line(top + y), Width, Lines.begin() + qsizetype(y) * Width);
    }
    // The pixels of the tile from column `left` that lie inside the picture.
    void TilePixels(int left, std::vector<QRgb> &pixels) const
    {
        const int right = std::min(left + Tile.width(), Width);
        pixels.clear();
        for (int y = 0; y < Height; ++y)
            for (int x = left; x < right; ++x)
                pixels.push_back(Lines[size_t(y) * size_t(Width) + size_t(x)]);
    }
    int Row() const { return Top / Tile.height(); }

    std::unique_ptr<TTileBand> Inner;

private:
    QSize Tile;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    std::vector<QRgb> Lines;
};

class TStillChooser : public TCellChooser {
public:
    TStillChooser(std::unique_ptr<TCellChooser> inner, TFrameMemory &memory) : Inner(std::move(inner)), Memory(memory)
    {
    }
    TChosenCell Choose(const TTileBand &band, int column, int left, TTileCarry &carry) override
    {
        const auto &still = static_cast<const TStillBand &>(band);
        return Held(still, column, left, Inner->Choose(*still.Inner, column, left, carry));
    }
    void ChooseRow(const TTileBand &band, int first, int end, int tileWidth, TChosenCell *cells,
                   TTileCarry &carry) override
    {
        const auto &still = static_cast<const TStillBand &>(band);
        Inner->ChooseRow(*still.Inner, first, end, tileWidth, cells, carry);
        for (int column = first; column < end; ++column)
            cells[column] = Held(still, column, column * tileWidth, cells[column]);
    }

private:
    TChosenCell Held(const TStillBand &band, int column, int left, const TChosenCell &chosen)
    {
        band.TilePixels(left, Pixels);
        return Memory.Keep(band.Row(), column, Pixels, chosen);
    }

    std::unique_ptr<TCellChooser> Inner;
    TFrameMemory &Memory;
    std::vector<QRgb> Pixels;
};

} // namespace

std::unique_ptr<TTileBand> TStillChoice::NewBand() const
{
    return std::make_unique<TStillBand>(Inner.NewBand(), Memory.Tile());
}

std::unique_ptr<TCellChooser> TStillChoice::NewChooser() const
{
    return std::make_unique<TStillChooser>(Inner.NewChooser(), Memory);
}
