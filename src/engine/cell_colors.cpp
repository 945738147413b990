#include "cell_colors.h"

namespace {

// How far the ink moves from the background towards black or white, in 1/256. Enough to read the
// glyph, little enough that the cell seen from a distance keeps the tile's colour.
constexpr int kInkContrast = 110;
// Below this brightness a darker ink would hardly show, so the ink turns lighter instead.
constexpr int kDarkTile = 80;

int Brightness(TColor c)
{
    return (RedOf(c) * 299 + GreenOf(c) * 587 + BlueOf(c) * 114) / 1000;
}

int Toward(int channel, int target)
{
    return channel + (target - channel) * kInkContrast / 256;
}

} // namespace

TCellColors ColorsForCell(TColor tile)
{
    const int target = Brightness(tile) < kDarkTile ? 255 : 0;
    const TColor ink = MakeColor(Toward(RedOf(tile), target), Toward(GreenOf(tile), target),
                                 Toward(BlueOf(tile), target));
    return {ink, tile & 0xFFFFFF};
}

TColor GreyOfTone(int tone)
{
    return MakeColor(255 - tone, 255 - tone, 255 - tone);
}
