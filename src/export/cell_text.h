#pragma once

#include "text_grid.h"

#include <QByteArray>
#include <QChar>
#include <QString>

// A cell holds one code point; anything that is not a valid one is shown as the replacement
// character rather than turned into a broken UTF-8 sequence in the file.
inline void AppendCellChar(QString &text, char32_t ch)
{
    const bool surrogate = ch >= 0xD800 && ch <= 0xDFFF;
    if (surrogate || ch > 0x10FFFF) {
        text.append(QChar(QChar::ReplacementCharacter));
    } else if (QChar::requiresSurrogates(ch)) {
        text.append(QChar(QChar::highSurrogate(ch)));
        text.append(QChar(QChar::lowSurrogate(ch)));
    } else {
        text.append(QChar(char16_t(ch)));
    }
}

// The cell's code point as UTF-8, as AppendCellChar shows it; ASCII is written as is.
inline void AppendCellCharUtf8(QByteArray &out, char32_t ch)
{
    if (ch < 0x80) {
        out += char(ch);
        return;
    }
    QString text;
    AppendCellChar(text, ch);
    out += text.toUtf8();
}

// A cell's four styles as bits, to tell runs of equal styles apart and to pick a font for them.
enum TCellStyleBit : quint8 { csBold = 1, csItalic = 2, csUnderline = 4, csStrikeOut = 8 };

inline quint8 CellStyle(const TCell &cell)
{
    return quint8((FlagSet(cell.Bold) ? csBold : 0) | (FlagSet(cell.Italic) ? csItalic : 0) |
                  (FlagSet(cell.Underline) ? csUnderline : 0) | (FlagSet(cell.StrikeOut) ? csStrikeOut : 0));
}
