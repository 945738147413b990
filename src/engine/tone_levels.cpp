#include "tone_levels.h"

#include "thread_choice.h"

#include <algorithm>
#include <array>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Pictures whose tones span less than this are left alone: stretching a nearly flat picture
// would turn its faint noise into loud texture.
constexpr int kLeastSpan = 32;
// Percent of the tiles beyond which the picture is stretched: at the light end as many as the
// lightest fifth of the tiles, so long as that clips no more than 15% of the tones'
// span; at the dark end the darkest 2%. Text art draws a flat light area best as the paper
// itself, where its light glyphs would be a dotted texture that the picture does not have, and
// black best with its heaviest glyph; a viewer takes the paper for the picture's light, as the
// eye adapts to the page. A picture without a light area (a close-up of brick) loses little to
// the clip. Tuned with scripts/bench-quality; the defaults of TClips.
constexpr int kExtremeClip = 1; // the percent clipped at either end in any case

// The first tone from the light end (or the dark end) beyond which lie no more than `cut` tiles.
int ToneAfter(const std::array<qint64, 256> &histogram, qint64 cut, bool fromLight)
{
    qint64 seen = 0;
    int tone = fromLight ? 0 : 255;
    const int step = fromLight ? 1 : -1;
    while (tone != (fromLight ? 255 : 0) && seen + histogram[size_t(tone)] <= cut) {
        seen += histogram[size_t(tone)];
        tone += step;
    }
    return tone;
}

using THistogram = std::array<qint64, 256>;

// The tones of the rows of tiles from `first` to `end` (exclusive) of those measured, every
// other one of the picture's.
void AddTones(const TPixels &pixels, int tileWidth, int tileHeight, qint64 first, qint64 end, THistogram &histogram)
{
    TBandSums band;
    for (qint64 row = first; row < end; ++row) {
        const qint64 top = row * 2 * qint64(tileHeight);
        band.Load(pixels, int(top), int(top + tileHeight - 1));
        for (qint64 left = 0; left < pixels.Width; left += tileWidth)
            ++histogram[size_t(WeightOf(band.Tile(int(left), int(left + tileWidth - 1))))];
    }
}

// The rows are shared among the threads, each adding up a histogram of its own; the counts add
// up to the same histogram in any order.
THistogram TonesOf(const TPixels &pixels, int tileWidth, int tileHeight, int threads)
{
    const qint64 rows = (qint64(pixels.Height) + 2 * qint64(tileHeight) - 1) / (2 * qint64(tileHeight));
    const int parts = int(std::min<qint64>(rows, ThreadsWorthIt(qint64(pixels.Width) * pixels.Height / 2, threads)));
    std::vector<THistogram> histograms(size_t(std::max(parts, 1)), THistogram{});
    std::vector<std::thread> helpers;
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto measure = [&](int part) {
        try {
            AddTones(pixels, tileWidth, tileHeight, rows * part / parts, rows * (part + 1) / parts,
                     histograms[size_t(part)]);
        } catch (...) {
            const std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
        }
    };
    int part = 1;
    try {
        for (; part < parts; ++part)
            helpers.emplace_back(measure, part);
    } catch (const std::system_error &) {
        // The parts no thread could be had for are measured here.
    }
    for (int rest = part; rest < parts; ++rest)
        measure(rest);
    if (parts > 0)
        measure(0);
    for (std::thread &helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
    THistogram total{};
    for (const THistogram &histogram : histograms)
        for (size_t tone = 0; tone < total.size(); ++tone)
            total[tone] += histogram[tone];
    return total;
}

} // namespace

TToneLevels TToneLevels::Measure(const TPixels &pixels, int tileWidth, int tileHeight, TLightAreas light,
                                 const TToneClips &clips, int threads)
{
    const THistogram histogram = TonesOf(pixels, tileWidth, tileHeight, threads);
    qint64 tiles = 0;
    for (qint64 count : histogram)
        tiles += count;
    TToneLevels levels;
    levels.Low = ToneAfter(histogram, tiles * kExtremeClip / 100, true);
    const bool asPaper = light == TLightAreas::AsPaper;
    levels.High = ToneAfter(histogram, tiles * (asPaper ? clips.DarkPercent : kExtremeClip) / 100, false);
    const int mostLow = levels.Low + int(float(levels.High - levels.Low) * clips.MostLightShare);
    if (asPaper)
        levels.Low = std::min(ToneAfter(histogram, tiles * clips.LightPercent / 100, true), mostLow);
    if (levels.High - levels.Low < kLeastSpan)
        return TToneLevels();
    return levels;
}

int TToneLevels::Map(int tone) const
{
    // The divisor is at least 32; with limits 50 and 200, tone 80 gives 30 * 255 / 150 = 51.
    return std::clamp((tone - Low) * 255 / (High - Low), 0, 255);
}
