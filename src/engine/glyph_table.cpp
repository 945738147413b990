#include "glyph_table.h"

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
    const QFontMetricsF metrics(font.ToQFont());
    return {metrics.horizontalAdvance(QLatin1Char('M')), metrics.lineSpacing()};
}
