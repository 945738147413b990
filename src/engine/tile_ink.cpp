#include "tile_ink.h"

namespace {

void Add(TTileSums &to, const TTileSums &from)
{
    to.Red += from.Red;
    to.Green += from.Green;
    to.Blue += from.Blue;
    to.Count += from.Count;
}

} // namespace

TTileReader::TTileReader(int tileWidth, int tileHeight, bool withLayout)
    : TileWidth(tileWidth)
    , TileHeight(tileHeight)
    , WithLayout(withLayout)
    , PartsOverlap(withLayout && (tileWidth < kLayoutColumns || tileHeight < kLayoutRows))
    , PartBands(withLayout ? kLayoutRows : 0)
{
    for (int column = 0; column < kLayoutColumns; ++column)
        ColumnSpans[size_t(column)] = PartOfSpan(tileWidth, kLayoutColumns, column);
}

void TTileReader::Load(const TPixels &pixels, int top)
{
    if (!WithLayout || PartsOverlap)
        Whole.Load(pixels, top, top + TileHeight - 1);
    for (int row = 0; row < int(PartBands.size()); ++row) {
        const TPartSpan ys = PartOfSpan(TileHeight, kLayoutRows, row);
        PartBands[size_t(row)].Load(pixels, top + ys.First, top + ys.End - 1);
    }
}

TTileInk TTileReader::Read(int left) const
{
    TTileInk ink;
    if (!WithLayout) {
        ink.Sums = Whole.Tile(left, left + TileWidth - 1);
        return ink;
    }
    for (int row = 0; row < kLayoutRows; ++row) {
        for (int column = 0; column < kLayoutColumns; ++column) {
            const TPartSpan &xs = ColumnSpans[size_t(column)];
            const TTileSums part = PartBands[size_t(row)].Tile(left + xs.First, left + xs.End - 1);
            ink.Layout[size_t(row * kLayoutColumns + column)] = WeightOf(part);
            Add(ink.Sums, part);
        }
    }
    if (PartsOverlap)
        ink.Sums = Whole.Tile(left, left + TileWidth - 1);
    return ink;
}
