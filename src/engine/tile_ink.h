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

// Reads the tiles of one row of tiles at a time. With a layout it keeps one band of column sums
// per row of layout parts, so every pixel is still added once; only a tile narrower or lower
// than the layout grid, whose parts then overlap, pays for one more band to add up its whole.
class TTileReader {
public:
    TTileReader(int tileWidth, int tileHeight, bool withLayout);

    void Load(const TPixels &pixels, int top);
    TTileInk Read(int left) const;

private:
    int TileWidth;
    int TileHeight;
    bool WithLayout;
    bool PartsOverlap;
    // Where each column of layout parts lies in a tile, from the tile's left.
    std::array<TPartSpan, kLayoutColumns> ColumnSpans;
    std::vector<TBandSums> PartBands;
    TBandSums Whole;
};
