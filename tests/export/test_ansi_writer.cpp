/*
 * Renders small hand-made rows with AnsiText and compares the output byte for byte, so the order
 * of the codes inside an escape matters as much as their presence. The same rows go through
 * several colour depths, first with ink alone, then with styles, then with backgrounds passed as a
 * separate grid that may be shorter than the rows. The last test calls the nearest-colour lookups
 * directly, which explains the palette numbers in the expected texts.
 */
#include "ansi_writer.h"
#include "cells.h"

#include <gtest/gtest.h>

namespace {

// Deliberately not an exact cube colour: 205 is nearest to the cube level 215, so the 256-colour
// index is 16 + 6 * 4 = 40.
const TColor green = MakeColor(0, 205, 0);

// Two lines and the empty row a complete run ends with.
TRows TwoColourRows() { return {{Cell(U'a', red), Cell(U'b', red), Cell(U'\u2588', green)}, {Cell(U'c', red)}, {}}; }

} // namespace

TEST(AnsiText, EscapesOnlyWhereTheColourChangesAndResetsEveryLine)
{
    EXPECT_EQ(AnsiText(TwoColourRows(), TAnsiColors::TrueColor),
              QByteArray("\x1b[38;2;255;0;0mab\x1b[38;2;0;205;0m\xE2\x96\x88\x1b[0m\n"
                         "\x1b[38;2;255;0;0mc\x1b[0m\n"));
    EXPECT_EQ(AnsiText(TwoColourRows(), TAnsiColors::Palette256),
              QByteArray("\x1b[38;5;196mab\x1b[38;5;40m\xE2\x96\x88\x1b[0m\n\x1b[38;5;196mc\x1b[0m\n"));
    EXPECT_EQ(AnsiText(TwoColourRows(), TAnsiColors::Palette16),
              QByteArray("\x1b[91mab\x1b[32m\xE2\x96\x88\x1b[0m\n\x1b[91mc\x1b[0m\n"));
    // Even without colours each line ends in a reset.
    EXPECT_EQ(AnsiText(TwoColourRows(), TAnsiColors::None), QByteArray("ab\xE2\x96\x88\x1b[0m\nc\x1b[0m\n"));
}

TEST(AnsiText, StylesAreSwitchedOffByAResetThatKeepsTheColour)
{
    // A reset clears the colour along with the styles, so the red code 91 must follow each 0,
    // although the ink never changes in this row.
    const TRows rows = {{Cell(U'a', red, "BU"), Cell(U'b', red), Cell(U'c', red, "IS")}};
    EXPECT_EQ(AnsiText(rows, TAnsiColors::Palette16),
              QByteArray("\x1b[0;1;4;91ma\x1b[0;91mb\x1b[0;3;9;91mc\x1b[0m\n"));
}

TEST(AnsiText, CancelledRunKeepsItsPartialRowAndAnEmptyStoreWritesNothing)
{
    // No empty row ends these, and the last line is still written with its reset and line break.
    EXPECT_EQ(AnsiText(PlainRows({U"ab", U"c"}), TAnsiColors::None), QByteArray("ab\x1b[0m\nc\x1b[0m\n"));
    EXPECT_EQ(AnsiText(TRows(1), TAnsiColors::TrueColor), QByteArray());
}

// Cells coloured as --cells colours them: ink and background each set where they change, the
// background given up where the row's backgrounds end, and every line closed by a reset.
TEST(AnsiText, CellsWithBackgroundsCarryThemInEachColourDepth)
{
    const TColor blue = MakeColor(0, 0, 238);
    const TRows rows = {{Cell(U'a', red), Cell(U'b', red), Cell(U'c', green), Cell(U'd', green)},
                        {Cell(U'e', red, "B"), Cell(U'f', red)},
                        {}};
    // The first row has four cells but three backgrounds, so 'd' must return to the default
    // background with code 49. The second row starts on blue again and must state ink and
    // background anew, because the reset before the line break cleared both.
    const TBackgroundRows backgrounds = {{blue, green, green}, {blue, blue}};
    struct TCase {
        TAnsiColors Colors;
        QByteArray Text;
    } cases[] = {
        {TAnsiColors::TrueColor,
         "\x1b[38;2;255;0;0;48;2;0;0;238ma\x1b[48;2;0;205;0mb\x1b[38;2;0;205;0mc\x1b[49md\x1b[0m\n"
         "\x1b[0;1;38;2;255;0;0;48;2;0;0;238me\x1b[0;38;2;255;0;0;48;2;0;0;238mf\x1b[0m\n"},
        {TAnsiColors::Palette256,
         "\x1b[38;5;196;48;5;21ma\x1b[48;5;40mb\x1b[38;5;40mc\x1b[49md\x1b[0m\n"
         "\x1b[0;1;38;5;196;48;5;21me\x1b[0;38;5;196;48;5;21mf\x1b[0m\n"},
        {TAnsiColors::Palette16,
         "\x1b[91;44ma\x1b[42mb\x1b[32mc\x1b[49md\x1b[0m\n\x1b[0;1;91;44me\x1b[0;91;44mf\x1b[0m\n"},
        {TAnsiColors::None, "abcd\x1b[0m\n\x1b[0;1me\x1b[0mf\x1b[0m\n"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.Colors));
        EXPECT_EQ(AnsiText(rows, c.Colors, backgrounds), c.Text);
    }
    // Colours that share a palette entry need no escape between them.
    const TRows close = {{Cell(U'a', red), Cell(U'b', red)}};
    // Both blues come out as background 44, so 'b' follows 'a' directly: what counts is the code
    // written, not the cell's exact colour.
    EXPECT_EQ(AnsiText(close, TAnsiColors::Palette16, {{MakeColor(0, 0, 230), MakeColor(0, 0, 240)}}),
              QByteArray("\x1b[91;44mab\x1b[0m\n"));
}

TEST(AnsiPalette, NearestEntries)
{
    struct TCase {
        TColor Color;
        int Index256;
        int Index16;
    };
    // Black and white expect the cube's 16 and 231, not 0 and 15. For 200 the ramp's 198 (entry
    // 251) beats the cube's 215, and (20, 200, 200) goes to cube entry 16 + 6 * 4 + 4 = 44.
    const TCase cases[] = {
        {MakeColor(0, 0, 0), 16, 0},
        {MakeColor(255, 255, 255), 231, 15},
        {MakeColor(250, 10, 10), 196, 9},
        {MakeColor(95, 135, 175), 67, 8},
        {MakeColor(128, 128, 128), 244, 8},  // the grey ramp lies closer than the cube's 145
        {MakeColor(200, 200, 200), 251, 7},
        {MakeColor(10, 10, 120), 18, 4},
        {MakeColor(20, 200, 200), 44, 6},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "colour " << std::hex << c.Color);
        EXPECT_EQ(NearestPalette256(c.Color), c.Index256);
        EXPECT_EQ(NearestPalette16(c.Color), c.Index16);
    }
}
