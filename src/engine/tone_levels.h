#pragma once

#include "tile_sums.h"

// Stretches the picture's tones over the whole range of the glyphs: the tone below which the
// lightest 1% of the tiles lie becomes white, the one above which the darkest 1% lie black. A
// photo rarely spans paper white to full black, and text art has few tones to spare; without the
// stretch a hazy sky and a grey sea come out as the same glyph.
class TToneLevels {
public:
    TToneLevels() = default;
    // Reads the tones of every other row of tiles: enough for percentiles, at half the cost.
    static TToneLevels Measure(const TPixels &pixels, int tileWidth, int tileHeight);

    int Map(int tone) const;

private:
    int Low = 0;
    int High = 255;
};
