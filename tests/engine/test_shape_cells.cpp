// Shaped cells: the glyph and the pair of colours that reproduce each tile best.
#include "char_list.h"
#include "engine_fakes.h"
#include "shape_matcher.h"
#include "symbol_sets.h"

#include <QPainter>
#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 12;

// Coverage full in the parts whose row lies in [firstRow, endRow), none elsewhere.
TInkCoverage RowsCovered(int firstRow, int endRow)
{
    TInkCoverage coverage{};
    for (int row = firstRow; row < endRow; ++row)
        for (int column = 0; column < kCoverageColumns; ++column)
            coverage[size_t(row * kCoverageColumns + column)] = 255;
    return coverage;
}

// Blank, upper half, lower half, full: the halves of block elements, set as if measured.
void AddHalfBlocks(TCharList &list)
{
    const struct {
        char32_t Ch;
        int First, End;
    } glyphs[] = {{U' ', 0, 0}, {U'\u2580', 0, kCoverageRows / 2}, {U'\u2584', kCoverageRows / 2, kCoverageRows},
                  {U'\u2588', 0, kCoverageRows}};
    for (const auto &g : glyphs) {
        AddMeasured(list, g.Ch, (g.End - g.First) * 255 / kCoverageRows);
        list.Chars.back()->Coverage = RowsCovered(g.First, g.End);
    }
    list.CellWidth = kCellWidth;
    list.CellHeight = kCellHeight;
}

// Whole tiles, each one colour above its middle and another below.
QImage SplitTiles(int columns, int rows, QColor top, QColor bottom)
{
    const int tileWidth = kCellWidth + 1, tileHeight = kCellHeight + 1;
    QImage image = FilledImage(columns * tileWidth, rows * tileHeight, bottom);
    QPainter painter(&image);
    for (int y = 0; y < rows; ++y)
        painter.fillRect(0, y * tileHeight, image.width(), tileHeight / 2, top);
    return image;
}

// How the cell looks in its upper and lower half: ink where the glyph covers that half.
struct TSeenCell {
    TColor Top, Bottom;
};

TSeenCell Seen(const TCharList &list, const TCell &cell, TColor background)
{
    const auto glyph = std::find_if(list.Chars.begin(), list.Chars.end(),
                                    [&](const auto &rec) { return rec->Ch == cell.Ch; });
    const TInkCoverage &coverage = (*glyph)->Coverage;
    const bool inkAbove = coverage[0] > 127, inkBelow = coverage[size_t(kCoverageParts - 1)] > 127;
    return {inkAbove ? cell.Color() : background, inkBelow ? cell.Color() : background};
}

struct TSplitCase {
    const char *Name;
    bool DarkAbove;
    bool Color;
    bool Invert = false;
};

class ShapedCells : public ::testing::TestWithParam<TSplitCase> {};

// A tile dark in one half and light in the other is shown dark in that half: in colour by the
// glyph and its two colours exactly, in monochrome by the glyph whose ink lies there. Inverted,
// for light characters on a dark screen, the ink lies in the light half, and in colour it is the
// light one of the pair, while the cell still shows the tile's own colours.
TEST_P(ShapedCells, ShowATileDarkInOneHalfDarkInThatHalf)
{
    const TSplitCase c = GetParam();
    TCharList list;
    AddHalfBlocks(list);
    const QColor dark(20, 30, 90), light(250, 240, 200);
    TImagePicture picture(SplitTiles(3, 2, c.DarkAbove ? dark : light, c.DarkAbove ? light : dark));
    list.SetPicture(&picture);
    list.UseColor = c.Color;
    list.Rendering.Matching = TMatching::Shape;
    TMirroredTone mirrored;
    if (c.Invert)
        list.Tone = &mirrored;
    list.Convert();
    const bool inkAbove = c.DarkAbove != c.Invert;

    ASSERT_EQ(list.Data.Rows.size(), 3u);
    for (size_t row = 0; row < 2; ++row)
        for (size_t column = 0; column < 3; ++column) {
            const TCell &cell = list.Data.Rows[row][column];
            if (!c.Color) {
                EXPECT_EQ(cell.Ch, inkAbove ? U'\u2580' : U'\u2584');
                EXPECT_EQ(cell.Color(), list.Font.Color);
                continue;
            }
            const TSeenCell seen = Seen(list, cell, list.Data.Backgrounds[row][column]);
            EXPECT_EQ(seen.Top, FromQColor(c.DarkAbove ? dark : light));
            EXPECT_EQ(seen.Bottom, FromQColor(c.DarkAbove ? light : dark));
            if (c.Invert) {
                EXPECT_EQ(cell.Color(), FromQColor(light));
            }
        }
    // Monochrome cells carry the page's colours only.
    EXPECT_EQ(list.Data.Backgrounds.empty(), !c.Color);
}

INSTANTIATE_TEST_SUITE_P(Tiles, ShapedCells,
                         ::testing::Values(TSplitCase{"DarkAboveInColour", true, true},
                                           TSplitCase{"DarkBelowInColour", false, true},
                                           TSplitCase{"DarkAboveInMonochrome", true, false},
                                           TSplitCase{"DarkBelowInMonochrome", false, false},
                                           TSplitCase{"InvertedDarkAboveInColour", true, true, true},
                                           TSplitCase{"InvertedDarkBelowInColour", false, true, true},
                                           TSplitCase{"InvertedDarkAboveInMonochrome", true, false, true}),
                         [](const auto &test) { return std::string(test.param.Name); });

TFontDesc Courier10()
{
    TFontDesc font;
    font.Name = QStringLiteral("Courier");
    font.Size = 10;
    return font;
}

// Glyphs measured in the real font: a flat tile, whatever glyph it gets, shows exactly its own
// colour in ink and background, with diffusion as without.
TEST(ShapedCellsOfTheFont, AFlatTileGivesTheTilesColour)
{
    TCharList list;
    list.SetFont(Courier10());
    list.AddCharSet(QStringLiteral(" .:-=+*#%@'\"_^WMil"));
    const QColor tile(200, 30, 40);
    TImagePicture picture(FilledImage(4 * (list.CellWidth + 1), 3 * (list.CellHeight + 1), tile));
    list.SetPicture(&picture);
    list.UseColor = true;
    list.Rendering.Matching = TMatching::Shape;
    for (TDithering dithering : {TDithering::None, TDithering::Diffusion}) {
        list.Rendering.Dithering = dithering;
        list.Convert();
        ASSERT_EQ(list.Data.Backgrounds.size(), 3u);
        for (size_t row = 0; row < 3; ++row)
            for (size_t column = 0; column < 4; ++column) {
                EXPECT_EQ(list.Data.Rows[row][column].Color(), FromQColor(tile));
                EXPECT_EQ(list.Data.Backgrounds[row][column], FromQColor(tile));
            }
    }
}

// The coverage is measured as the glyph shows on screen: an underscore's ink lies low in its
// cell, a circumflex's high, a full stop's nowhere near the top.
TEST(ShapedCellsOfTheFont, CoverageTellsTopFromBottom)
{
    TCharList list;
    list.SetFont(Courier10());
    list.AddCharSet(QStringLiteral("_^ "));
    const auto half = [&](int index, bool upper) {
        int sum = 0;
        const int first = upper ? 0 : kCoverageRows / 2;
        for (int k = first * kCoverageColumns; k < (first + kCoverageRows / 2) * kCoverageColumns; ++k)
            sum += list.Chars[size_t(index)]->Coverage[size_t(k)];
        return sum;
    };
    EXPECT_GT(half(0, false), 4 * half(0, true) + 100);
    EXPECT_GT(half(1, true), 4 * half(1, false) + 100);
    EXPECT_EQ(half(2, true) + half(2, false), 0);
}

// How much ink a glyph has in all, and in the upper and the lower half of its cell.
struct TInkOf {
    int Total = 0, Upper = 0, Lower = 0;
};

TInkOf InkOf(const TCharRec &rec)
{
    TInkOf ink;
    for (int k = 0; k < kCoverageParts; ++k) {
        const int c = rec.Coverage[size_t(k)];
        ink.Total += c;
        (k / kCoverageColumns < kCoverageRows / 2 ? ink.Upper : ink.Lower) += c;
    }
    return ink;
}

// A run in black and white with shaped cells over tiles of one kind, four by three of them; its
// cells' glyphs, row by row.
std::vector<const TCharRec *> ShapedGlyphs(TCharList &list, const QImage &tiles)
{
    TImagePicture picture(tiles);
    list.SetPicture(&picture);
    list.UseColor = false;
    list.Rendering.Matching = TMatching::Shape;
    list.Convert();
    std::vector<const TCharRec *> glyphs;
    for (const TRow &row : list.Data.Rows)
        for (const TCell &cell : row) {
            const auto rec = std::find_if(list.Chars.begin(), list.Chars.end(),
                                          [&](const auto &r) { return r->Ch == cell.Ch; });
            glyphs.push_back(rec == list.Chars.end() ? nullptr : rec->get());
        }
    return glyphs;
}

class ShapedInBlackAndWhite : public ::testing::TestWithParam<TSymbolSet> {
protected:
    void SetUp() override
    {
        List.SetFont(Courier10());
        List.AddCharSet(SymbolSetChars(GetParam()));
        for (const auto &rec : List.Chars) {
            const TInkOf ink = InkOf(*rec);
            Heaviest = std::max(Heaviest, ink.Total);
            Lightest = std::min(Lightest, ink.Total);
        }
    }
    QImage Tiles(QColor top, QColor bottom) const
    {
        const int tileWidth = List.CellWidth + 1, tileHeight = List.CellHeight + 1;
        QImage image = FilledImage(4 * tileWidth, 3 * tileHeight, bottom);
        QPainter painter(&image);
        for (int y = 0; y < 3; ++y)
            painter.fillRect(0, y * tileHeight, image.width(), tileHeight / 2, top);
        return image;
    }

    TCharList List;
    int Heaviest = 0;
    int Lightest = std::numeric_limits<int>::max();
};

// The page's ink and paper, only the glyph chosen: a black tile gets the set's heaviest glyph and
// a white one its lightest, whatever the set. (Where the font's full block falls short of its
// cell by a row of pixels, the part sums of the matcher and the plain sum here may rank it and
// the seven eighths block either way.)
TEST_P(ShapedInBlackAndWhite, BlackGetsTheHeaviestGlyphAndWhiteTheLightest)
{
    for (const bool black : {true, false}) {
        SCOPED_TRACE(black ? "black" : "white");
        const QColor tone = black ? Qt::black : Qt::white;
        const std::vector<const TCharRec *> glyphs = ShapedGlyphs(List, Tiles(tone, tone));
        ASSERT_EQ(glyphs.size(), 12u);
        for (const TCharRec *glyph : glyphs) {
            ASSERT_NE(glyph, nullptr);
            const std::string shown = QString::fromUcs4(&glyph->Ch, 1).toStdString();
            if (black)
                EXPECT_GE(100 * InkOf(*glyph).Total, 99 * Heaviest) << shown;
            else
                EXPECT_EQ(InkOf(*glyph).Total, Lightest) << shown;
        }
        EXPECT_TRUE(List.Data.Backgrounds.empty());
        for (const TRow &row : List.Data.Rows)
            for (const TCell &cell : row)
                EXPECT_EQ(cell.Color(), List.Font.Color);
    }
}

// A tile dark above and light below gets a glyph with its ink above (half as much again as below,
// and more than a trace of it), and the other way round.
TEST_P(ShapedInBlackAndWhite, ATileDarkAboveGetsInkAbove)
{
    for (const bool darkAbove : {true, false}) {
        SCOPED_TRACE(darkAbove ? "dark above" : "dark below");
        const std::vector<const TCharRec *> glyphs =
            ShapedGlyphs(List, darkAbove ? Tiles(Qt::black, Qt::white) : Tiles(Qt::white, Qt::black));
        ASSERT_EQ(glyphs.size(), 12u);
        for (const TCharRec *glyph : glyphs) {
            ASSERT_NE(glyph, nullptr);
            const TInkOf ink = InkOf(*glyph);
            const std::string shown = QString::fromUcs4(&glyph->Ch, 1).toStdString();
            EXPECT_GT(2 * (darkAbove ? ink.Upper : ink.Lower), 3 * (darkAbove ? ink.Lower : ink.Upper)) << shown;
            EXPECT_GT(ink.Total, Lightest + (Heaviest - Lightest) / 8) << shown;
        }
    }
}

// A flat mid-grey tile gets a glyph near its tone: between a quarter and three quarters of the
// way from the set's lightest glyph to its heaviest.
TEST_P(ShapedInBlackAndWhite, AFlatMidGreyGetsAGlyphNearItsTone)
{
    const QColor grey(128, 128, 128);
    const std::vector<const TCharRec *> glyphs = ShapedGlyphs(List, Tiles(grey, grey));
    ASSERT_EQ(glyphs.size(), 12u);
    for (const TCharRec *glyph : glyphs) {
        ASSERT_NE(glyph, nullptr);
        const double tone = double(InkOf(*glyph).Total - Lightest) / (Heaviest - Lightest);
        EXPECT_GE(tone, 0.25) << QString::fromUcs4(&glyph->Ch, 1).toStdString();
        EXPECT_LE(tone, 0.75) << QString::fromUcs4(&glyph->Ch, 1).toStdString();
    }
}

// A picture of two close greys still spans the set: its darker tiles get the heaviest glyph and
// its lighter ones the lightest, as a viewer's eye adapts to the picture.
TEST_P(ShapedInBlackAndWhite, APaleLowContrastPictureSpansTheSet)
{
    const int tileWidth = List.CellWidth + 1, tileHeight = List.CellHeight + 1;
    QImage image = FilledImage(4 * tileWidth, 4 * tileHeight, QColor(150, 150, 150));
    QPainter(&image).fillRect(0, 0, 2 * tileWidth, image.height(), QColor(110, 110, 110));
    const std::vector<const TCharRec *> glyphs = ShapedGlyphs(List, image);
    ASSERT_EQ(glyphs.size(), 16u);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        ASSERT_NE(glyphs[i], nullptr);
        const std::string shown = QString::fromUcs4(&glyphs[i]->Ch, 1).toStdString();
        if (i % 4 < 2)
            EXPECT_GE(100 * InkOf(*glyphs[i]).Total, 99 * Heaviest) << shown;
        else
            EXPECT_EQ(InkOf(*glyphs[i]).Total, Lightest) << shown;
    }
}

// One line a set.
INSTANTIATE_TEST_SUITE_P(Sets, ShapedInBlackAndWhite,
                         ::testing::Values(TSymbolSet::Ascii, TSymbolSet::Blocks, TSymbolSet::Braille, TSymbolSet::Sextants,
                                           TSymbolSet::Octants),
                         [](const auto &test) { return SymbolSetName(test.param).toStdString(); });

// Colours that least squares would put beyond the scale stay within it, and the glyph is then the
// one that shows the tile best with colours that can be shown. Of a faint dot and a full one, both
// fit a black part on white exactly, the faint one first; but only with an ink below black.
TEST(ShapeMatcher, ChoosesTheBestGlyphWithColoursWithinTheScale)
{
    std::array<float, kCoverageParts> pixels;
    pixels.fill(2.0f);
    const size_t part = 7 * kCoverageColumns; // the bottom left part
    TInkCoverage faint{}, dot{};
    faint[part] = 128;
    dot[part] = 255;
    TShapeTile tile;
    for (size_t k = 0; k < size_t(kCoverageParts); ++k)
        tile.Red[k] = tile.Green[k] = tile.Blue[k] = k == part ? 0.0f : 2 * 255.0f;

    const TShapedCell cell = TShapeMatcher({faint, dot}, pixels).Choose(tile);
    EXPECT_EQ(cell.Index, 1);
    EXPECT_EQ(cell.Ink, MakeColor(0, 0, 0));
    EXPECT_EQ(cell.Background, MakeColor(255, 255, 255));

    // With the faint dot alone, its ink stops at black and the background makes up what it can:
    // a shade darker than white for the part the dot leaves half light.
    const TShapedCell alone = TShapeMatcher({faint}, pixels).Choose(tile);
    EXPECT_EQ(alone.Ink, MakeColor(0, 0, 0));
    EXPECT_GE(RedOf(alone.Background), 250);
    EXPECT_LT(RedOf(alone.Background), 255);
}

// A glyph whose coverage does not follow the tile's edge would be given colours beyond the tile's
// own by least squares (a background lighter than the light side, an ink darker than the dark
// one); they stay within the colours the tile has.
TEST(ShapeMatcher, KeepsColoursWithinTheTilesOwn)
{
    std::array<float, kCoverageParts> pixels;
    pixels.fill(1.0f);
    TInkCoverage leftAndAHalf{};
    TShapeTile tile;
    for (int row = 0; row < kCoverageRows; ++row)
        for (int column = 0; column < kCoverageColumns; ++column) {
            const size_t k = size_t(row * kCoverageColumns + column);
            leftAndAHalf[k] = column < 4 ? 255 : column == 4 ? 128 : 0;
            tile.Red[k] = tile.Green[k] = tile.Blue[k] = column < 4 ? 50.0f : 200.0f;
        }
    const TShapedCell cell = TShapeMatcher({leftAndAHalf}, pixels).Choose(tile);
    for (TColor color : {cell.Ink, cell.Background}) {
        EXPECT_GE(RedOf(color), 50);
        EXPECT_LE(RedOf(color), 200);
    }
}

// Esc stops a shaped run after the tile under way, as it stops every run.
TEST(ShapedCellsRun, EscStopsTheRunAfterTheTileUnderWay)
{
    TCharList list;
    AddHalfBlocks(list);
    TImagePicture picture(SplitTiles(3, 3, Qt::black, Qt::white));
    TRecordingOutput output;
    output.OnCharacter = [&](int n) {
        if (n == 5)
            list.Cancel();
    };
    list.SetPicture(&picture);
    list.SetOutput(&output);
    list.UseColor = true;
    list.Rendering.Matching = TMatching::Shape;
    list.Convert();
    EXPECT_TRUE(list.Cancelled);
    EXPECT_EQ(list.Data.Rows.size(), 2u);
    EXPECT_EQ(list.Data.Rows[1].size(), 2u);
    EXPECT_EQ(output.Characters, 5);
}

} // namespace
