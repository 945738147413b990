#include "ansi_writer.h"
#include "cells.h"

#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(AnsiText(TwoColourRows(), TAnsiColors::None), QByteArray("ab\xE2\x96\x88\x1b[0m\nc\x1b[0m\n"));
}

TEST(AnsiText, StylesAreSwitchedOffByAResetThatKeepsTheColour)
{
    const TRows rows = {{Cell(U'a', red, "BU"), Cell(U'b', red), Cell(U'c', red, "IS")}};
    EXPECT_EQ(AnsiText(rows, TAnsiColors::Palette16),
              QByteArray("\x1b[0;1;4;91ma\x1b[0;91mb\x1b[0;3;9;91mc\x1b[0m\n"));
}

TEST(AnsiText, CancelledRunKeepsItsPartialRowAndAnEmptyStoreWritesNothing)
{
    EXPECT_EQ(AnsiText(PlainRows({U"ab", U"c"}), TAnsiColors::None), QByteArray("ab\x1b[0m\nc\x1b[0m\n"));
    EXPECT_EQ(AnsiText(TRows(1), TAnsiColors::TrueColor), QByteArray());
}

TEST(AnsiPalette, NearestEntries)
{
    struct TCase {
        TColor Color;
        int Index256;
        int Index16;
    };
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
