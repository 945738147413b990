#pragma once

#include "mosaic_cells.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

// Draws a mosaic as its shape in the cell, in the ink's colour over what lies beneath: a shade
// lets a quarter, a half or three quarters of the ink through, as terminals draw it, rather than
// a pattern of dots. A character that is no mosaic draws nothing.
inline void PaintMosaic(QPainter &painter, char32_t ch, const QRectF &cell, QColor ink)
{
    ink.setAlphaF(float(ink.alphaF() * MosaicInk(ch)));
    for (const QRect &rect : MosaicRects(ch, cell))
        painter.fillRect(rect, ink);
}

// Measures the lines as Qt's text drawing places them under a letter of the font: the
// underline's offset rounded up and half a pixel down, kept within the descent, the strike-out a
// third of the ascent up, both as thick as the font's own line.
inline TTextLines TextLinesOf(const QFontMetricsF &metrics)
{
    TTextLines lines;
    lines.Thickness = metrics.lineWidth();
    const double offset = metrics.underlinePos();
    lines.Underline = std::ceil(offset) + 0.5;
    if (offset <= metrics.descent())
        lines.Underline = std::min(lines.Underline, metrics.descent() - 0.5);
    lines.StrikeOut = -metrics.ascent() / 3;
    return lines;
}

// The underline and strike-out a cell's styles ask for, in the ink's colour.
inline void PaintTextLines(QPainter &painter, const TTextLines &lines, QPointF baselineLeft, double width,
                           bool underline, bool strikeOut, const QColor &ink)
{
    if (underline)
        painter.fillRect(TextLineRect(lines, baselineLeft, width, lines.Underline), ink);
    if (strikeOut)
        painter.fillRect(TextLineRect(lines, baselineLeft, width, lines.StrikeOut), ink);
}
