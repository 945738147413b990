#include "cell_colors.h"

#include <algorithm>
#include <cmath>

namespace {

// How far the ink lies from the background towards black or white, as a share of the way. Enough
// to read the glyph, little enough that a cell keeps the tile's colour even where the background
// cannot make up for its ink.
constexpr double kInkContrast = 110.0 / 256.0;
// Below this brightness a darker ink would hardly show, so the ink turns lighter instead.
constexpr int kDarkTile = 80;

int Brightness(TColor c)
{
    return (RedOf(c) * 299 + GreenOf(c) * 587 + BlueOf(c) * 114) / 1000;
}

struct TChannelPair {
    int Ink;
    int Background;
};

// One channel: the background that, mixed with an ink kInkContrast of the way towards `target`,
// gives the tile's value over the glyph's coverage. Where that background would leave the scale it
// stops at the end, and the ink takes up what is left, as far as the scale lets it.
TChannelPair MixChannel(int tile, int target, double coverage)
{
    const double inkShare = coverage * kInkContrast;
    const double background = std::clamp((tile - inkShare * target) / (1.0 - inkShare), 0.0, 255.0);
    const double ink = coverage > 0 ? std::clamp((tile - background * (1.0 - coverage)) / coverage, 0.0, 255.0)
                                    : background + (target - background) * kInkContrast;
    return {int(std::lround(ink)), int(std::lround(background))};
}

} // namespace

TCellColors ColorsForCell(TColor tile, double coverage)
{
    const int target = Brightness(tile) < kDarkTile ? 255 : 0;
    coverage = std::clamp(coverage, 0.0, 1.0);
    const TChannelPair red = MixChannel(RedOf(tile), target, coverage);
    const TChannelPair green = MixChannel(GreenOf(tile), target, coverage);
    const TChannelPair blue = MixChannel(BlueOf(tile), target, coverage);
    return {MakeColor(red.Ink, green.Ink, blue.Ink), MakeColor(red.Background, green.Background, blue.Background)};
}

TColor GreyOfTone(int tone)
{
    return MakeColor(255 - tone, 255 - tone, 255 - tone);
}
