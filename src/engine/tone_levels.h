#pragma once

#include "tile_sums.h"

// How much of a picture each end of the stretch below gives to the paper and to black, in percent
// of the tiles and, at the light end, as a share of the tones' span at most.
struct TToneClips {
    int LightPercent = 20;
    float MostLightShare = 0.15f;
    int DarkPercent = 2;
};

// Stretches the picture's tones over the whole range of the glyphs: the picture's light areas
// become white (the lightest fifth of the tiles, or less where that would clip much of the
// picture's span), the darkest 2% of the tiles black. A photo rarely spans paper white to full
// black, and text art has few tones to spare; without the stretch a hazy sky and a grey sea come
// out as the same glyph.
class TToneLevels {
public:
    // Where coloured glyphs stand on the paper, a light area drawn as the paper would lose its
    // colour: such text keeps its light tones and clips only the extreme 1% at either end.
    enum class TLightAreas { AsPaper, Kept };

    TToneLevels() = default;
    // Reads the tones of every other row of tiles: enough for percentiles, at half the cost;
    // on as many threads as given, where the picture is large enough to be worth it.
    static TToneLevels Measure(const TPixels &pixels, int tileWidth, int tileHeight,
                               TLightAreas light = TLightAreas::AsPaper, const TToneClips &clips = TToneClips(),
                               int threads = 1);

    int Map(int tone) const;

private:
    int Low = 0;
    int High = 255;
};
