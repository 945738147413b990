/*
 * Reads the colour sums and darkness of single tiles, whole or split into a grid of parts, out of
 * bands filled for one row of tiles. Load must come before the reads, which leave the reader
 * unchanged and so can run side by side. Read takes whole sums or the parts' darkness, depending
 * on the grid. The darkness and channel readers work straight from the bands for tiles inside the
 * picture, and otherwise go through ReadParts.
 */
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
    : TTileReader(tileWidth, tileHeight, withLayout ? kLayoutColumns : 0, withLayout ? kLayoutRows : 0)
{
}

TTileReader::TTileReader(int tileWidth, int tileHeight, int columns, int rows)
    : TileWidth(tileWidth)
    , TileHeight(tileHeight)
    , Columns(columns)
    , Rows(rows)
    , PartsOverlap(rows > 0 && (tileWidth < columns || tileHeight < rows))
    , PartBands(size_t(rows))
{
    for (int column = 0; column < Columns; ++column)
        ColumnSpans.push_back(PartOfSpan(tileWidth, Columns, column));
    for (const TPartSpan &span : ColumnSpans)
        ColumnEdges.push_back(span.First);
    // One edge more than there are columns; a grid without columns has no last span to ask.
    if (!ColumnSpans.empty())
        ColumnEdges.push_back(ColumnSpans.back().End);
    constexpr quint64 kDarkestPixel = 765;
    // The whole tile is tested, which covers each part: up to 5,614,336 pixels, 765 times the
    // count fits 32 bits.
    if (Rows > 0 && !PartsOverlap && kDarkestPixel * quint64(tileWidth) * quint64(tileHeight) <= 0xFFFFFFFFu) {
        for (int row = 0; row < Rows; ++row) {
            const TPartSpan ys = PartOfSpan(TileHeight, Rows, row);
            for (const TPartSpan &xs : ColumnSpans) {
                const quint64 pixels = quint64(xs.End - xs.First) * quint64(ys.End - ys.First);
                // A part of 2 x 3 pixels gets 4590 here and 1/18 below.
                PartDarkness.push_back(quint32(kDarkestPixel * pixels));
                PartInverseOfThirds.push_back(1.0 / double(3 * pixels));
            }
        }
    }
}

void TTileReader::Load(const TPixels &pixels, int top)
{
    // The same condition as in ReadParts, the one reader of Whole; otherwise the parts add up to
    // the tile.
    if (Rows == 0 || PartsOverlap)
        Whole.Load(pixels, top, top + TileHeight - 1);
    for (int row = 0; row < Rows; ++row) {
        const TPartSpan ys = PartOfSpan(TileHeight, Rows, row);
        PartBands[size_t(row)].LoadTotals(pixels, top + ys.First, top + ys.End - 1);
    }
}

TTileSums TTileReader::ReadParts(int left, TTileSums *parts) const
{
    TTileSums whole;
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            const TPartSpan &xs = ColumnSpans[size_t(column)];
            TTileSums &part = parts[row * Columns + column];
            part = PartBands[size_t(row)].Span(left + xs.First, left + xs.End - 1);
            Add(whole, part);
        }
    }
    // Overlapping parts count their shared pixels more than once, so their total is replaced by
    // the tile's own.
    if (Rows == 0 || PartsOverlap)
        whole = Whole.Tile(left, left + TileWidth - 1);
    return whole;
}

// A tile inside the picture is the sum of its parts, each read from its band's totals in a few
// subtractions: every pixel counts, and none is white from outside the picture.
TTileSums TTileReader::ReadPartChannels(int left, float *red, float *green, float *blue) const
{
    const int end = left + TileWidth;
    bool inside = Rows > 0 && !PartsOverlap;
    // Each band covers other lines, so one row of parts may lie inside the picture while a lower
    // one does not.
    for (int row = 0; row < Rows && inside; ++row)
        inside = PartBands[size_t(row)].Inside(end);
    if (!inside) {
        // Two threads may read the tiles of one band.
        std::vector<TTileSums> edgeParts(size_t(Rows) * size_t(Columns));
        const TTileSums whole = ReadParts(left, edgeParts.data());
        for (size_t k = 0; k < edgeParts.size(); ++k) {
            red[k] = float(edgeParts[k].Red);
            green[k] = float(edgeParts[k].Green);
            blue[k] = float(edgeParts[k].Blue);
        }
        return whole;
    }
    // Without overlaps the columns of parts meet, from the tile's left to its right.
    TTileSums whole;
    for (int row = 0; row < Rows; ++row) {
        const size_t k = size_t(row) * size_t(Columns);
        PartBands[size_t(row)].SpansInside(left, ColumnEdges.data(), Columns, red + k, green + k, blue + k, whole);
    }
    return whole;
}

bool TTileReader::Inside(int left) const
{
    const int end = left + TileWidth;
    // Without bands this is true, so callers must rule out an empty grid themselves.
    for (const TBandSums &band : PartBands)
        if (!band.Inside(end))
            return false;
    return true;
}

// Inside the picture the parts' darkness comes straight from the bands' totals.
TTileSums TTileReader::ReadPartDarkness(int left, int *darkness) const
{
    // PartDarkness is also empty for a grid without rows, which then takes the general way below.
    if (!PartDarkness.empty() && Inside(left)) {
        TTileSums whole;
        for (int row = 0; row < Rows; ++row) {
            const size_t k = size_t(row) * size_t(Columns);
            PartBands[size_t(row)].DarknessInside(left, ColumnEdges.data(), Columns, PartDarkness.data() + k,
                                                  PartInverseOfThirds.data() + k, darkness + k, whole);
        }
        return whole;
    }
    // Two threads may read the tiles of one band.
    std::vector<TTileSums> parts(size_t(Rows) * size_t(Columns));
    const TTileSums whole = ReadParts(left, parts.data());
    for (size_t k = 0; k < parts.size(); ++k)
        darkness[k] = WeightOf(parts[k]);
    return whole;
}

TTileInk TTileReader::Read(int left) const
{
    TTileInk ink;
    if (Rows == 0) {
        // With no rows ReadParts writes no part, so the null pointer is never used; Layout stays
        // zero.
        ink.Sums = ReadParts(left, nullptr);
        return ink;
    }
    // One value is written per part, so the grid must be the layout's own.
    ink.Sums = ReadPartDarkness(left, ink.Layout.data());
    return ink;
}
