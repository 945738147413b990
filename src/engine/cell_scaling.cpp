#include "cell_scaling.h"

#include "error.h"
#include "picture_limits.h"

#include <algorithm>
#include <climits>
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
TTaps MakeTaps(int from, int to)
{
    TTaps taps;
    const double step = double(from) / to;
    for (int i = 0; i < to; ++i) {
        taps.Offset.push_back(int(taps.Weights.size()));
        taps.First.push_back(0);
        taps.Count.push_back(0);
        if (from >= to) {
            const double start = i * step;
            const double end = (i + 1) * step;
            const int last = std::min(from - 1, int(std::ceil(end)) - 1);
            for (int source = int(start); source <= last; ++source) {
                const double covered = std::min<double>(end, source + 1) - std::max<double>(start, source);
                if (covered > 1e-9)
                    AddTap(taps, source, float(covered / step));
            }
        } else {
            const double centre = std::clamp((i + 0.5) * step - 0.5, 0.0, double(from - 1));
            const int left = int(centre);
            const double right = centre - left;
            AddTap(taps, left, float(1 - right));
            if (left + 1 < from && right > 0)
                AddTap(taps, left + 1, float(right));
        }
    }
    return taps;
}

quint32 Channel(float value)
{
    return quint32(std::clamp(std::lround(value), 0L, 255L));
}

} // namespace

TLineScaler::TLineScaler(QSize from, QSize to)
    : From(from), To(to), Across(MakeTaps(from.width(), to.width())), Down(MakeTaps(from.height(), to.height()))
{
    // A source line adds to the rows from the first whose taps reach it to the last whose taps
    // start at or before it; the slots hold that many rows at a time.
    int rows = 1;
    for (int row = 0, open = 0; row < To.height(); ++row) {
        while (Down.First[open] + Down.Count[open] <= Down.First[row])
            ++open;
        rows = std::max(rows, row - open + 1);
    }
    Slots = rows;
    Scaled.assign(size_t(To.width()) * 3, 0.0f);
    Sums.assign(size_t(Slots) * size_t(To.width()) * 3, 0.0f);
    Pixels = std::make_shared<std::vector<quint32>>(size_t(To.width()) * size_t(To.height()));
}

void TLineScaler::AddLine(const quint32 *line)
{
    const int width = To.width();
    for (int x = 0; x < width; ++x) {
        const quint32 *pixel = line + Across.First[x];
        const float *weight = Across.Weights.data() + Across.Offset[x];
        float red = 0, green = 0, blue = 0;
        for (int k = 0; k < Across.Count[x]; ++k) {
            red += weight[k] * float((pixel[k] >> 16) & 0xff);
            green += weight[k] * float((pixel[k] >> 8) & 0xff);
            blue += weight[k] * float(pixel[k] & 0xff);
        }
        Scaled[3 * size_t(x)] = red;
        Scaled[3 * size_t(x) + 1] = green;
        Scaled[3 * size_t(x) + 2] = blue;
    }
    const int source = NextLine++;
    for (int row = OpenRow; row < To.height() && Down.First[row] <= source; ++row) {
        const int tap = source - Down.First[row];
        if (tap >= Down.Count[row])
            continue;
        const float weight = Down.Weights[size_t(Down.Offset[row] + tap)];
        float *sums = Sums.data() + size_t(row % Slots) * size_t(width) * 3;
        for (size_t i = 0; i < size_t(width) * 3; ++i)
            sums[i] += weight * Scaled[i];
        if (tap == Down.Count[row] - 1)
            FinishRow(row);
    }
}

void TLineScaler::FinishRow(int row)
{
    const size_t width = size_t(To.width());
    float *sums = Sums.data() + size_t(row % Slots) * width * 3;
    quint32 *pixels = Pixels->data() + size_t(row) * width;
    for (size_t x = 0; x < width; ++x)
        pixels[x] = 0xff000000u | Channel(sums[3 * x]) << 16 | Channel(sums[3 * x + 1]) << 8 | Channel(sums[3 * x + 2]);
    std::fill(sums, sums + width * 3, 0.0f);
    if (row == OpenRow)
        ++OpenRow;
}

TRgbPicture TLineScaler::Result()
{
    const auto *bits = reinterpret_cast<const uchar *>(Pixels->data());
    return TRgbPicture(Pixels, bits, qsizetype(To.width()) * 4, To);
}

TRgbPicture ScaleToCells(const TRgbPicture &picture, QSize cells, QSize cellSize)
{
    const QSize size = ScaledPictureSize(cells, cellSize);
    if (picture.Size().isEmpty())
        throw CannotScale(cells, size.width(), size.height());
    std::unique_ptr<TLineScaler> scaler;
    try {
        scaler = std::make_unique<TLineScaler>(picture.Size(), size);
    } catch (const std::bad_alloc &) {
        throw CannotScale(cells, size.width(), size.height());
    }
    const TPixels pixels = picture.Pixels();
    for (int y = 0; y < pixels.Height; ++y)
        scaler->AddLine(pixels.Line(y));
    return scaler->Result();
}
