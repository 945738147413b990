#pragma once

#include "color.h"
#include "mosaic_cells.h"
#include "text_grid.h"

#include <QByteArray>
#include <QSize>
#include <QStringList>

#include <array>

// Where the cells of a page lie: each as wide as the font's advance and as tall as its line
// spacing, the glyph's baseline `Ascent` below the cell's top. The text window lays out its
// lines the same way.
struct TCellLayout {
    double Advance = 1;
    int LineHeight = 1;
    int Ascent = 0;
};

// The font of an SVG page as a browser is to find it: families in order of preference, the size
// in pixels, and the styles every character carries unless its cell says otherwise; and where its
// underline and strike-out lie, for the mosaics, whose lines the page draws beside their shapes.
struct TSvgFont {
    QStringList Families;
    double PixelSize = 12;
    std::array<TTextLines, 16> Lines; // for each combination of the cell styles
};

// The rows as an SVG picture: a rectangle of the page's colour, one for each run of cells with a
// background of their own, and one text element per row whose characters are placed cell by cell,
// so that they stay text a reader can select and copy. Mosaics are drawn as their shapes, in
// rectangles, as terminals draw them, with their underline and strike-out where the font has them
// under a letter; they stay in the text, unpainted. The empty row that closes a complete run is
// left out, as in terminal text.
QByteArray SvgPicture(const TRows &rows, const TBackgroundRows &backgrounds, TColor page, const TSvgFont &font,
                      const TCellLayout &cells);

// The rows a picture of the text shows: all but the empty row that closes a complete run.
size_t PictureRowCount(const TRows &rows);
// The picture's size in pixels: the widest row's advances by the rows' line spacing, and never
// less than one cell, so that even an empty page is a picture a viewer opens.
QSize PictureSize(const TRows &rows, const TCellLayout &cells);
