// Shaped cells for a terminal of 16 or 256 colours: ink and background chosen among the colours
// it shows.
#include "cell_palette.h"
#include "char_list.h"
#include "engine_fakes.h"
#include "run_setup.h"
#include "shape_matcher.h"

#include <gtest/gtest.h>
#include <set>

namespace {

std::set<TColor> ColorsShownIn(TAnsiColors colors)
{
    std::set<TColor> shown;
    for (int i = colors == TAnsiColors::Palette16 ? 0 : 16; i < (colors == TAnsiColors::Palette16 ? 16 : 256); ++i)
        shown.insert(PaletteColor(i));
    return shown;
}

// Even coverages (a blank, shades of a quarter, a half, three quarters, a full block): a cell
// of one of them is flat, its colour the mix of ink and background by the coverage, so that a
// flat tile's best cell is the mix nearest the tile, whatever the blur it is judged under.
const std::vector<int> kShares = {0, 64, 128, 191, 255};

std::vector<TInkCoverage> EvenCoverages()
{
    std::vector<TInkCoverage> coverages;
    for (int share : kShares) {
        TInkCoverage c;
        c.fill(quint8(share));
        coverages.push_back(c);
    }
    return coverages;
}

double MixError(TColor tile, int share, TColor ink, TColor background)
{
    const auto channel = [&](int t, int a, int b) {
        const double mixed = b + (a - b) * (share / 255.0);
        return (mixed - t) * (mixed - t);
    };
    return channel(RedOf(tile), RedOf(ink), RedOf(background)) +
           channel(GreenOf(tile), GreenOf(ink), GreenOf(background)) +
           channel(BlueOf(tile), BlueOf(ink), BlueOf(background));
}

// The least error any glyph and pair of the palette's colours leaves on a flat tile.
double BestMixError(TColor tile, const std::set<TColor> &shown)
{
    double best = 1e18;
    for (int share : kShares)
        for (TColor ink : shown)
            for (TColor background : shown)
                best = std::min(best, MixError(tile, share, ink, background));
    return best;
}

double NearestError(TColor tile, const std::set<TColor> &shown)
{
    double best = 1e18;
    for (TColor c : shown)
        best = std::min(best, MixError(tile, 0, c, c));
    return best;
}

TShapeTile FlatTile(TColor color, const std::array<float, kCoverageParts> &pixels)
{
    TShapeTile tile;
    for (size_t k = 0; k < size_t(kCoverageParts); ++k) {
        tile.Red[k] = float(RedOf(color)) * pixels[k];
        tile.Green[k] = float(GreenOf(color)) * pixels[k];
        tile.Blue[k] = float(BlueOf(color)) * pixels[k];
    }
    return tile;
}

} // namespace

// Colours between the palette's are shown by a mix of two of them rather than by the nearest one:
// with 16 colours the cell is the best mix of any pair (a search of every glyph and pair), with
// 256 no worse than the nearest colour, and both colours are always the terminal's own, so that
// nothing is rounded after the choice. With light ink asked for, the ink is never the darker.
TEST(ShapeMatcherInPalette, ShowsAFlatTileByTheBestMixOfThePalettesColours)
{
    std::array<float, kCoverageParts> pixels;
    pixels.fill(2.0f);
    const std::vector<TColor> tiles = {MakeColor(255, 150, 0), MakeColor(120, 60, 30), MakeColor(90, 140, 200),
                                       MakeColor(128, 128, 128), MakeColor(0, 0, 0), MakeColor(250, 240, 230)};
    for (TAnsiColors colors : {TAnsiColors::Palette16, TAnsiColors::Palette256})
        for (TInkSide side : {TInkSide::Either, TInkSide::Lighter}) {
            const std::unique_ptr<TCellPalette> palette = TerminalPalette(colors);
            const std::set<TColor> shown = ColorsShownIn(colors);
            const TShapeMatcher matcher(EvenCoverages(), pixels, side);
            for (TColor tile : tiles) {
                SCOPED_TRACE(testing::Message() << "colours " << int(colors) << ", ink side " << int(side)
                                                << ", tile " << std::hex << tile);
                const TShapedCell cell = matcher.ChooseInPalette(FlatTile(tile, pixels), {}, *palette);
                EXPECT_TRUE(shown.count(cell.Ink));
                EXPECT_TRUE(shown.count(cell.Background));
                const double error = MixError(tile, kShares[size_t(cell.Index)], cell.Ink, cell.Background);
                EXPECT_LE(error, NearestError(tile, shown) + 1e-6);
                if (colors == TAnsiColors::Palette16 && side == TInkSide::Either) {
                    EXPECT_NEAR(error, BestMixError(tile, shown), 1e-3);
                }
                if (side == TInkSide::Lighter && cell.Index > 0 && cell.Index + 1 < int(kShares.size())) {
                    EXPECT_GE(RedOf(cell.Ink) * 299 + GreenOf(cell.Ink) * 587 + BlueOf(cell.Ink) * 114,
                              RedOf(cell.Background) * 299 + GreenOf(cell.Background) * 587 +
                                  BlueOf(cell.Background) * 114);
                }
            }
        }
}

// Only outputs that round colours have a palette: a 24-bit terminal's run chooses as before.
TEST(ShapeMatcherInPalette, OnlyTerminalsOf16Or256ColoursHaveOne)
{
    EXPECT_TRUE(TerminalPalette(TAnsiColors::Palette16));
    EXPECT_TRUE(TerminalPalette(TAnsiColors::Palette256));
    EXPECT_FALSE(TerminalPalette(TAnsiColors::TrueColor));
    EXPECT_FALSE(TerminalPalette(TAnsiColors::None));
}

// A run set up for a 16-colour terminal gives every cell, diffused or not, the terminal's own
// colours, and shows an orange between them as a mix of two.
TEST(ShapeMatcherInPalette, ARunSetUpForATerminalGivesItsColours)
{
    TCharList list;
    for (int share : kShares)
        AddMeasured(list, char32_t(U'a' + list.Count()), share);
    const std::vector<TInkCoverage> coverages = EvenCoverages();
    for (size_t i = 0; i < coverages.size(); ++i)
        list.Chars[i]->Coverage = coverages[i];
    list.CellWidth = 8;
    list.CellHeight = 12;
    TImagePicture picture(FilledImage(4 * 9, 3 * 13, QColor(255, 150, 0)));
    list.SetPicture(&picture);
    const std::set<TColor> shown = ColorsShownIn(TAnsiColors::Palette16);
    for (TDithering dithering : {TDithering::None, TDithering::Diffusion}) {
        TRenderOptions rendering;
        rendering.Matching = TMatching::Shape;
        rendering.Dithering = dithering;
        TRunSetup setup(true, rendering, {}, 1);
        setup.ShowIn(TAnsiColors::Palette16);
        setup.ApplyTo(list);
        list.Convert();
        ASSERT_EQ(list.Data.Backgrounds.size(), 3u);
        for (size_t row = 0; row < 3; ++row)
            for (size_t column = 0; column < 4; ++column) {
                EXPECT_TRUE(shown.count(list.Data.Rows[row][column].Color()));
                EXPECT_TRUE(shown.count(list.Data.Backgrounds[row][column]));
            }
        EXPECT_NE(list.Data.Rows[0][0].Color(), list.Data.Backgrounds[0][0]);
    }
}
