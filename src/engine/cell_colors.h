#pragma once

#include "color.h"

// The colours of a coloured cell: the background is the tile's colour and the glyph's ink a shade
// of it, darker on a light tile and lighter on a dark one, so the glyph stays visible and its
// strokes still show the tile's detail.
struct TCellColors {
    TColor Ink;
    TColor Background;
};

TCellColors ColorsForCell(TColor tile);
// The grey of a tone, 0 white to 255 black: a coloured cell of a monochrome run.
TColor GreyOfTone(int tone);
