#pragma once

#include "glyph_matcher.h"
#include "tile_sums.h"

#include <array>
#include <vector>

// What a run reads from one tile: its sums (for weight and colour) and, for matchers that need
// it, where its ink lies.
struct TTileInk {
    TTileSums Sums;
    TTileLayout Layout{};
};

// Reads the tiles of one row of tiles at a time, whole or in a grid of parts. With parts it keeps
// one band of column sums per row of parts, so every pixel is still added once; only a tile
// narrower or lower than the grid, whose parts then overlap, pays for one more band to add up its
// whole.
class TTileReader {
public:
    // withLayout: reads the parts of the layout grid as well.
    TTileReader(int tileWidth, int tileHeight, bool withLayout);
    // Reads the parts of a grid of columns x rows; none reads whole tiles only.
    TTileReader(int tileWidth, int tileHeight, int columns, int rows);

    void Load(const TPixels &pixels, int top);
    // The layout is read when the reader was made with it (not for another grid of parts).
    TTileInk Read(int left) const;
    // Each part's sums, row by row, into parts (columns x rows of them); returns the whole tile's.
    TTileSums ReadParts(int left, TTileSums *parts) const;
    // Each part's darkness as WeightOf gives it, row by row, into darkness (columns x rows of
    // them); returns the whole tile's sums, as ReadParts does.
    TTileSums ReadPartDarkness(int left, int *darkness) const;
    // The same with each part's channels as floats, read straight from the bands' totals where
    // the tile lies inside the picture.
    TTileSums ReadPartChannels(int left, float *red, float *green, float *blue) const;

private:
    // Whether the tile at `left` and all its parts lie inside the picture.
    bool Inside(int left) const;

    int TileWidth;
    int TileHeight;
    int Columns;
    int Rows;
    bool PartsOverlap;
    // Where each column of parts lies in a tile, from the tile's left.
    std::vector<TPartSpan> ColumnSpans;
    // The same as the edges between them, the left of each and the right of the last.
    std::vector<int> ColumnEdges;
    std::vector<TBandSums> PartBands;
    TBandSums Whole;
    // For the layout of a tile inside the picture, part by part, row by row: each part's darkness
    // as a whole (765 a pixel) and the inverse of three times its pixels; empty where a part's
    // darkness could reach 2^32 or the parts overlap.
    std::vector<quint32> PartDarkness;
    std::vector<double> PartInverseOfThirds;
};
