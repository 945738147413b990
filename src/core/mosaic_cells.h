#pragma once

#include <QRect>
#include <QRectF>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

// The characters a terminal draws itself rather than from its font: the block elements, the
// Braille patterns, the sextants and the octants with the blocks that stand for the octant
// patterns without one of their own. Their shape is the cell's own geometry, whatever the font,
// so that they tile and meet their neighbours; what the matchers take as their ink is that shape.
namespace mosaic_detail {

// A part of the cell, its edges as shares of the cell's width and of its height.
struct TPart {
    double Left, Top, Right, Bottom;
};

inline constexpr char32_t kBlocksFirst = 0x2580, kBlocksLast = 0x259F;
inline constexpr char32_t kBrailleFirst = 0x2800, kBrailleLast = 0x28FF;
inline constexpr char32_t kSextantsFirst = 0x1FB00, kSextantsLast = 0x1FB3B;
inline constexpr char32_t kOctantsFirst = 0x1CD00, kOctantsLast = 0x1CDE5;

// The patterns of 2 x 4 cells that Unicode gives no octant, each with the character that draws
// it. Bit i of a pattern stands for cell i + 1, the cells counted along the rows from the top left.
struct TOtherOctant {
    quint8 Pattern;
    char32_t Ch;
};
inline constexpr TOtherOctant kOtherOctants[] = {
    {0, U' '},        {1, 0x1CEA8},   {2, 0x1CEAB},   {3, 0x1FB82},   {5, 0x2598},    {10, 0x259D},
    {15, 0x2580},     {20, 0x1FBE6},  {40, 0x1FBE7},  {63, 0x1FB85},  {64, 0x1CEA3},  {80, 0x2596},
    {85, 0x258C},     {90, 0x259E},   {95, 0x259B},   {128, 0x1CEA0}, {160, 0x2597},  {165, 0x259A},
    {170, 0x2590},    {175, 0x259C},  {192, 0x2582},  {240, 0x2584},  {245, 0x2599},  {250, 0x259F},
    {252, 0x2586},    {255, 0x2588},
};

inline bool HasOwnOctant(int pattern)
{
    for (const TOtherOctant &other : kOtherOctants)
        if (other.Pattern == pattern)
            return false;
    return true;
}

// The octants follow the order of their patterns, leaving out those above.
inline const std::array<quint8, kOctantsLast - kOctantsFirst + 1> &OctantPatterns()
{
    static const auto patterns = [] {
        std::array<quint8, kOctantsLast - kOctantsFirst + 1> all{};
        size_t next = 0;
        for (int pattern = 0; pattern < 256; ++pattern)
            if (HasOwnOctant(pattern))
                all[next++] = quint8(pattern);
        return all;
    }();
    return patterns;
}

// The pattern of 2 x 4 cells an octant, or a block the octants leave to it, draws; -1 for any
// other character. The block elements keep their own shapes, which are the same.
inline int OctantPattern(char32_t ch)
{
    if (ch >= kOctantsFirst && ch <= kOctantsLast)
        return OctantPatterns()[ch - kOctantsFirst];
    for (const TOtherOctant &other : kOtherOctants)
        if (other.Ch == ch && ch > kBlocksLast)
            return other.Pattern;
    return -1;
}

// Sextants follow the order of their patterns of 2 x 3 cells, leaving out the empty and full
// ones and the left and right halves, which are the blank and block elements.
inline int SextantPattern(char32_t ch)
{
    int pattern = int(ch - kSextantsFirst) + 1;
    if (pattern >= 21)
        ++pattern;
    if (pattern >= 42)
        ++pattern;
    return pattern;
}

inline void AddPattern(std::vector<TPart> &parts, int pattern, int rows)
{
    for (int cell = 0; cell < 2 * rows; ++cell)
        if (pattern >> cell & 1) {
            const double left = (cell % 2) / 2.0, top = double(cell / 2) / rows;
            parts.push_back({left, top, left + 0.5, top + 1.0 / rows});
        }
}

inline std::vector<TPart> BlockParts(char32_t ch)
{
    std::vector<TPart> parts;
    const int n = int(ch - kBlocksFirst);
    if (n == 0)
        parts.push_back({0, 0, 1, 0.5});
    else if (n <= 8) // the lower eighths, up to the full block
        parts.push_back({0, 1 - n / 8.0, 1, 1});
    else if (n <= 15) // the left seven eighths down to the left eighth
        parts.push_back({0, 0, (16 - n) / 8.0, 1});
    else if (n == 16)
        parts.push_back({0.5, 0, 1, 1});
    else if (n <= 19) // the shades cover the whole cell, in part
        parts.push_back({0, 0, 1, 1});
    else if (n == 20)
        parts.push_back({0, 0, 1, 1 / 8.0});
    else if (n == 21)
        parts.push_back({7 / 8.0, 0, 1, 1});
    else {
        // The quadrants, U+2596 to U+259F, as patterns of 2 x 2 cells.
        static constexpr std::array<quint8, 10> kQuadrants = {4, 8, 1, 13, 9, 7, 11, 2, 6, 14};
        AddPattern(parts, kQuadrants[size_t(n - 22)], 2);
    }
    return parts;
}

// The whole pixels a cell covers, its edges rounded as a painter rounds those of the cell's
// background, so that a mosaic meets the backgrounds and its neighbours without a seam.
inline QRect CellPixels(const QRectF &cell)
{
    const auto round = [](double v) { return int(std::floor(v + 0.5)); };
    return QRect(QPoint(round(cell.left()), round(cell.top())),
                 QPoint(round(cell.left() + cell.width()) - 1, round(cell.top() + cell.height()) - 1));
}

// A pixel edge at a share of a span of whole pixels: rounded down, so that complementary shapes
// (the upper and lower halves, the left seven eighths and the right eighth) tile the cell.
inline int Edge(int start, int length, double share)
{
    return start + int(std::floor(length * share + 1e-6));
}

// Braille dots are squares a quarter of the cell wide, centred in a grid of 2 x 4.
inline std::vector<QRect> BrailleRects(char32_t ch, const QRect &cell)
{
    static constexpr std::array<std::array<int, 2>, 8> kDots = {
        {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {0, 3}, {1, 3}}}; // column and row of each bit
    const int bits = int(ch - kBrailleFirst);
    const int side = std::max(1, int(std::lround(cell.width() / 4.0)));
    std::vector<QRect> rects;
    for (size_t dot = 0; dot < kDots.size(); ++dot)
        if (bits >> dot & 1) {
            const double x = cell.left() + (kDots[dot][0] + 0.5) * cell.width() / 2.0;
            const double y = cell.top() + (kDots[dot][1] + 0.5) * cell.height() / 4.0;
            rects.emplace_back(int(std::lround(x - side / 2.0)), int(std::lround(y - side / 2.0)), side, side);
        }
    return rects;
}

} // namespace mosaic_detail

// The character that draws a pattern of 2 x 3 cells (bit i for cell i + 1, along the rows), 0 to 63.
inline char32_t SextantChar(int pattern)
{
    using namespace mosaic_detail;
    switch (pattern) {
    case 0: return U' ';
    case 21: return 0x258C;
    case 42: return 0x2590;
    case 63: return 0x2588;
    }
    return kSextantsFirst + char32_t(pattern - 1 - (pattern > 21) - (pattern > 42));
}

// The character that draws a pattern of 2 x 4 cells, 0 to 255.
inline char32_t OctantChar(int pattern)
{
    using namespace mosaic_detail;
    for (const TOtherOctant &other : kOtherOctants)
        if (other.Pattern == pattern)
            return other.Ch;
    const auto &patterns = OctantPatterns();
    return kOctantsFirst + char32_t(std::lower_bound(patterns.begin(), patterns.end(), pattern) - patterns.begin());
}

inline bool IsMosaic(char32_t ch)
{
    using namespace mosaic_detail;
    // Letters, digits and punctuation, most of what a page holds, end the search at once.
    if (ch < kBlocksFirst)
        return false;
    return ch <= kBlocksLast || (ch >= kBrailleFirst && ch <= kBrailleLast) ||
           (ch >= kSextantsFirst && ch <= kSextantsLast) || OctantPattern(ch) > 0;
}

// The share of its shape's pixels a mosaic inks: a quarter, a half and three quarters for the
// shades, whole for every other.
inline double MosaicInk(char32_t ch)
{
    return ch >= 0x2591 && ch <= 0x2593 ? (ch - 0x2590) / 4.0 : 1.0;
}

// The pixels a mosaic covers in a cell, as rectangles; none for a character that is no mosaic.
inline std::vector<QRect> MosaicRects(char32_t ch, const QRectF &exact)
{
    using namespace mosaic_detail;
    const QRect cell = CellPixels(exact);
    if (ch >= kBrailleFirst && ch <= kBrailleLast)
        return BrailleRects(ch, cell);
    std::vector<TPart> parts;
    if (ch >= kBlocksFirst && ch <= kBlocksLast)
        parts = BlockParts(ch);
    else if (ch >= kSextantsFirst && ch <= kSextantsLast)
        AddPattern(parts, SextantPattern(ch), 3);
    else if (const int pattern = OctantPattern(ch); pattern > 0)
        AddPattern(parts, pattern, 4);
    std::vector<QRect> rects;
    for (const TPart &part : parts) {
        const int left = Edge(cell.left(), cell.width(), part.Left);
        const int top = Edge(cell.top(), cell.height(), part.Top);
        const int right = Edge(cell.left(), cell.width(), part.Right);
        const int bottom = Edge(cell.top(), cell.height(), part.Bottom);
        if (right > left && bottom > top)
            rects.emplace_back(QPoint(left, top), QPoint(right - 1, bottom - 1));
    }
    return rects;
}

// Where a font's underline and strike-out lie, from its baseline (downwards positive), and how
// thick they are. A mosaic is drawn as a shape rather than a glyph, so an underlined or struck-out
// one has its lines drawn beside it, where a letter of the same font has them.
struct TTextLines {
    double Thickness = 1;
    double Underline = 1;
    double StrikeOut = -1;
};

// The pixels of a line `offset` below the baseline along a cell `width` wide whose baseline starts
// at `baselineLeft`: those whose middles the line, as thick as the font's, covers. Its ends fall
// on whole pixels as those of a run of letters do, so that the lines of neighbouring cells meet.
inline QRect TextLineRect(const TTextLines &lines, QPointF baselineLeft, double width, double offset)
{
    const double middle = baselineLeft.y() + offset;
    const int left = int(std::floor(baselineLeft.x())), right = int(std::floor(baselineLeft.x() + width));
    const int top = int(std::ceil(middle - lines.Thickness / 2 - 0.5));
    const int bottom = std::max(top + 1, int(std::ceil(middle + lines.Thickness / 2 - 0.5)));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}
