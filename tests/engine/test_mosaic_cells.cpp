// Mosaics: block elements, Braille, sextants and octants, measured and drawn as the exact shapes
// terminals draw, whatever the font draws.
#include "char_list.h"
#include "engine_fakes.h"
#include "mosaic_painting.h"
#include "symbol_sets.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <gtest/gtest.h>

#include <set>

namespace {

// A cell that every grid of halves, thirds, quarters and eighths divides into whole pixels.
constexpr int kWidth = 48, kHeight = 96;

QImage Drawn(char32_t ch)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintMosaic(painter, ch, QRectF(0, 0, kWidth, kHeight), Qt::black);
    return image;
}

// Which of the 2 x `rows` cells (bit i for cell i + 1, along the rows) the shape inks, read at
// each cell's middle; -1 where a cell is partly inked.
int PatternOf(const QImage &image, int rows)
{
    int pattern = 0;
    for (int cell = 0; cell < 2 * rows; ++cell) {
        const int left = (cell % 2) * kWidth / 2, top = (cell / 2) * kHeight / rows;
        const bool first = image.pixelColor(left, top) == Qt::black;
        for (int y = top; y < top + kHeight / rows; y += 3)
            for (int x = left; x < left + kWidth / 2; x += 3)
                if ((image.pixelColor(x, y) == Qt::black) != first)
                    return -1;
        pattern |= first ? 1 << cell : 0;
    }
    return pattern;
}

int PatternOfCells(const char *cells)
{
    int pattern = 0;
    for (const char *c = cells; *c; ++c)
        pattern |= 1 << (*c - '1');
    return pattern;
}

std::vector<char32_t> CodePoints(TSymbolSet set)
{
    const QList<uint> codes = SymbolSetChars(set).toUcs4();
    return std::vector<char32_t>(codes.begin(), codes.end());
}

TFontDesc FontNamed(const QString &family, int size)
{
    TFontDesc font;
    font.Name = family;
    font.Size = size;
    return font;
}

// The fixed-pitch fonts installed, Nimbus Mono PS among them (scripts/deps installs it): its block
// elements do not fill their cell as a terminal draws them (its lower half reaches above the
// middle), and those of the others fall short of the cell's right edge.
QStringList MonospaceFamilies()
{
    QStringList families;
    for (const QString &family : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(family))
            families << family;
    return families;
}

} // namespace

// The cells each sextant and octant inks are the ones its Unicode name gives, and so are those
// of the blocks that stand for the octant patterns without an octant of their own.
TEST(MosaicShapes, FollowTheirUnicodeNames)
{
    const struct {
        char32_t Ch;
        int Rows;
        const char *Cells;
    } cases[] = {
        {0x1FB00, 3, "1"},      {0x1FB13, 3, "35"},      {0x1FB14, 3, "235"},     {0x1FB27, 3, "146"},
        {0x1FB28, 3, "1246"},   {0x1FB3B, 3, "23456"},   {0x1CD00, 4, "3"},       {0x1CD01, 4, "23"},
        {0x1CD02, 4, "123"},    {0x1CD0E, 4, "235"},     {0x1CD50, 4, "23457"},   {0x1CDA7, 4, "124568"},
        {0x1CDE5, 4, "2345678"}, {0x1FB82, 4, "12"},     {0x1FB85, 4, "123456"},  {0x1FBE6, 4, "35"},
        {0x1FBE7, 4, "46"},     {0x1CEA0, 4, "8"},       {0x1CEA3, 4, "7"},       {0x1CEA8, 4, "1"},
        {0x1CEAB, 4, "2"},      {0x2584, 4, "5678"},     {0x2582, 4, "78"},       {0x2586, 4, "345678"},
        {0x259A, 4, "1368"},    {0x259F, 4, "245678"},   {0x2590, 3, "246"},      {0x2588, 3, "123456"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PatternOf(Drawn(c.Ch), c.Rows), PatternOfCells(c.Cells)) << std::hex << uint(c.Ch);
}

// Each set holds every pattern of its grid once, the empty one as its blank, second as the
// other sets keep theirs.
TEST(MosaicShapes, SextantsAndOctantsHoldEveryPatternOnce)
{
    const struct {
        TSymbolSet Set;
        int Rows;
    } sets[] = {{TSymbolSet::Sextants, 3}, {TSymbolSet::Octants, 4}};
    for (const auto &s : sets) {
        SCOPED_TRACE(SymbolSetName(s.Set).toStdString());
        const std::vector<char32_t> chars = CodePoints(s.Set);
        ASSERT_EQ(chars.size(), size_t(1) << (2 * s.Rows));
        EXPECT_EQ(chars[1], U' ');
        std::set<int> patterns;
        for (char32_t ch : chars) {
            EXPECT_TRUE(ch == U' ' || IsMosaic(ch)) << std::hex << uint(ch);
            patterns.insert(PatternOf(Drawn(ch), s.Rows));
        }
        EXPECT_EQ(patterns.size(), chars.size());
        EXPECT_EQ(patterns.count(-1), 0u);
    }
}

// Measured in any font, a mosaic covers its cell exactly as its shape: the octant set's blocks
// part by part, the shades evenly by their share of ink, Braille and sextants as they are drawn.
TEST(MeasuredMosaics, CoverTheirCellAsTheirShapeInEveryFont)
{
    const QStringList families = MonospaceFamilies();
    ASSERT_TRUE(families.filter(QStringLiteral("Nimbus Mono PS")).size() > 0) << families.join(", ").toStdString();
    const std::vector<char32_t> octants = CodePoints(TSymbolSet::Octants);
    for (const QString &family : families) {
        SCOPED_TRACE(family.toStdString());
        TCharList list;
        list.SetFont(FontNamed(family, 15));
        list.AddCharSet(SymbolSetChars(TSymbolSet::Octants) + QString::fromUcs4(U"░▒▓"));
        for (size_t i = 0; i < octants.size(); ++i) {
            const int pattern = i == 1 ? 0 : i == 0 ? 1 : int(i);
            const TInkCoverage &coverage = list.GetChar(int(i))->Coverage;
            for (int part = 0; part < kCoverageParts; ++part) {
                const int row = part / kCoverageColumns, column = part % kCoverageColumns;
                const int cell = row / 2 * 2 + column / 4;
                EXPECT_EQ(coverage[size_t(part)], pattern >> cell & 1 ? 255 : 0)
                    << std::hex << uint(octants[i]) << std::dec << " part " << part;
            }
        }
        for (int shade = 1; shade <= 3; ++shade)
            for (quint8 part : list.GetChar(int(octants.size()) + shade - 1)->Coverage)
                EXPECT_NEAR(part, 255 * shade / 4, 1);
    }
}

// An edge half-way up a cell is drawn with the lower half block, in every font: with coverage
// measured from the font's own drawing, Nimbus Mono PS's taller half would lose to a five-eighths
// block. The cells are shaped in two colours, each half its own.
TEST(MeasuredMosaics, AHalfCellEdgeGetsTheHalfBlockInEveryFont)
{
    for (const QString &family : MonospaceFamilies()) {
        SCOPED_TRACE(family.toStdString());
        TCharList list;
        list.SetFont(FontNamed(family, 15));
        list.AddCharSet(SymbolSetChars(TSymbolSet::Blocks));
        const int tileWidth = list.CellWidth + 1, tileHeight = list.CellHeight + 1;
        const QColor dark(30, 20, 80), light(240, 230, 200);
        QImage image = FilledImage(3 * tileWidth, 2 * tileHeight, light);
        {
            QPainter painter(&image);
            for (int row = 0; row < 2; ++row)
                painter.fillRect(0, row * tileHeight + tileHeight / 2, image.width(), tileHeight - tileHeight / 2,
                                 dark);
        }
        TImagePicture picture(image);
        list.SetPicture(&picture);
        list.UseColor = true;
        list.Rendering.Matching = TMatching::Shape;
        list.Convert();
        ASSERT_GE(list.Data.Rows.size(), 2u);
        for (size_t row = 0; row < 2; ++row)
            for (const TCell &cell : list.Data.Rows[row]) {
                const bool lower = cell.Ch == U'\u2584', upper = cell.Ch == U'\u2580';
                ASSERT_TRUE(lower || upper) << std::hex << uint(cell.Ch);
                EXPECT_EQ(cell.Color(), FromQColor(lower ? dark : light));
            }
    }
}
