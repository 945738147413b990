/*
 * Measures a font's glyphs afresh through a TCharList on each call and adds the size a character
 * takes on screen.
 */
#include "glyph_table.h"

#include "unscaled_font.h"

#include <QFontMetricsF>

TGlyphTable TMeasuredGlyphTables::Table(const TFontDesc &font, const QString &chars)
{
    TCharList list;
    list.SetFont(font);
    list.AddCharSet(chars);
    TGlyphTable table = list.MeasuredTable();
    table.ScreenCell = ScreenCell(font);
    return table;
}

QSizeF ScreenCell(const TFontDesc &font)
{
    // Points become pixels at 96 to the inch: 12 points give 16.
    const QFontMetricsF metrics(UnscaledFont(font, font.Size * 96.0 / 72.0));
    return {metrics.horizontalAdvance(QLatin1Char('M')), metrics.lineSpacing()};
}
