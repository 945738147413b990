#include "still_cells.h"

#include <algorithm>
#include <cstring>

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

// The sum of the squared differences of `count` bytes, added in 32 bits, which 255 squared times
// a block stays within. A count the compiler knows lets it turn the loop into vector code.
template <size_t count>
quint32 SquaredDifferences(const quint8 *a, const quint8 *b)
{
    quint32 sum = 0;
    for (size_t i = 0; i < count; ++i) {
        const int d = int(a[i]) - int(b[i]);
        sum += quint32(d * d);
    }
    return sum;
}
constexpr size_t kSumBlock = 64;

// Whether the mean squared difference of the channels, over the pixels of two tiles of one size,
// is at most `threshold`. The bytes are compared whole, alpha with them: it is opaque in both.
// A tile whose pixels are all the same, as a still part of a GIF's frames often is, needs no sum;
// a tile that changed much is known to have after its first few pixels, as the squares only add.
bool ChangedLittle(const std::vector<QRgb> &was, const std::vector<QRgb> &now, int threshold)
{
    const size_t bytes = now.size() * sizeof(QRgb);
    if (std::memcmp(was.data(), now.data(), bytes) == 0)
        return true;
    const auto *a = reinterpret_cast<const quint8 *>(was.data());
    const auto *b = reinterpret_cast<const quint8 *>(now.data());
    const quint64 limit = quint64(std::max(threshold, 0)) * quint64(3 * now.size());
    quint64 sum = 0;
    size_t start = 0;
    for (; start + kSumBlock <= bytes; start += kSumBlock) {
        sum += SquaredDifferences<kSumBlock>(a + start, b + start);
        if (sum > limit)
            return false;
    }
    for (; start < bytes; ++start) {
        const int d = int(a[start]) - int(b[start]);
        sum += quint64(d * d);
    }
    return sum <= limit;
}

} // namespace

TChosenCell TFrameMemory::Keep(int row, int column, const std::vector<QRgb> &pixels, const TChosenCell &chosen)
{
    TChosenCell cell;
    if (Kept(row, column, pixels, cell))
        return cell;
    Chosen(row, column, chosen);
    return chosen;
}

bool TFrameMemory::Kept(int row, int column, const std::vector<QRgb> &pixels, TChosenCell &cell)
{
    const size_t index = size_t(row) * size_t(Columns) + size_t(column);
    if (index >= Tiles.size())
        return false;
    TKept &kept = Tiles[index];
    if (kept.Known && kept.Pixels.size() == pixels.size() && ChangedLittle(kept.Pixels, pixels, Threshold)) {
        cell = kept.Cell;
        return true;
    }
    kept.Pixels = pixels;
    kept.Known = false;
    return false;
}

void TFrameMemory::Chosen(int row, int column, const TChosenCell &cell)
{
    const size_t index = size_t(row) * size_t(Columns) + size_t(column);
    if (index >= Tiles.size())
        return;
    Tiles[index].Cell = cell;
    Tiles[index].Known = true;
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
        const int width = std::max(0, std::min(left + Tile.width(), Width) - left);
        pixels.resize(size_t(width) * size_t(Height));
        for (int y = 0; y < Height; ++y)
            std::copy_n(Lines.begin() + qsizetype(y) * Width + left, width, pixels.begin() + qsizetype(y) * width);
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
    TStillChooser(std::unique_ptr<TCellChooser> inner, TFrameMemory &memory, bool carries)
        : Inner(std::move(inner)), Memory(memory), Carries(carries)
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
        if (Carries) {
            // Every tile is chosen, so that each hands on what it would have alone.
            Inner->ChooseRow(*still.Inner, first, end, tileWidth, cells, carry);
            for (int column = first; column < end; ++column)
                cells[column] = Held(still, column, column * tileWidth, cells[column]);
            return;
        }
        // Only the runs of tiles that changed are chosen.
        const int row = still.Row();
        const auto kept = [&](int column) {
            still.TilePixels(column * tileWidth, Pixels);
            return Memory.Kept(row, column, Pixels, cells[column]);
        };
        for (int column = first; column < end;) {
            if (kept(column)) {
                ++column;
                continue;
            }
            int runEnd = column + 1;
            while (runEnd < end && !kept(runEnd))
                ++runEnd;
            Inner->ChooseRow(*still.Inner, column, runEnd, tileWidth, cells, carry);
            for (int chosen = column; chosen < runEnd; ++chosen)
                Memory.Chosen(row, chosen, cells[chosen]);
            column = runEnd;
        }
    }

private:
    TChosenCell Held(const TStillBand &band, int column, int left, const TChosenCell &chosen)
    {
        band.TilePixels(left, Pixels);
        return Memory.Keep(band.Row(), column, Pixels, chosen);
    }

    std::unique_ptr<TCellChooser> Inner;
    TFrameMemory &Memory;
    bool Carries;
    std::vector<QRgb> Pixels;
};

} // namespace

std::unique_ptr<TTileBand> TStillChoice::NewBand() const
{
    return std::make_unique<TStillBand>(Inner.NewBand(), Memory.Tile());
}

std::unique_ptr<TCellChooser> TStillChoice::NewChooser() const
{
    return std::make_unique<TStillChooser>(Inner.NewChooser(), Memory, Inner.CarriedChannels() > 0);
}
