/*
 * Checks the store a conversion fills: rows of cells that grow at the end, with each change passed
 * on to a text output if one is attached. AddCell appends to the last row, NewRow opens the next
 * and Clear goes back to a single empty row, so there is a last row to append to from the start.
 * The tests compare the rows with the calls a recording output logs, as the two must stay in step.
 */
#include "char_list.h"
#include "engine_fakes.h"

#include <gtest/gtest.h>

namespace {

// The record's own style stays at its default, because AddCell takes the style as a separate
// argument.
TCharRec Glyph(char32_t ch)
{
    TCharRec rec;
    rec.Ch = ch;
    return rec;
}

// The flags string needs four characters, in the order of the TCellStyle constructor; 'T' sets a
// flag and anything else leaves it off.
TCell Cell(char32_t ch, const char *flags, int red, int green, int blue)
{
    const TCellStyle style(flags[0] == 'T', flags[1] == 'T', flags[2] == 'T', flags[3] == 'T');
    return TCell{ch, style, quint8(red), quint8(green), quint8(blue)};
}

} // namespace

TEST(GeneratedData, StartsWithOneEmptyRowAndACourierNewHtmlFont)
{
    TGeneratedData data;
    ASSERT_EQ(data.Rows.size(), 1u);
    EXPECT_TRUE(data.Rows[0].empty());
    EXPECT_EQ(data.Output, nullptr);
    EXPECT_EQ(data.HtmlFont.Name, QStringLiteral("Courier New"));
}

TEST(GeneratedData, CellsCarryTheCharacterFlagsAndRawColourBytes)
{
    TGeneratedData data;
    data.AddCell(Glyph(U'i'), TCellStyle(false, false, false, false), MakeColor(64, 128, 255));
    data.AddCell(Glyph(U'#'), TCellStyle(false, false, false, false), MakeColor(0, 0, 0));
    // Red is the lowest byte of a colour, so 0x010203 splits into red 3, green 2 and blue 1. The
    // top byte, 0xAB, must not leak into any channel.
    data.AddCell(Glyph(U'W'), TCellStyle(true, false, true, false), 0xAB010203u);
    data.AddCell(Glyph(U'x'), TCellStyle(false, true, false, true), MakeColor(1, 2, 3));
    data.AddCell(Glyph(U'\u00e9'), TCellStyle(true, true, true, true), MakeColor(255, 255, 255));

    const TRow expected = {
        Cell(U'i', "FFFF", 64, 128, 255),
        Cell(U'#', "FFFF", 0, 0, 0),
        Cell(U'W', "TFTF", 3, 2, 1),
        Cell(U'x', "FTFT", 1, 2, 3),
        Cell(U'\u00e9', "TTTT", 255, 255, 255),
    };
    ASSERT_EQ(data.Rows.size(), 1u);
    EXPECT_EQ(data.Rows[0], expected);
}

TEST(GeneratedData, MirrorsEveryCellIntoTheOutputWithItsStyleAndColour)
{
    TRecordingOutput output;
    TGeneratedData data;
    data.SetOutput(&output);
    EXPECT_EQ(data.Output, &output);

    data.Clear();
    data.AddCell(Glyph(U'a'), TCellStyle(true, false, false, true), MakeColor(0x11, 0x22, 0x33));
    data.AddCell(Glyph(U'b'), TCellStyle(false, true, true, false), MakeColor(0, 0, 0));
    data.NewRow();

    // Style and colour come before the character they apply to, and are sent again for the next
    // one. The colour is logged as one hex number with blue first, so 0x11, 0x22, 0x33 reads
    // 332211.
    EXPECT_EQ(output.Calls, QStringList({"empty", "style TFFT", "color 332211", "char a", "style FTTF",
                                         "color 000000", "char b", "line"}));
}

// The break after the last line is what leaves the third, empty row in the store, while the text
// just ends in a line break.
TEST(GeneratedData, TwoRowsOfThreeGiveTwoLinesEachEndedByALineBreak)
{
    TRecordingOutput output;
    TGeneratedData data;
    data.SetOutput(&output);
    data.Clear();
    for (const char *row : {"abc", "def"}) {
        for (const char *c = row; *c; ++c)
            data.AddCell(Glyph(char32_t(*c)), TCellStyle(false, false, false, false), 0);
        data.NewRow();
    }
    EXPECT_EQ(RowTexts(data.Rows), QStringList({"abc", "def", ""}));
    EXPECT_EQ(output.Text, QStringLiteral("abc\r\ndef\r\n"));

    data.Clear();
    ASSERT_EQ(data.Rows.size(), 1u);
    EXPECT_TRUE(data.Rows[0].empty());
    EXPECT_TRUE(output.Text.isEmpty());
}

// The output is optional: with none set, the same calls must work on the rows alone.
TEST(GeneratedData, WithoutAnOutputOnlyTheRowsChange)
{
    TGeneratedData data;
    data.AddCell(Glyph(U'a'), TCellStyle(false, false, false, false), 0);
    data.NewRow();
    data.AddCell(Glyph(U'b'), TCellStyle(false, false, false, false), 0);
    EXPECT_EQ(RowTexts(data.Rows), QStringList({"a", "b"}));
    data.Clear();
    EXPECT_EQ(RowTexts(data.Rows), QStringList({""}));
}

TEST(GeneratedData, TheCharListHandsItsOutputToTheStore)
{
    TRecordingOutput output;
    TCharList list;
    list.SetOutput(&output);
    EXPECT_EQ(list.Data.Output, &output);
}
