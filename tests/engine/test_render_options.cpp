// The run options beside the classic matching: what each one changes in the cells a run makes.
#include "cell_colors.h"
#include "char_list.h"
#include "engine_fakes.h"
#include "glyph_matcher.h"
#include "symbol_sets.h"
#include "tile_ink.h"
#include "tone_diffuser.h"
#include "tone_levels.h"

#include <QPainter>
#include <bit>
#include <gtest/gtest.h>

namespace {

TFontDesc Courier10()
{
    TFontDesc font;
    font.Name = QStringLiteral("Courier");
    font.Size = 10;
    return font;
}

// A picture of whole tiles, white, with a black band over one part of every tile.
QImage BandedTiles(int cellWidth, int cellHeight, int columns, int rows, QRect bandInTile)
{
    QImage image = FilledImage(columns * (cellWidth + 1), rows * (cellHeight + 1), Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            painter.fillRect(bandInTile.translated(x * (cellWidth + 1), y * (cellHeight + 1)), Qt::black);
    return image;
}

struct TBandCase {
    const char *Name;
    bool InkAtTop; // which half of the tile is dark
};

class DetailMatching : public ::testing::TestWithParam<TBandCase> {};

// Glyphs measured in the real font: marks high in the cell and marks low in it. On a tile dark
// in one half, detail matching picks a glyph whose ink centre lies in that half.
TEST_P(DetailMatching, PicksAGlyphWhoseInkLiesWhereTheTileIsDark)
{
    TCharList list;
    list.SetFont(Courier10());
    list.AddCharSet(QStringLiteral(" '\"^`_.,-=~*"));
    const int w = list.CellWidth, h = list.CellHeight;
    const QRect band = GetParam().InkAtTop ? QRect(0, 0, w + 1, (h + 1) / 3) : QRect(0, 2 * (h + 1) / 3, w + 1, h);
    TImagePicture picture(BandedTiles(w, h, 3, 2, band));
    list.SetPicture(&picture);
    list.Rendering.Matching = TMatching::Detail;
    list.Convert();

    ASSERT_EQ(list.Data.Rows.size(), 3u);
    for (const TCell &cell : list.Data.Rows[0]) {
        const auto glyph = std::find_if(list.Chars.begin(), list.Chars.end(),
                                        [&](const auto &rec) { return rec->Ch == cell.Ch; });
        ASSERT_NE(glyph, list.Chars.end());
        SCOPED_TRACE(QString::fromUcs4(&cell.Ch, 1).toStdString());
        EXPECT_GT((*glyph)->Weight, 0);
        if (GetParam().InkAtTop)
            EXPECT_LT((*glyph)->CenterY, h / 2);
        else
            EXPECT_GE((*glyph)->CenterY, h / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Bands, DetailMatching,
                         ::testing::Values(TBandCase{"DarkTop", true}, TBandCase{"DarkBottom", false}),
                         [](const auto &test) { return std::string(test.param.Name); });

// Layouts are measured over the cell as text is shown, the line's whole height: a descender
// reaches the bottom row of parts, where a capital standing on the baseline leaves it blank.
TEST(DetailLayout, CoversTheLineHeightWithDescenders)
{
    TCharList list;
    list.SetFont(Courier10());
    list.AddCharSet(QStringLiteral("pP"));
    const auto bottomRowInk = [&](int index) {
        int sum = 0;
        for (int column = 0; column < kLayoutColumns; ++column)
            sum += list.Chars[size_t(index)]->Layout[size_t((kLayoutRows - 1) * kLayoutColumns + column)];
        return sum;
    };
    EXPECT_GT(bottomRowInk(0), 0);
    EXPECT_EQ(bottomRowInk(1), 0);
}

// Two glyphs of the same weight, one inked on the left, one on the right: the classic choice
// takes the first of equal ones whatever the tile, detail matching the one on the tile's side.
TEST(DetailMatchingTable, ChoosesBetweenGlyphsOfEqualWeightByWhereTheirInkLies)
{
    TCharList list;
    AddMeasured(list, U' ', 0);
    AddMeasured(list, U'R', 100);
    AddMeasured(list, U'L', 100);
    AddMeasured(list, U'#', 255);
    list.CellWidth = 8;
    list.CellHeight = 12;
    // Layouts to match the weights: R inked on its right half, L on its left, # all over.
    for (int row = 0; row < kLayoutRows; ++row) {
        for (int column = 0; column < kLayoutColumns / 2; ++column) {
            list.Chars[1]->Layout[size_t(row * kLayoutColumns + kLayoutColumns - 1 - column)] = 255;
            list.Chars[2]->Layout[size_t(row * kLayoutColumns + column)] = 255;
        }
    }
    list.Chars[3]->Layout.fill(255);
    TImagePicture picture(BandedTiles(8, 12, 2, 1, QRect(0, 0, 4, 13)));
    list.SetPicture(&picture);

    list.Convert();
    EXPECT_EQ(RowTexts(list.Data.Rows), QStringList({"RR", ""}));
    list.Rendering.Matching = TMatching::Detail;
    list.Convert();
    EXPECT_EQ(RowTexts(list.Data.Rows), QStringList({"LL", ""}));
}

// Seen from a distance, ink at the tile's height but a part aside shows the tile better than ink
// on the tile's side but a row off: of two such glyphs of equal weight, the first one that is
// listed, the one a row off, loses.
TEST(DetailMatcher, PrefersInkAtTheRightHeightToInkOnTheRightSide)
{
    TInkLayout blank{}, rowOff{}, partAside{}, full{};
    rowOff[size_t(kLayoutColumns)] = 255; // left part, second row
    partAside[1] = 255;                   // second part, top row
    full.fill(255);
    const TDetailMatcher matcher({blank, rowOff, partAside, full});
    TTileLayout tile{};
    tile[0] = 255; // the tile is dark in its top left part
    EXPECT_EQ(matcher.Choose(matcher.Tone(1), tile), 2);
}

// A set of few glyphs misses most tiles' tone by far, and the shape of its glyphs must not then
// lead it further off: a flat tile gets the striped glyph of about its tone, not an evenly inked
// one a fifth of the scale lighter that only looks flatter.
TEST(DetailMatcher, ASetOfFewTonesChoosesByTone)
{
    TInkLayout blank{}, even{}, striped{}, full{};
    even.fill(100);
    for (int row = 0; row < kLayoutRows; ++row)
        for (int column = 0; column < kLayoutColumns / 2; ++column)
            striped[size_t(row * kLayoutColumns + column)] = 255;
    full.fill(255);
    const TDetailMatcher matcher({blank, even, striped, full});
    TTileLayout flat;
    flat.fill(125);
    EXPECT_EQ(matcher.Choose(125, flat), 2);
}

// The 95 printable ASCII characters, measured in the real font.
void AddAscii(TCharList &list)
{
    QString ascii;
    for (char c = ' '; c <= '~'; ++c)
        ascii += QLatin1Char(c);
    list.SetFont(Courier10());
    list.AddCharSet(ascii);
}

// Without colour the grey modes use the set's whole range: black gets the heaviest glyph, and a
// light grey sky that covers much of the picture is drawn as the paper, not as a dotted texture
// of light glyphs (with diffusion neither).
TEST(GreyDetailTones, BlackIsTheHeaviestGlyphAndALightSkyThePaper)
{
    for (TDithering dithering : {TDithering::None, TDithering::Diffusion}) {
        TCharList list;
        AddAscii(list);
        const int w = list.CellWidth + 1, h = list.CellHeight + 1;
        // Columns of tiles: a light grey sky (half the picture), a ramp of greys, black.
        QImage image = FilledImage(20 * w, 10 * h, QColor(215, 215, 215));
        QPainter painter(&image);
        for (int x = 10; x < 18; ++x) {
            const int grey = 200 - (x - 10) * 25;
            painter.fillRect(x * w, 0, w, 10 * h, QColor(grey, grey, grey));
        }
        painter.fillRect(18 * w, 0, 2 * w, 10 * h, Qt::black);
        painter.end();
        TImagePicture picture(image);
        list.SetPicture(&picture);
        list.Rendering.Matching = TMatching::Detail;
        list.Rendering.Dithering = dithering;
        list.Convert();

        // The heaviest as the cell is shown, the whole line's height.
        std::vector<TInkLayout> layouts;
        for (const auto &rec : list.Chars)
            layouts.push_back(rec->Layout);
        const TDetailMatcher detail(layouts);
        int heaviest = 0;
        for (int i = 1; i < list.Count(); ++i)
            if (detail.Tone(i) > detail.Tone(heaviest))
                heaviest = i;
        const char32_t heaviestCh = list.Chars[size_t(heaviest)]->Ch;
        ASSERT_GE(list.Data.Rows.size(), 10u);
        for (int row = 0; row < 10; ++row) {
            const TRow &cells = list.Data.Rows[size_t(row)];
            SCOPED_TRACE(RowText(cells).toStdString());
            for (int column = 0; column < 10; ++column)
                EXPECT_EQ(cells[size_t(column)].Ch, U' ');
            EXPECT_EQ(cells[18].Ch, heaviestCh);
            EXPECT_EQ(cells[19].Ch, heaviestCh);
        }
    }
}

struct TDitherCase {
    const char *Name;
    TMatching Matching;
};

class Diffusion : public ::testing::TestWithParam<TDitherCase> {};

// A flat mid-grey over 120 x 90 tiles: with diffusion the glyphs' tones average out to the
// grey's within 2%, where the classic choice rounds every tile down to the glyph below it.
TEST_P(Diffusion, KeepsAFlatGreysAverageToneWithinTwoPercent)
{
    TCharList list;
    list.SetFont(Courier10());
    list.AddCharSet(QStringLiteral(". ,:;=+itIYVXRBMW"));
    const int tone = 255 - 140; // the weight of grey 140
    TImagePicture picture(FilledImage(120 * (list.CellWidth + 1), 90 * (list.CellHeight + 1), QColor(140, 140, 140)));
    list.SetPicture(&picture);
    list.Rendering.Matching = GetParam().Matching;
    list.Rendering.Dithering = TDithering::Diffusion;
    list.Convert();

    // Each glyph's tone as the run's matching sees it: detail matching over the cell as shown.
    std::vector<TInkLayout> layouts;
    for (const auto &rec : list.Chars)
        layouts.push_back(rec->Layout);
    const TDetailMatcher detail(layouts);
    const auto stretched = [&](char32_t ch) {
        for (int i = 0; i < list.Count(); ++i) {
            const TCharRec &rec = *list.Chars[size_t(i)];
            if (rec.Ch != ch)
                continue;
            if (GetParam().Matching == TMatching::Detail)
                return double(detail.Tone(i));
            return double(rec.Weight - list.MinWeight) * 255.0 / double(list.MaxWeight - list.MinWeight);
        }
        return -1.0;
    };
    double sum = 0;
    int cells = 0;
    for (const TRow &row : list.Data.Rows)
        for (const TCell &cell : row) {
            sum += stretched(cell.Ch);
            ++cells;
        }
    ASSERT_EQ(cells, 120 * 90);
    EXPECT_NEAR(sum / cells, tone, 0.02 * 255);
}

INSTANTIATE_TEST_SUITE_P(Matchings, Diffusion,
                         ::testing::Values(TDitherCase{"Classic", TMatching::Classic},
                                           TDitherCase{"Detail", TMatching::Detail}),
                         [](const auto &test) { return std::string(test.param.Name); });

// An error goes on to the tiles of its own area, the nearest one (to the right) taking the most,
// and stops at an edge: a tile of quite another tone receives nothing and keeps its own.
TEST(ToneDiffuser, CarriesAnErrorWithinItsAreaButNotAcrossAnEdge)
{
    TToneDiffuser diffuser(4, 12);
    diffuser.Spread(1, 100, 60); // the glyph came out 40 lighter than the tile
    const int right = diffuser.Wanted(2, 100) - 100;
    EXPECT_GT(right, 0);
    EXPECT_EQ(diffuser.Wanted(2, 200), 200);
    EXPECT_EQ(diffuser.Wanted(2, 70), 70);
    diffuser.NextRow();
    for (int column : {0, 1, 2}) {
        SCOPED_TRACE(column);
        const int below = diffuser.Wanted(column, 100) - 100;
        EXPECT_GT(below, 0);
        EXPECT_LT(below, right);
        EXPECT_EQ(diffuser.Wanted(column, 0), 0);
    }
    EXPECT_EQ(diffuser.Wanted(3, 100), 100);
}

// A limit holds what one tile hands on within that many tones, whatever it missed by.
TEST(ToneDiffuser, CarriesNoMoreThanItsLimit)
{
    TToneDiffuser diffuser(4, 16, 5);
    diffuser.Spread(1, 100, 20);
    EXPECT_GT(diffuser.Wanted(2, 100), 100);
    EXPECT_LE(diffuser.Wanted(2, 100), 105);
    diffuser.Spread(2, 100, 250);
    EXPECT_GE(diffuser.Wanted(3, 100), 95);
}

struct TDotSetCase {
    TSymbolSet Set;
    // The glyphs of a tile dark in its left half, dark in its top half, black and white.
    std::array<char32_t, 4> Glyphs;
};

class PlacedDots : public ::testing::TestWithParam<TDotSetCase> {};

// A set with every pattern of dots, diffused: each dot is inked where the tile is dark under it,
// so a tile dark in its left half gets the left column of dots and one dark above the top half
// of them; black gets every dot and white none.
TEST_P(PlacedDots, InkWhereTheTileIsDark)
{
    TCharList list;
    list.SetFont(Courier10());
    list.AddCharSet(SymbolSetChars(GetParam().Set));
    const int w = list.CellWidth + 1, h = list.CellHeight + 1;
    const int half = PartOfSpan(w, kLayoutColumns, kLayoutColumns / 2).First;
    const int top = PartOfSpan(h, kLayoutRows, kLayoutRows / 2).First;
    QImage image = FilledImage(8 * w, 3 * h, Qt::white);
    QPainter painter(&image);
    for (int x = 0; x < 8; x += 4) {
        painter.fillRect(x * w, 0, half, 3 * h, Qt::black);
        for (int y = 0; y < 3; ++y)
            painter.fillRect((x + 1) * w, y * h, w, top, Qt::black);
        painter.fillRect((x + 2) * w, 0, w, 3 * h, Qt::black);
    }
    painter.end();
    TImagePicture picture(image);
    list.SetPicture(&picture);
    list.Rendering.Matching = TMatching::Detail;
    list.Rendering.Dithering = TDithering::Diffusion;
    list.Convert();

    ASSERT_GE(list.Data.Rows.size(), 3u);
    for (int row = 0; row < 3; ++row) {
        const TRow &cells = list.Data.Rows[size_t(row)];
        SCOPED_TRACE(RowText(cells).toStdString());
        ASSERT_EQ(cells.size(), 8u);
        for (size_t column = 0; column < cells.size(); ++column)
            EXPECT_EQ(cells[column].Ch, GetParam().Glyphs[column % 4]);
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, PlacedDots,
                         ::testing::Values(TDotSetCase{TSymbolSet::Braille, {U'\u2847', U'\u281B', U'\u28FF', U'\u2800'}},
                                           TDotSetCase{TSymbolSet::Octants, {U'\u258C', U'\u2580', U'\u2588', U' '}}),
                         [](const auto &test) { return SymbolSetName(test.param.Set).toStdString(); });

// Over a flat grey the placed dots keep its tone within 1% of a dot; a grey close to white is
// drawn as the paper and one close to black as solid ink, not as single dots or holes.
TEST(ToneDiffuser, PlacedDotsKeepAFlatGreysToneAndLeaveTheEndsClean)
{
    const struct {
        int Tone;
        double Inked; // the share of dots inked
        double Within;
    } greys[] = {{20, 0.0, 0.0}, {64, 64 / 255.0, 0.01}, {128, 128 / 255.0, 0.01},
                 {192, 192 / 255.0, 0.01}, {235, 1.0, 0.0}};
    for (const auto &grey : greys) {
        SCOPED_TRACE(grey.Tone);
        const int columns = 60, rows = 40;
        TToneDiffuser diffuser(columns, kToneCarriedError);
        TDotTones tones;
        tones.fill(grey.Tone);
        int inked = 0;
        for (int row = 0; row < rows; ++row, diffuser.NextRow())
            for (int column = 0; column < columns; ++column)
                inked += std::popcount(unsigned(diffuser.PlaceDots(column, tones)));
        EXPECT_NEAR(double(inked) / (columns * rows * kDots), grey.Inked, grey.Within);
    }
}

// A dot's miss goes on to the dots after it, in the tile to the right and in the row below too:
// a dot short of half way alone is inked with what a neighbour missed.
TEST(ToneDiffuser, PlacedDotsCarryTheirErrorAcrossTiles)
{
    constexpr int kShort = 100;
    TDotTones topLeft{}, bottomLeft{}, rightColumn{};
    topLeft[0] = kShort;
    bottomLeft[(kDotRows - 1) * kDotColumns] = kShort;
    for (int row = 0; row < kDotRows; ++row)
        rightColumn[size_t(row * kDotColumns + kDotColumns - 1)] = kShort;
    TToneDiffuser alone(3, kToneCarriedError);
    EXPECT_EQ(alone.PlaceDots(1, topLeft), 0);

    TToneDiffuser acrossTiles(3, kToneCarriedError);
    acrossTiles.PlaceDots(0, rightColumn);
    EXPECT_EQ(acrossTiles.PlaceDots(1, topLeft) & 1, 1);

    TToneDiffuser acrossRows(3, kToneCarriedError);
    EXPECT_EQ(acrossRows.PlaceDots(1, bottomLeft), 0);
    acrossRows.NextRow();
    EXPECT_EQ(acrossRows.PlaceDots(1, topLeft) & 1, 1);
}

// Coloured cells: every cell gets its tile's colour as background, in the rows and in the text
// window, and an ink that differs from it; without the option no cell has a background at all.
TEST(ColouredCells, EachCellCarriesItsTilesColourAsBackground)
{
    TCharList list;
    AddMeasured(list, U' ', 0);
    AddMeasured(list, U'#', 255);
    list.CellWidth = 8;
    list.CellHeight = 12;
    QImage image = FilledImage(18, 13, QColor(200, 30, 40));
    QPainter(&image).fillRect(9, 0, 9, 13, QColor(20, 40, 160));
    TImagePicture picture(image);
    TRecordingOutput output;
    list.SetPicture(&picture);
    list.SetOutput(&output);
    list.UseColor = true;

    list.Convert();
    EXPECT_TRUE(list.Data.Backgrounds.empty());
    EXPECT_FALSE(output.Calls.join(' ').contains("background"));

    list.Rendering.ColorCells = true;
    list.Convert();
    const TColor red = MakeColor(200, 30, 40), blue = MakeColor(20, 40, 160);
    ASSERT_EQ(list.Data.Backgrounds.size(), 1u);
    EXPECT_EQ(list.Data.Backgrounds[0], TBackgroundRow({red, blue}));
    EXPECT_NE(list.Data.Rows[0][0].Color(), red);
    EXPECT_NE(list.Data.Rows[0][1].Color(), blue);
    EXPECT_EQ(output.Calls.filter("background"), QStringList({"background 281ec8", "background a02814"}));

    list.UseColor = false; // a monochrome run colours the cells in the tiles' greys
    list.Convert();
    EXPECT_EQ(list.Data.Backgrounds[0][0], GreyOfTone(255 - (200 + 30 + 40) / 3));
}

struct TCellCase {
    const char *Name;
    TColor Tile;
    double Coverage;
    bool InkDarker;
};

class CellColours : public ::testing::TestWithParam<TCellCase> {};

// Seen from a distance a cell is its background and its ink mixed by the glyph's coverage: that
// mix gives the tile's colour, while the ink stays a visible shade of the background, darker on a
// light tile and lighter on a dark one.
TEST_P(CellColours, BackgroundAndInkMixToTheTilesColour)
{
    const TCellCase c = GetParam();
    const TCellColors colors = ColorsForCell(c.Tile, c.Coverage);
    const auto mix = [&](int (*channel)(TColor)) {
        return channel(colors.Background) * (1 - c.Coverage) + channel(colors.Ink) * c.Coverage;
    };
    EXPECT_NEAR(mix(RedOf), RedOf(c.Tile), 1.0);
    EXPECT_NEAR(mix(GreenOf), GreenOf(c.Tile), 1.0);
    EXPECT_NEAR(mix(BlueOf), BlueOf(c.Tile), 1.0);
    const auto sum = [](TColor x) { return RedOf(x) + GreenOf(x) + BlueOf(x); };
    if (c.InkDarker)
        EXPECT_LT(sum(colors.Ink), sum(colors.Background) - 30);
    else
        EXPECT_GT(sum(colors.Ink), sum(colors.Background) + 30);
}

INSTANTIATE_TEST_SUITE_P(
    Tiles, CellColours,
    ::testing::Values(TCellCase{"Light", MakeColor(240, 220, 200), 0.2, true},
                      TCellCase{"NearWhite", MakeColor(250, 250, 250), 0.1, true},
                      TCellCase{"Mid", MakeColor(120, 160, 90), 0.3, true},
                      TCellCase{"Dark", MakeColor(10, 20, 30), 0.2, false},
                      TCellCase{"BlackWithFaintInk", MakeColor(0, 0, 8), 0.05, false},
                      TCellCase{"FullCell", MakeColor(200, 30, 40), 1.0, true}),
    [](const auto &test) { return std::string(test.param.Name); });

// A glyph without ink leaves the cell to its background, which is then the tile's colour.
TEST(ColouredCells, AnEmptyGlyphsCellIsTheTilesColour)
{
    EXPECT_EQ(ColorsForCell(MakeColor(10, 20, 30), 0.0).Background, MakeColor(10, 20, 30));
    EXPECT_EQ(ColorsForCell(MakeColor(240, 220, 200), 0.0).Background, MakeColor(240, 220, 200));
}

struct TTileCase {
    const char *Name;
    int Width;
    int Height;
};

class TileReader : public ::testing::TestWithParam<TTileCase> {};

// A tile's layout is the tone of each of its parts, whether the reader takes it from the parts'
// sums (at the picture's edges) or straight from its bands inside the picture.
void ExpectLayoutOfParts(const TTileReader &reader, int left, const TTileInk &ink)
{
    std::array<TTileSums, kLayoutParts> parts;
    reader.ReadParts(left, parts.data());
    for (size_t k = 0; k < parts.size(); ++k)
        EXPECT_EQ(ink.Layout[k], WeightOf(parts[k])) << "part " << k << " of the tile at " << left;
}

// Parts of many pixels, whose tones are a quotient rounded down of large sums: of noise, and of
// flat areas of one grey, whose quotients are whole numbers.
TEST(TileReaderLayout, IsEachPartsToneForLargeTiles)
{
    QImage image(1300, 1100, QImage::Format_RGB32);
    quint32 noise = 12345;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            noise = noise * 1103515245u + 12345u;
            const int grey = (x / 160 * 37 + y / 200 * 91) % 256;
            image.setPixel(x, y, x < 650 ? QRgb(noise >> 8) : qRgb(grey, grey, grey));
        }
    const TPixels pixels(image);
    for (const QSize tile : {QSize(1200, 1000), QSize(333, 245), QSize(61, 97), QSize(4, 6)}) {
        TTileReader reader(tile.width(), tile.height(), true);
        for (int top = 0; top < image.height(); top += tile.height()) {
            reader.Load(pixels, top);
            for (int left = 0; left < image.width(); left += tile.width())
                ExpectLayoutOfParts(reader, left, reader.Read(left));
        }
    }
}

// Whatever the tile size, including tiles smaller than the layout grid whose parts overlap, the
// reader's sums are exactly the tile's, so a tile's tone is the classic run's.
TEST_P(TileReader, SumsEqualTheWholeTileAtEverySize)
{
    QImage image(23, 17, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 11 % 256, y * 13 % 256, (x * y) % 256));
    const TPixels pixels(image);
    const int w = GetParam().Width, h = GetParam().Height;
    for (bool layout : {false, true}) {
        TTileReader reader(w, h, layout);
        for (int top = 0; top < image.height(); top += h) {
            reader.Load(pixels, top);
            for (int left = 0; left < image.width(); left += w) {
                const TTileSums expected = SumTile(pixels, QRect(left, top, w, h));
                const TTileInk ink = reader.Read(left);
                const TTileSums got = ink.Sums;
                EXPECT_EQ(got.Count, expected.Count);
                EXPECT_EQ(got.Red, expected.Red);
                EXPECT_EQ(got.Green, expected.Green);
                EXPECT_EQ(got.Blue, expected.Blue);
                if (layout)
                    ExpectLayoutOfParts(reader, left, ink);
            }
        }
    }
    // On the finer grid of shaped cells too, each part is its own rectangle of the tile.
    TTileReader reader(w, h, kCoverageColumns, kCoverageRows);
    std::array<TTileSums, kCoverageParts> parts;
    reader.Load(pixels, 0);
    const TTileSums whole = reader.ReadParts(w, parts.data());
    EXPECT_EQ(whole.Green, SumTile(pixels, QRect(w, 0, w, h)).Green);
    const TPartSpan xs = PartOfSpan(w, kCoverageColumns, 7), ys = PartOfSpan(h, kCoverageRows, 7);
    const TTileSums corner = SumTile(pixels, QRect(w + xs.First, ys.First, xs.End - xs.First, ys.End - ys.First));
    EXPECT_EQ(parts.back().Red, corner.Red);
    EXPECT_EQ(parts.back().Count, corner.Count);
    // The parts' darkness and as floats, for tiles inside the picture and across its right and
    // bottom edges.
    for (int top = 0; top < image.height(); top += h) {
        reader.Load(pixels, top);
        for (int left = 0; left < image.width(); left += w) {
            const TTileSums expected = reader.ReadParts(left, parts.data());
            std::array<float, kCoverageParts> red, green, blue;
            std::array<int, kCoverageParts> darkness;
            const TTileSums darkWhole = reader.ReadPartDarkness(left, darkness.data());
            EXPECT_EQ(darkWhole.Red, expected.Red);
            EXPECT_EQ(darkWhole.Count, expected.Count);
            for (size_t k = 0; k < parts.size(); ++k)
                EXPECT_EQ(darkness[k], WeightOf(parts[k])) << "part " << k << " of the tile at " << left << ", " << top;
            const TTileSums got = reader.ReadPartChannels(left, red.data(), green.data(), blue.data());
            EXPECT_EQ(got.Count, expected.Count);
            EXPECT_EQ(got.Red, expected.Red);
            EXPECT_EQ(got.Green, expected.Green);
            EXPECT_EQ(got.Blue, expected.Blue);
            for (size_t k = 0; k < parts.size(); ++k) {
                EXPECT_EQ(red[k], float(parts[k].Red)) << "part " << k << " of the tile at " << left << ", " << top;
                EXPECT_EQ(green[k], float(parts[k].Green)) << "part " << k;
                EXPECT_EQ(blue[k], float(parts[k].Blue)) << "part " << k;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TileReader,
                         ::testing::Values(TTileCase{"OnePixel", 1, 1}, TTileCase{"TwoByThree", 2, 3},
                                           TTileCase{"Courier", 9, 14}, TTileCase{"Odd", 5, 7},
                                           TTileCase{"EightColumns", 8, 8}, TTileCase{"ElevenColumns", 11, 8}),
                         [](const auto &test) { return std::string(test.param.Name); });

// The levels stretch a picture's tones to the full range, ignoring the lightest tiles (here 15%
// of the span, the most they clip) and the darkest 2%, and leave a nearly flat picture alone.
TEST(ToneLevels, StretchTheTonesOfThePictureButNotOfAFlatOne)
{
    QImage ramp(100, 10, QImage::Format_RGB32);
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 10; ++y) {
            const int grey = x == 0 ? 0 : x == 99 ? 255 : 180 - (x - 1) * 80 / 97; // tones 75 to 155
            ramp.setPixel(x, y, qRgb(grey, grey, grey));
        }
    const TToneLevels levels = TToneLevels::Measure(TPixels(ramp), 1, 1);
    EXPECT_EQ(levels.Map(75), 0);
    EXPECT_EQ(levels.Map(86), 0);
    EXPECT_GT(levels.Map(88), 0);
    EXPECT_EQ(levels.Map(154), 255);
    EXPECT_NEAR(levels.Map(120), 127, 2);
    EXPECT_EQ(levels.Map(0), 0);
    EXPECT_EQ(levels.Map(255), 255);

    const QImage flat = FilledImage(40, 40, QColor(120, 130, 125));
    const TToneLevels none = TToneLevels::Measure(TPixels(flat), 4, 4);
    for (int tone : {0, 100, 255})
        EXPECT_EQ(none.Map(tone), tone);
}

// A light grey area that covers a quarter of the picture becomes the paper, though a few tiles
// are whiter still.
TEST(ToneLevels, ALightAreaBecomesThePaper)
{
    QImage picture(100, 1, QImage::Format_RGB32);
    for (int x = 0; x < 100; ++x) {
        const int weight = x < 2 ? 0 : x < 27 ? 30 : 60 + (x - 27) * 180 / 72;
        picture.setPixel(x, 0, qRgb(255 - weight, 255 - weight, 255 - weight));
    }
    const TToneLevels levels = TToneLevels::Measure(TPixels(picture), 1, 1);
    EXPECT_EQ(levels.Map(30), 0);
    EXPECT_GT(levels.Map(40), 0);
    EXPECT_EQ(levels.Map(240), 255);
}

// Shared among threads, the rows of tiles give the levels one thread gives, whatever the share.
TEST(ToneLevels, AreTheSameOnAnyNumberOfThreads)
{
    QImage picture(2003, 1201, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const int grey = 40 + (x * 3 + y) % 700 / 4;
            picture.setPixel(x, y, qRgb(grey, grey, grey));
        }
    const TPixels pixels(picture);
    for (TToneLevels::TLightAreas light : {TToneLevels::TLightAreas::AsPaper, TToneLevels::TLightAreas::Kept}) {
        const TToneLevels one = TToneLevels::Measure(pixels, 9, 14, light, TToneClips(), 1);
        EXPECT_NE(one.Map(60), 60) << "the picture's tones are stretched";
        for (int threads : {2, 3, 16, 500}) {
            const TToneLevels many = TToneLevels::Measure(pixels, 9, 14, light, TToneClips(), threads);
            for (int tone = 0; tone < 256; ++tone)
                ASSERT_EQ(many.Map(tone), one.Map(tone)) << threads << " threads, tone " << tone;
        }
    }
}

} // namespace
