#pragma once

#include <QRect>
#include <array>

struct TPixels;

// Where the ink of a rectangle lies: its darkness, 0 to 255, in each part of a grid of
// kLayoutColumns x kLayoutRows parts, row by row. Glyph cells and picture tiles are split the
// same way, so a glyph's layout can be laid over a tile's.
inline constexpr int kLayoutColumns = 3;
inline constexpr int kLayoutRows = 4;
inline constexpr int kLayoutParts = kLayoutColumns * kLayoutRows;

using TInkLayout = std::array<quint8, kLayoutParts>;

// The finer grid of shaped cells: the ink coverage of each part of a character's cell as the
// screen shows it, 0 (none) to 255 (covered). Eight parts each way place the halves, quadrants
// and eighths of block elements and the dots of Braille patterns.
inline constexpr int kCoverageColumns = 8;
inline constexpr int kCoverageRows = 8;
inline constexpr int kCoverageParts = kCoverageColumns * kCoverageRows;

using TInkCoverage = std::array<quint8, kCoverageParts>;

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
// The coverage of a rectangle of black-on-white pixels, measured the same way on the finer grid.
TInkCoverage MeasureInkCoverage(const TPixels &pixels, const QRect &rect);
