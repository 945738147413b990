/*
 * Checks the bytes PlainText writes: each row becomes its characters in UTF-8 followed by CR LF,
 * with no styling, colours or byte-order mark.
 */
#include "cells.h"
#include "text_writer.h"

#include <gtest/gtest.h>

TEST(PlainText, NeverFilledStoreIsOneLineBreak)
{
    EXPECT_EQ(PlainText(TRows(1)), QByteArray("\r\n"));
}

TEST(PlainText, KeepsOnlyTheCharacters)
{
    // Zero colour bytes and style flags belong to the cell, not to the text.
    const TRows rows = {{Cell(U'a', red, "BUIS"), Cell(U'b')}, {Cell(U'c'), Cell(U' ', MakeColor(9, 0, 0))}, {}};

    EXPECT_EQ(PlainText(rows), QByteArray("ab\r\nc \r\n\r\n"));
}

TEST(PlainText, CancelledRunEndsWithThePartialRow)
{
    EXPECT_EQ(PlainText(PlainRows({U"abc", U"def", U"gh"})), QByteArray("abc\r\ndef\r\ngh\r\n"));
}

TEST(PlainText, IsUtf8WithoutByteOrderMark)
{
    TRows rows = PlainRows({U"\u00e9\u2588\U0001F600"});
    // A value past 0x10FFFF and a lone surrogate are not valid characters; each becomes U+FFFD,
    // the three bytes EF BF BD.
    rows[0].push_back(Cell(char32_t(0x110000)));
    rows[0].push_back(Cell(char32_t(0xD800)));

    EXPECT_EQ(PlainText(rows), QByteArray("\xC3\xA9\xE2\x96\x88\xF0\x9F\x98\x80"
                                          "\xEF\xBF\xBD\xEF\xBF\xBD\r\n"));
}
