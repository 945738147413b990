#pragma once

#include "color.h"

// The colours of a coloured cell: a background and the glyph's ink in a shade of it, darker on a
// light tile and lighter on a dark one, so the glyph stays visible and its strokes still show the
// tile's detail. Seen from a distance a cell is its background and its ink mixed by the glyph's
// ink coverage, so the background is chosen for that mix to come out as the tile's colour.
struct TCellColors {
    TColor Ink;
    TColor Background;
};

// coverage: the share of the cell the glyph inks, 0 to 1.
TCellColors ColorsForCell(TColor tile, double coverage);
// The grey of a tone, 0 white to 255 black: a coloured cell of a monochrome run.
TColor GreyOfTone(int tone);
