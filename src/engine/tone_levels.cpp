/*
 * Counts tile weights in a histogram, passes over up to a hundredth of the tiles at each end to
 * find two limits, and maps tones linearly between them.
 */
#include "tone_levels.h"

#include <algorithm>
#include <array>

namespace {

// Pictures whose tones span less than this are left alone: stretching a nearly flat picture
// would turn its faint noise into loud texture.
constexpr int kLeastSpan = 32;

} // namespace

TToneLevels TToneLevels::Measure(const TPixels &pixels, int tileWidth, int tileHeight)
{
    std::array<qint64, 256> histogram{};
    qint64 tiles = 0;
    TBandSums band;
    for (qint64 top = 0; top < pixels.Height; top += 2 * qint64(tileHeight)) {
        band.Load(pixels, int(top), int(top + tileHeight - 1));
        for (qint64 left = 0; left < pixels.Width; left += tileWidth) {
            ++histogram[size_t(WeightOf(band.Tile(int(left), int(left + tileWidth - 1))))];
            ++tiles;
        }
    }
    const qint64 cut = tiles / 100;
    TToneLevels levels;
    qint64 seen = 0;
    // Stops at the tone that takes the count past the cut; below 100 tiles the cut is 0, so only
    // empty tones are skipped.
    for (levels.Low = 0; levels.Low < 255 && seen + histogram[size_t(levels.Low)] <= cut; ++levels.Low)
        seen += histogram[size_t(levels.Low)];
    seen = 0;
    for (levels.High = 255; levels.High > 0 && seen + histogram[size_t(levels.High)] <= cut; --levels.High)
        seen += histogram[size_t(levels.High)];
    // Without tiles the scans cross, Low at 255 and High at 0, which also ends here.
    if (levels.High - levels.Low < kLeastSpan)
        return TToneLevels();
    return levels;
}

int TToneLevels::Map(int tone) const
{
    // The divisor is at least 32; with limits 50 and 200, tone 80 gives 30 * 255 / 150 = 51.
    return std::clamp((tone - Low) * 255 / (High - Low), 0, 255);
}
