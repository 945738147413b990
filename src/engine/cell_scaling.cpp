#include "cell_scaling.h"

#include "error.h"
#include "huge_pages.h"
#include "picture_limits.h"
#include "simd/cell_scaling_kernels.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <memory>
#include <new>

QSize CellCount(QSize picture, int columns, int rows, QSizeF screenCell)
{
    // Characters across per character down that keep the picture's shape on screen.
    const double across = double(picture.width()) / picture.height() * screenCell.height() / screenCell.width();
    const auto count = [](double value) { return int(std::clamp<double>(std::round(value), 1, INT_MAX)); };
    if (columns > 0) {
        const QSize byWidth(columns, count(columns / across));
        if (rows <= 0 || byWidth.height() <= rows)
            return byWidth;
    }
    return {std::min(count(rows * across), columns > 0 ? columns : INT_MAX), rows};
}

namespace {

TError CannotScale(QSize cells, qint64 width, qint64 height)
{
    return TError(QStringLiteral("cannot scale the picture to %1 x %2 characters (%3 x %4 pixels)")
                      .arg(cells.width())
                      .arg(cells.height())
                      .arg(width)
                      .arg(height));
}

} // namespace

QSize ScaledPictureSize(QSize cells, QSize cellSize)
{
    const qint64 width = qint64(cells.width()) * (cellSize.width() + 1);
    const qint64 height = qint64(cells.height()) * (cellSize.height() + 1);
    CheckPixelLimit(width, height,
                    QStringLiteral("Scaled to %1 x %2 characters the picture would be")
                        .arg(cells.width())
                        .arg(cells.height()));
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX)
        throw CannotScale(cells, width, height);
    return {int(width), int(height)};
}

namespace {

using TTaps = TLineScaler::TTaps;

void AddTap(TTaps &taps, int source, float weight)
{
    if (taps.Count.back() > 0 && taps.First.back() + taps.Count.back() - 1 == source) {
        taps.Weights.back() += weight;
        return;
    }
    if (taps.Count.back() == 0)
        taps.First.back() = source;
    taps.Weights.push_back(weight);
    ++taps.Count.back();
}

// A side that shrinks: each scaled pixel averages the source pixels it covers, the ones at its
// ends by the part of them it covers.
// A side that grows: each scaled pixel lies between the two source pixels nearest its centre,
// weighted by its distance to each; the pixels at the ends repeat.
TTaps MakeTaps(int from, double area, int to)
{
    TTaps taps;
    const double step = area / to;
    for (int i = 0; i < to; ++i) {
        taps.Offset.push_back(int(taps.Weights.size()));
        taps.First.push_back(0);
        taps.Count.push_back(0);
        if (area >= to) {
            const double start = i * step;
            const double end = (i + 1) * step;
            const int last = std::min(from - 1, int(std::ceil(end)) - 1);
            for (int source = int(start); source <= last; ++source) {
                const double covered = std::min<double>(end, source + 1) - std::max<double>(start, source);
                if (covered > 1e-9)
                    AddTap(taps, source, float(covered / step));
            }
        } else {
            const double centre = std::clamp((i + 0.5) * step - 0.5, 0.0, std::max(area - 1, 0.0));
            const int left = int(centre);
            const double right = centre - left;
            AddTap(taps, left, float(1 - right));
            if (left + 1 < from && right > 0)
                AddTap(taps, left + 1, float(right));
        }
    }
    return taps;
}

// Lays each scaled pixel's taps over `Span` source pixels, the last ones ending at the line's end.
// A tap weighing nothing adds exactly nothing to a sum of pixels, wherever it comes.
void SpanTaps(TTaps &taps, int from)
{
    taps.Span = *std::max_element(taps.Count.begin(), taps.Count.end());
    const size_t span = size_t(taps.Span);
    taps.SpanFirst.resize(taps.First.size());
    taps.SpanWeights.assign(taps.First.size() * span, 0);
    for (size_t i = 0; i < taps.First.size(); ++i) {
        const int first = std::min(taps.First[i], from - taps.Span);
        taps.SpanFirst[i] = first;
        std::copy_n(taps.Weights.begin() + taps.Offset[i], taps.Count[i],
                    taps.SpanWeights.begin() + ptrdiff_t(i * span) + (taps.First[i] - first));
    }
}

using TChannels = TLineScaler::TChannels;

// The loops that run once a line over every scaled pixel are vector kernels
// (simd/cell_scaling_kernels.h).
void ScaleAcross(const quint32 *line, const TTaps &taps, TChannels *scaled, int width)
{
    CellScalingKernels().ScaleAcross(line, taps, scaled, width);
}

void ScaleAcross(const TLineScaler::TSummedPixel *line, const TTaps &taps, TChannels *scaled, int width)
{
    CellScalingKernels().ScaleSumsAcross(line, taps, scaled, width);
}

void AddToSums(TLineScaler::TSummedPixel *__restrict sums, const quint32 *__restrict line, size_t width)
{
    CellScalingKernels().AddToSums(sums, line, width);
}

void AddWeighted(TChannels *__restrict sums, const TChannels *__restrict scaled, float weight, int width)
{
    CellScalingKernels().AddWeighted(sums, scaled, weight, width);
}

void PackRow(TChannels *__restrict sums, quint32 *__restrict pixels, int width)
{
    CellScalingKernels().PackRow(sums, pixels, width);
}

} // namespace

// The scaled picture, not cleared since every pixel is written; in huge pages where the kernel
// allows, as faulting in megabytes of fresh small pages costs more than the scaling.
struct TLineScaler::TPixelBlock {
    explicit TPixelBlock(size_t pixels)
        : Pages(THugePages::Map(qsizetype(pixels * 4), kMaxPicturePixels * 4))
        , Memory(Pages ? nullptr : new quint32[pixels])
        , Data(Pages ? reinterpret_cast<quint32 *>(Pages->Data()) : Memory.get())
    {
    }
    std::unique_ptr<THugePages> Pages;
    std::unique_ptr<quint32[]> Memory;
    quint32 *Data;
};

TLineScaler::TLineScaler(QSize from, QSizeF area, QSize to)
    : From(from)
    , To(to)
    , Across(MakeTaps(from.width(), area.width(), to.width()))
    , Down(MakeTaps(from.height(), area.height(), to.height()))
{
    SpanTaps(Across, from.width());
    // A source line adds to the rows from the first whose taps reach it to the last whose taps
    // start at or before it; the slots hold that many rows at a time.
    int rows = 1;
    for (int row = 0, open = 0; row < To.height(); ++row) {
        while (Down.First[open] + Down.Count[open] <= Down.First[row])
            ++open;
        rows = std::max(rows, row - open + 1);
    }
    Slots = rows;
    Scaled.assign(size_t(To.width()), TChannels{0, 0, 0, 0});
    Sums.assign(size_t(Slots) * size_t(To.width()), TChannels{0, 0, 0, 0});
    if (area.height() >= to.height()) {
        // The weight MakeTaps gives a line that a row covers whole.
        WholeWeight = float(1 / (area.height() / to.height()));
        WholeLines.assign(size_t(From.width()), TSummedPixel{});
        ScaledWholeLines.assign(size_t(To.width()), TChannels{0, 0, 0, 0});
    }
    Pixels = std::make_shared<TPixelBlock>(size_t(To.width()) * size_t(To.height()));
}

void TLineScaler::AddLine(const quint32 *line)
{
    const int source = NextLine++;
    bool scaled = false;
    for (int row = OpenRow; row < To.height() && Down.First[row] <= source; ++row) {
        const int tap = source - Down.First[row];
        if (tap >= Down.Count[row])
            continue;
        const float weight = Down.Weights[size_t(Down.Offset[row] + tap)];
        if (weight == WholeWeight) {
            AddWholeLine(row, line);
        } else {
            if (!scaled)
                ScaleAcross(line, Across, Scaled.data(), To.width());
            scaled = true;
            AddWeighted(SumsOf(row), Scaled.data(), weight, To.width());
        }
        if (tap == Down.Count[row] - 1)
            FinishRow(row);
    }
}

namespace {

// The most lines whose channels, at most 255 each, a 16-bit sum holds.
constexpr int kMostWholeLines = 65535 / 255;

} // namespace

void TLineScaler::AddWholeLine(int row, const quint32 *line)
{
    if (WholeLineCount > 0 && WholeRow != row)
        AddWholeLines();
    WholeRow = row;
    AddToSums(WholeLines.data(), line, WholeLines.size());
    if (++WholeLineCount == kMostWholeLines)
        AddWholeLines();
}

// Adds the lines summed so far to their row.
void TLineScaler::AddWholeLines()
{
    ScaleAcross(WholeLines.data(), Across, ScaledWholeLines.data(), To.width());
    AddWeighted(SumsOf(WholeRow), ScaledWholeLines.data(), WholeWeight, To.width());
    std::fill(WholeLines.begin(), WholeLines.end(), TSummedPixel{});
    WholeLineCount = 0;
}

void TLineScaler::FinishRow(int row)
{
    if (WholeLineCount > 0 && WholeRow == row)
        AddWholeLines();
    const size_t width = size_t(To.width());
    PackRow(SumsOf(row), Pixels->Data + size_t(row) * width, int(width));
    if (row == OpenRow)
        ++OpenRow;
}

TLineScaler::TChannels *TLineScaler::SumsOf(int row)
{
    return Sums.data() + size_t(row % Slots) * size_t(To.width());
}

TRgbPicture TLineScaler::Result()
{
    const auto *bits = reinterpret_cast<const uchar *>(Pixels->Data);
    return TRgbPicture(Pixels, bits, qsizetype(To.width()) * 4, To);
}

namespace {

// Lines asked of a picture being decoded at a time: few enough to be held ahead of the reader.
constexpr int kBandLines = 16;

} // namespace

TRgbPicture ScaleToCells(const TRgbPicture &picture, QSize cells, QSize cellSize)
{
    TWholePictureBands bands(picture);
    return ScaleToCells(bands, picture.Size(), cells, cellSize);
}

TRgbPicture ScaleToCells(TPictureBands &picture, QSizeF pictureArea, QSize cells, QSize cellSize)
{
    const QSize size = ScaledPictureSize(cells, cellSize);
    const QSize from = picture.Size();
    if (from.isEmpty())
        throw CannotScale(cells, size.width(), size.height());
    std::unique_ptr<TLineScaler> scaler;
    try {
        scaler = std::make_unique<TLineScaler>(from, pictureArea, size);
    } catch (const std::bad_alloc &) {
        throw CannotScale(cells, size.width(), size.height());
    }
    for (int top = 0; top < from.height(); top += kBandLines) {
        const int bottom = std::min(top + kBandLines, from.height()) - 1;
        const TPixels band = picture.Lines(top, bottom);
        for (int y = top; y <= bottom; ++y)
            scaler->AddLine(band.Line(y));
    }
    return scaler->Result();
}
