#pragma once

// A page for the picture writers whose every cell shows one colour wherever a reader looks at its
// middle: full blocks in their own colours, and spaces on backgrounds of their own.

#include "cell_picture.h"
#include "cells.h"

#include <QFontMetricsF>
#include <QImage>
#include <gtest/gtest.h>

#include <cmath>

inline const TColor pictureBlue = MakeColor(0x10, 0x30, 0xC0);
inline const TColor pictureGreen = MakeColor(0x20, 0xA0, 0x40);
inline const TColor picturePage = MakeColor(0xF0, 0xE8, 0xD8);

struct TPicturePage {
    TRows Rows;
    TBackgroundRows Backgrounds;
    TFontDesc Font;
};

inline TPicturePage ColourCellsPage()
{
    TPicturePage page;
    page.Font.Name = QStringLiteral("Courier New");
    page.Font.Size = 20;
    const char32_t block = U'\u2588';
    page.Rows = {
        {Cell(block, red), Cell(U' '), Cell(block, pictureBlue), Cell(U' '), Cell(block, pictureGreen)},
        {Cell(U' '), Cell(block, pictureGreen), Cell(U' '), Cell(block, red)},
        {}, // the empty row a complete run ends with
    };
    page.Backgrounds = {
        {kNoBackground, pictureGreen, kNoBackground, red},
        {pictureBlue},
    };
    return page;
}

// The colour the middle of each cell must show: its block's, its background's, or the page's.
inline TColor ExpectedMiddle(const TPicturePage &page, size_t row, size_t column)
{
    const TCell &cell = page.Rows[row][column];
    if (cell.Ch != U' ')
        return cell.Color();
    if (row < page.Backgrounds.size() && column < page.Backgrounds[row].size())
        return page.Backgrounds[row][column];
    return picturePage;
}

// Checks the size of a drawn page and the colour in the middle of each cell, where the layout
// puts the cell.
inline void ExpectCellsWhereTheTextPutsThem(const QImage &picture, const TPicturePage &page,
                                            const TCellLayout &cells, int tolerance = 0)
{
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), int(std::ceil(5 * cells.Advance - 1e-6)));
    EXPECT_EQ(picture.height(), 2 * cells.LineHeight);
    for (size_t r = 0; r < 2; ++r) {
        for (size_t c = 0; c < page.Rows[r].size(); ++c) {
            const QPoint middle(int((double(c) + 0.5) * cells.Advance), int((double(r) + 0.5) * cells.LineHeight));
            const QColor shown = picture.pixelColor(middle);
            const TColor expected = ExpectedMiddle(page, r, c);
            EXPECT_NEAR(shown.red(), RedOf(expected), tolerance) << "row " << r << " cell " << c;
            EXPECT_NEAR(shown.green(), GreenOf(expected), tolerance) << "row " << r << " cell " << c;
            EXPECT_NEAR(shown.blue(), BlueOf(expected), tolerance) << "row " << r << " cell " << c;
        }
    }
    // The fifth cell of the second row was never made: it shows the page.
    EXPECT_EQ(picture.pixelColor(int(4.5 * cells.Advance), int(1.5 * cells.LineHeight)), ToQColor(picturePage));
}

inline TCellLayout LayoutOf(const TFontDesc &font)
{
    const QImage device(1, 1, QImage::Format_RGB32);
    return CellLayoutOf(QFontMetricsF(font.ToQFont(), &device));
}
