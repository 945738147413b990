/*
 * Splits a rectangle into a grid of parts and weighs the pixels of each, with one template serving
 * both the coarse layout and the finer coverage grid.
 */
#include "ink_layout.h"

#include "tile_sums.h"

TPartSpan PartOfSpan(int length, int parts, int index)
{
    // Ten pixels in four parts give [0,2), [2,5), [5,7) and [7,10). Two pixels in four parts give
    // [0,1) twice, then [1,2) twice: short spans share pixels between parts. The 64-bit product
    // cannot overflow.
    const int first = std::min(int(qint64(length) * index / parts), std::max(length - 1, 0));
    const int end = std::max(first + 1, int(qint64(length) * (index + 1) / parts));
    return {first, end};
}

namespace {

// The weight of each part of a grid of columns x rows parts over the rectangle, row by row.
template <int Columns, int Rows>
std::array<quint8, Columns * Rows> MeasureParts(const TPixels &pixels, const QRect &rect)
{
    std::array<quint8, Columns * Rows> parts{};
    // PartOfSpan would still give a pixel for a length of zero, so an empty rectangle stops here
    // with all parts zero.
    if (rect.isEmpty())
        return parts;
    for (int row = 0; row < Rows; ++row) {
        const TPartSpan ys = PartOfSpan(rect.height(), Rows, row);
        for (int column = 0; column < Columns; ++column) {
            const TPartSpan xs = PartOfSpan(rect.width(), Columns, column);
            const QRect part(QPoint(rect.left() + xs.First, rect.top() + ys.First),
                             QPoint(rect.left() + xs.End - 1, rect.top() + ys.End - 1));
            parts[size_t(row * Columns + column)] = quint8(WeightOf(SumTile(pixels, part)));
        }
    }
    return parts;
}

} // namespace

TInkLayout MeasureInkLayout(const TPixels &pixels, const QRect &rect)
{
    return MeasureParts<kLayoutColumns, kLayoutRows>(pixels, rect);
}

TInkCoverage MeasureInkCoverage(const TPixels &pixels, const QRect &rect)
{
    return MeasureParts<kCoverageColumns, kCoverageRows>(pixels, rect);
}
