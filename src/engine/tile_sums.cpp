#include "tile_sums.h"

#include "run_messages.h"
#include "error.h"
#include "simd/tile_sums_kernels.h"

#include <array>

// Red and blue are added together in two 16-bit lanes of one word, green in a second word;
// 256 pixels fit before a lane could run into the next, so the words are emptied into the
// 64-bit sums at least that often.
TTileSums SumTile(const TPixels &pixels, const QRect &rect)
{
    TTileSums sums;
    if (rect.isEmpty())
        return sums;
    sums.Count = quint64(rect.width()) * quint64(rect.height());
    const int left = std::max(rect.left(), 0);
    const int right = std::min(rect.right(), pixels.Width - 1);
    const int top = std::max(rect.top(), 0);
    const int bottom = std::min(rect.bottom(), pixels.Height - 1);
    quint64 inside = 0;
    if (left <= right && top <= bottom) {
        constexpr int kLanePixels = 256;
        quint32 redBlue = 0;
        quint32 green = 0;
        int pending = 0;
        auto flush = [&] {
            sums.Red += redBlue >> 16;
            sums.Blue += redBlue & 0xFFFF;
            sums.Green += green >> 8;
            redBlue = green = 0;
            pending = 0;
        };
        for (int y = top; y <= bottom; ++y) {
            const QRgb *line = pixels.Line(y);
            for (int x = left; x <= right;) {
                if (pending == kLanePixels)
                    flush();
                const int end = std::min(right + 1, x + (kLanePixels - pending));
                pending += end - x;
                for (; x < end; ++x) {
                    redBlue += line[x] & 0x00FF00FF;
                    green += line[x] & 0x0000FF00;
                }
            }
        }
        flush();
        inside = quint64(right - left + 1) * quint64(bottom - top + 1);
    }
    const quint64 white = (sums.Count - inside) * 255;
    sums.Red += white;
    sums.Green += white;
    sums.Blue += white;
    return sums;
}

namespace {

// Lines whose pixels a column's 16-bit lanes can add up without running into each other.
constexpr int kLaneLines = 256;

// The line loops are vector kernels (simd/tile_sums_kernels.h).

} // namespace

// Red and blue are added in two 16-bit lanes of one word per column, green in another word;
// 256 lines fit before a lane could run into the next, so taller bands are added up in chunks
// of that many lines. A column sum stays below 2^32 for bands of up to 16 million lines.
void TBandSums::Load(const TPixels &pixels, int top, int bottom)
{
    Width = pixels.Width;
    Lines = qint64(bottom) - top + 1;
    const int last = std::min(bottom, pixels.Height - 1);
    LinesInside = std::max<qint64>(0, qint64(last) - top + 1);
    const size_t width = size_t(Width);
    Red.assign(width, 0);
    Green.assign(width, 0);
    Blue.assign(width, 0);
    RedBlueLanes.resize(width);
    GreenLanes.resize(width);
    for (int chunk = std::max(top, 0); chunk <= last; chunk += kLaneLines) {
        std::fill(RedBlueLanes.begin(), RedBlueLanes.end(), 0);
        std::fill(GreenLanes.begin(), GreenLanes.end(), 0);
        quint32 *redBlue = RedBlueLanes.data();
        quint32 *green = GreenLanes.data();
        const int chunkLast = std::min(last, chunk + kLaneLines - 1);
        int y = chunk;
        const TTileSumKernels &kernels = TileSumKernels();
        for (; y + 3 <= chunkLast; y += 4)
            kernels.AddFourLines(pixels.Line(y), pixels.Line(y + 1), pixels.Line(y + 2), pixels.Line(y + 3), width, redBlue,
                         green);
        for (; y <= chunkLast; ++y)
            kernels.AddLine(pixels.Line(y), width, redBlue, green);
        for (size_t x = 0; x < width; ++x) {
            Red[x] += redBlue[x] >> 16;
            Green[x] += green[x] >> 8;
            Blue[x] += redBlue[x] & 0xFFFF;
        }
    }
}

TTileSums TBandSums::Tile(int left, int right) const
{
    TTileSums sums;
    if (right < left || Lines <= 0)
        return sums;
    sums.Count = quint64(qint64(right) - left + 1) * quint64(Lines);
    const int first = std::max(left, 0);
    const int last = std::min(right, Width - 1);
    for (int x = first; x <= last; ++x) {
        sums.Red += Red[size_t(x)];
        sums.Green += Green[size_t(x)];
        sums.Blue += Blue[size_t(x)];
    }
    const quint64 inside = first <= last ? quint64(last - first + 1) * quint64(LinesInside) : 0;
    const quint64 white = (sums.Count - inside) * 255;
    sums.Red += white;
    sums.Green += white;
    sums.Blue += white;
    return sums;
}

// Each column's lines are added up and carried into the totals in one pass along the band.
void TBandSums::LoadTotals(const TPixels &pixels, int top, int bottom)
{
    Width = pixels.Width;
    Lines = qint64(bottom) - top + 1;
    const int first = std::max(top, 0);
    const int last = std::min(bottom, pixels.Height - 1);
    LinesInside = std::max<qint64>(0, qint64(last) - first + 1);
    const size_t width = size_t(Width);
    const quint64 whiteBelow = quint64(Lines - LinesInside) * 255;
    RedTotals.resize(width + 1);
    GreenTotals.resize(width + 1);
    BlueTotals.resize(width + 1);
    RedTotals[0] = GreenTotals[0] = BlueTotals[0] = 0;
    // The few lines of a band are added up in the lanes of each column in whole scan lines, which
    // the compiler vectorises, and then carried into the totals column by column.
    if (LinesInside > kLaneLines) {
        LoadTotalsOfTallBand(pixels, first, last, whiteBelow);
        return;
    }
    RedBlueLanes.resize(width);
    GreenLanes.resize(width);
    const TTileSumKernels &kernels = TileSumKernels();
    if (LinesInside == 0) {
        std::fill(RedBlueLanes.begin(), RedBlueLanes.end(), 0);
        std::fill(GreenLanes.begin(), GreenLanes.end(), 0);
    } else {
        kernels.SetLine(pixels.Line(first), width, RedBlueLanes.data(), GreenLanes.data());
    }
    for (int y = first + 1; y <= last; ++y)
        kernels.AddLine(pixels.Line(y), width, RedBlueLanes.data(), GreenLanes.data());
    quint64 red = 0, green = 0, blue = 0;
    for (size_t x = 0; x < width; ++x) {
        red += whiteBelow + (RedBlueLanes[x] >> 16);
        green += whiteBelow + (GreenLanes[x] >> 8);
        blue += whiteBelow + (RedBlueLanes[x] & 0xFFFF);
        RedTotals[x + 1] = red;
        GreenTotals[x + 1] = green;
        BlueTotals[x + 1] = blue;
    }
}

// A band taller than the lanes hold, added up a line at a time.
void TBandSums::LoadTotalsOfTallBand(const TPixels &pixels, int first, int last, quint64 whiteBelow)
{
    quint64 red = 0, green = 0, blue = 0;
    for (size_t x = 0; x < size_t(Width); ++x) {
        red += whiteBelow;
        green += whiteBelow;
        blue += whiteBelow;
        for (int y = first; y <= last; ++y) {
            const QRgb pixel = pixels.Line(y)[x];
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
        }
        RedTotals[x + 1] = red;
        GreenTotals[x + 1] = green;
        BlueTotals[x + 1] = blue;
    }
}

void TBandSums::SpansInside(int left, const int *edges, int spans, float *red, float *green, float *blue,
                            TTileSums &whole) const
{
    const size_t first = size_t(left + edges[0]), last = size_t(left + edges[spans]);
    // Edges rise column by column, so the first eight are 0 to 7 when the first and the eighth are.
    const TTileSumKernels &kernels = TileSumKernels();
    if (spans == 8 && edges[0] == 0 && edges[7] == 7) {
        kernels.EightSpansInARow({RedTotals.data(), GreenTotals.data(), BlueTotals.data()}, edges[8], left,
                         {red, green, blue});
    } else if (spans == 8) {
        kernels.EightSpans({RedTotals.data(), GreenTotals.data(), BlueTotals.data()}, edges, left, {red, green, blue});
    } else {
        for (int i = 0; i < spans; ++i) {
            const size_t from = size_t(left + edges[i]), to = size_t(left + edges[i + 1]);
            // A span of a band is far below 2^63: converted as a signed number, it takes one
            // instruction and gives the same float.
            red[i] = float(qint64(RedTotals[to] - RedTotals[from]));
            green[i] = float(qint64(GreenTotals[to] - GreenTotals[from]));
            blue[i] = float(qint64(BlueTotals[to] - BlueTotals[from]));
        }
    }
    whole.Red += RedTotals[last] - RedTotals[first];
    whole.Green += GreenTotals[last] - GreenTotals[first];
    whole.Blue += BlueTotals[last] - BlueTotals[first];
    whole.Count += quint64(edges[spans] - edges[0]) * quint64(Lines);
}

// A span's darkness d over three times its pixels n, rounded down, is k + i / n for some i below
// n; half a step added, (d + 1/2) / n lies at least 1 / (2n) from a whole number, and a product
// with the inverse of n in double precision misses the quotient by far less than that (n is below
// 2^32), so it rounds down to the same k as WeightOf's integer division, without dividing.
void TBandSums::DarknessInside(int left, const int *edges, int spans, const quint32 *wholeDarkness,
                               const double *inverseOfThirds, int *darkness, TTileSums &whole) const
{
    const quint64 *red = RedTotals.data(), *green = GreenTotals.data(), *blue = BlueTotals.data();
    for (int i = 0; i < spans; ++i) {
        const size_t from = size_t(left + edges[i]), to = size_t(left + edges[i + 1]);
        const quint32 light = quint32(red[to] - red[from] + green[to] - green[from] + blue[to] - blue[from]);
        darkness[i] = int((double(wholeDarkness[i] - light) + 0.5) * inverseOfThirds[i]);
    }
    const size_t first = size_t(left + edges[0]), last = size_t(left + edges[spans]);
    whole.Red += red[last] - red[first];
    whole.Green += green[last] - green[first];
    whole.Blue += blue[last] - blue[first];
    whole.Count += quint64(edges[spans] - edges[0]) * quint64(Lines);
}

TTileSums TBandSums::Span(int left, int right) const
{
    TTileSums sums;
    if (right < left || Lines <= 0)
        return sums;
    const quint64 columns = quint64(qint64(right) - left + 1);
    sums.Count = columns * quint64(Lines);
    const int first = std::max(left, 0);
    const int last = std::min(right, Width - 1);
    quint64 inside = 0;
    if (first <= last) {
        sums.Red = RedTotals[size_t(last) + 1] - RedTotals[size_t(first)];
        sums.Green = GreenTotals[size_t(last) + 1] - GreenTotals[size_t(first)];
        sums.Blue = BlueTotals[size_t(last) + 1] - BlueTotals[size_t(first)];
        inside = quint64(last - first + 1);
    }
    // Columns right of the picture are white all the way down.
    const quint64 white = (columns - inside) * quint64(Lines) * 255;
    sums.Red += white;
    sums.Green += white;
    sums.Blue += white;
    return sums;
}

int WeightOf(const TTileSums &sums)
{
    if (sums.Count == 0)
        throw TError(kEmptyCellError);
    const quint64 darkness = 765 * sums.Count - (sums.Red + sums.Green + sums.Blue);
    return int(darkness / (3 * sums.Count));
}

TColor ColorOf(const TTileSums &sums)
{
    if (sums.Count == 0)
        throw TError(kEmptyCellError);
    return MakeColor(int(sums.Red / sums.Count), int(sums.Green / sums.Count), int(sums.Blue / sums.Count));
}
