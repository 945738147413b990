#pragma once

#include "mosaic_cells.h"

#include <QColor>
#include <QPainter>

// Draws a mosaic as its shape in the cell, in the ink's colour over what lies beneath: a shade
// lets a quarter, a half or three quarters of the ink through, as terminals draw it, rather than
// a pattern of dots. A character that is no mosaic draws nothing.
inline void PaintMosaic(QPainter &painter, char32_t ch, const QRectF &cell, QColor ink)
{
    ink.setAlphaF(float(ink.alphaF() * MosaicInk(ch)));
    for (const QRect &rect : MosaicRects(ch, cell))
        painter.fillRect(rect, ink);
}
