#pragma once

#include "cell_style.h"
#include "ink_layout.h"

#include <QtGlobal>

// One measured glyph of the character set.
struct TCharRec {
    char32_t Ch = 0;
    TCellStyle Style;
    quint8 Weight = 0;
    qint32 CenterX = 0;
    qint32 CenterY = 0;
    qint32 Match = 0;
    // Where the glyph's ink lies in its cell; read by detail matching only.
    TInkLayout Layout{};
    // How the glyph covers its cell on screen; read by shaped cells only.
    TInkCoverage Coverage{};
};
using PCharRec = TCharRec *;
