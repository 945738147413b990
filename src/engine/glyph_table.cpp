/*
 * Measures a character set in a font, once it is known that every character can be drawn. Table
 * throws an error naming the missing characters, or else fills a TCharList, font first, and adds
 * the size of a cell on screen to the measured table.
 */
#include "glyph_table.h"

#include "char_list.h"
#include "error.h"
#include "mosaic_cells.h"
#include "unscaled_font.h"

#include <QFontMetricsF>
#include <algorithm>

TGlyphTable TMeasuredGlyphTables::Table(const TFontDesc &font, const QString &chars)
{
    if (const QString missing = CharsWithoutGlyphs(font, chars); !missing.isEmpty())
        throw TError(MissingGlyphsMessage(missing));
    TCharList list;
    list.SetFont(font);
    list.AddCharSet(chars);
    TGlyphTable table = list.MeasuredTable();
    table.ScreenCell = ScreenCell(font);
    return table;
}

QSizeF ScreenCell(const TFontDesc &font)
{
    // Points become pixels at 96 to the inch: a size of 12 gives 16.
    const QFontMetricsF metrics(UnscaledFont(font, font.Size * 96.0 / 72.0));
    return {metrics.horizontalAdvance(QLatin1Char('M')), metrics.lineSpacing()};
}

QString CharsWithoutGlyphs(const TFontDesc &font, const QString &chars)
{
    // The metrics ask the fonts that stand in for this one too, as drawText draws from them.
    const QFontMetrics metrics(font.ToQFont());
    QList<uint> missing;
    // Each missing character is kept once, in order of first appearance; mosaic characters pass
    // without a font glyph.
    for (char32_t ch : chars.toUcs4())
        if (!missing.contains(ch) && !metrics.inFontUcs4(ch) && !IsMosaic(ch))
            missing.append(ch);
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(missing.constData()), missing.size());
}

QString MissingGlyphsNames(const QString &missing, qsizetype named)
{
    const QList<uint> codes = missing.toUcs4();
    QStringList names;
    // Padded to four hex digits: 0xE9 becomes U+00E9.
    for (qsizetype i = 0; i < std::min(codes.size(), named); ++i)
        names << QStringLiteral("U+%1").arg(codes[i], 4, 16, QLatin1Char('0')).toUpper();
    QString text = names.join(QStringLiteral(", "));
    // With 10 missing and 8 named, the text ends in "and 2 more".
    if (codes.size() > named)
        text += QStringLiteral(" and %1 more").arg(codes.size() - named);
    return text;
}

QString MissingGlyphsMessage(const QString &missing)
{
    if (missing.isEmpty())
        return {};
    // Counted in code points, so a single character stored as a surrogate pair is still "it".
    const QString them = missing.toUcs4().size() > 1 ? QStringLiteral("them") : QStringLiteral("it");
    return QStringLiteral("No installed font has a glyph for %1. Install a font that has %2, or leave %2 out of "
                          "the character set.")
        .arg(MissingGlyphsNames(missing, 8), them);
}
