#pragma once

#include <QRect>
#include <array>

struct TPixels;

// Where the ink of a rectangle lies: its darkness, 0 to 255, in each part of a grid of
// kLayoutColumns x kLayoutRows parts, row by row. Glyph cells and picture tiles are split the
// same way, so a glyph's layout can be laid over a tile's.
inline constexpr int kLayoutColumns = 4;
inline constexpr int kLayoutRows = 6;
inline constexpr int kLayoutParts = kLayoutColumns * kLayoutRows;

using TInkLayout = std::array<quint8, kLayoutParts>;

// The pixels [first, end) of part `index` of `parts` along a span of `length` pixels. A span
// shorter than the grid gives each part at least one pixel, so no part is ever empty.
struct TPartSpan {
    int First;
    int End;
};
TPartSpan PartOfSpan(int length, int parts, int index);

// The layout of a rectangle of the pixels (right and bottom inclusive); pixels outside them read
// as white.
TInkLayout MeasureInkLayout(const TPixels &pixels, const QRect &rect);
