#pragma once

#include "cell_style.h"
#include "color.h"

#include <QFont>
#include <QString>

// A font as the settings, the glyph table and the text window know it: face, size in points,
// the four style flags and a colour.
struct TFontDesc {
    QString Name;
    int Size = 10;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    TColor Color = 0;

    TCellStyle Style() const { return {Bold, Underline, Italic, StrikeOut}; }
    bool SameStyle(const TFontDesc &o) const { return Style() == o.Style(); }
    bool operator==(const TFontDesc &o) const
    {
        return Name == o.Name && Size == o.Size && SameStyle(o) && Color == o.Color;
    }

    QFont ToQFont() const
    {
        QFont f(Name);
        if (Size > 0)
            f.setPointSize(Size);
        return StyledFont(f, Style());
    }
};
