#pragma once

#include "code_point.h"
#include "text_grid.h"

#include <QByteArray>
#include <QChar>
#include <QString>

// The cell's code point as UTF-8, as AppendCodePoint shows it; ASCII is written as is.
inline void AppendCellCharUtf8(QByteArray &out, char32_t ch)
{
    if (ch < 0x80) {
        out += char(ch);
        return;
    }
    QString text;
    AppendCodePoint(text, ch);
    out += text.toUtf8();
}

// A cell's four styles as bits, to tell runs of equal styles apart and to pick a font for them.
enum TCellStyleBit : quint8 { csBold = 1, csItalic = 2, csUnderline = 4, csStrikeOut = 8 };

inline quint8 CellStyle(const TCell &cell)
{
    return quint8((FlagSet(cell.Bold) ? csBold : 0) | (FlagSet(cell.Italic) ? csItalic : 0) |
                  (FlagSet(cell.Underline) ? csUnderline : 0) | (FlagSet(cell.StrikeOut) ? csStrikeOut : 0));
}
