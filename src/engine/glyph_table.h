#pragma once

#include "char_rec.h"
#include "font_desc.h"

#include <QSizeF>
#include <QString>
#include <vector>

// Everything a conversion and its writers take from the font system for one font and character
// set: the cell, each glyph's record, the bounds of the weights, and the resolution the glyphs
// were drawn at. Once measured it needs no font system to be used again.
struct TGlyphTable {
    qint32 CellWidth = 0;
    qint32 CellHeight = 0;
    qint32 MinWeight = 0;
    qint32 MaxWeight = 0;
    qreal Dpi = 0;
    // The size a character takes on screen: its advance width by the line spacing.
    QSizeF ScreenCell;
    std::vector<TCharRec> Chars;
    // The family the glyphs were drawn with in place of a font name the font system knows
    // neither as an installed family nor as an alias; empty when it knows the name.
    QString FontInstead;
};

// Hands the engine its glyph table; implementations measure it or recall a measured one.
class TGlyphTableSource {
public:
    virtual ~TGlyphTableSource() = default;
    // Every character of the set in string order, in the regular style, as the generate
    // command adds them. Throws TError when the font's cell cannot be drawn.
    virtual TGlyphTable Table(const TFontDesc &font, const QString &chars) = 0;
};

// Draws every glyph. Needs a running QGuiApplication, on the thread that made it.
class TMeasuredGlyphTables : public TGlyphTableSource {
public:
    TGlyphTable Table(const TFontDesc &font, const QString &chars) override;
};

// The size a character of the font takes on screen: its advance width by the line spacing.
QSizeF ScreenCell(const TFontDesc &font);

// The characters of the set, each once, that neither the font nor any installed font the font
// system would draw in its place has a glyph for. Measured, such a character would weigh the
// stand-in box the font draws instead. Mosaics are never missing: they are drawn as their shapes.
QString CharsWithoutGlyphs(const TFontDesc &font, const QString &chars);
// The characters as code points, "U+0378, U+0379", the first `named` of them and then how many more.
QString MissingGlyphsNames(const QString &missing, qsizetype named);
// What a person is told about them; empty when there are none.
QString MissingGlyphsMessage(const QString &missing);
