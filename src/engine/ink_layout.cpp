#include "ink_layout.h"

#include "tile_sums.h"

TPartSpan PartOfSpan(int length, int parts, int index)
{
    const int first = std::min(int(qint64(length) * index / parts), std::max(length - 1, 0));
    const int end = std::max(first + 1, int(qint64(length) * (index + 1) / parts));
    return {first, end};
}

TInkLayout MeasureInkLayout(const TPixels &pixels, const QRect &rect)
{
    TInkLayout layout{};
    if (rect.isEmpty())
        return layout;
    for (int row = 0; row < kLayoutRows; ++row) {
        const TPartSpan ys = PartOfSpan(rect.height(), kLayoutRows, row);
        for (int column = 0; column < kLayoutColumns; ++column) {
            const TPartSpan xs = PartOfSpan(rect.width(), kLayoutColumns, column);
            const QRect part(QPoint(rect.left() + xs.First, rect.top() + ys.First),
                             QPoint(rect.left() + xs.End - 1, rect.top() + ys.End - 1));
            layout[size_t(row * kLayoutColumns + column)] = quint8(WeightOf(SumTile(pixels, part)));
        }
    }
    return layout;
}
