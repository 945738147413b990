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

