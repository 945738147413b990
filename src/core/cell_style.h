#pragma once

#include <QFont>
#include <QtGlobal>

// The styles a character is drawn in: bold, underline, italic and strike-out, the order in which
// a glyph, a cell and the text window's characters name them. The bits are also the style byte
// of a measured glyph table on disk, so they stay as they are.
class TCellStyle {
public:
    enum TFlag : quint8 { Bold = 1, Underline = 2, Italic = 4, StrikeOut = 8 };
    // Every combination of the flags has a number below this, for tables of one font per style.
    static constexpr int kCombinations = 16;

    constexpr TCellStyle() = default;
    constexpr TCellStyle(bool bold, bool underline, bool italic, bool strikeOut)
        : Flags(quint8((bold ? Bold : 0) | (underline ? Underline : 0) | (italic ? Italic : 0) |
                       (strikeOut ? StrikeOut : 0)))
    {
    }
    // Bits beyond the four flags are dropped.
    static constexpr TCellStyle FromBits(quint8 bits)
    {
        TCellStyle style;
        style.Flags = quint8(bits & (kCombinations - 1));
        return style;
    }

    constexpr quint8 Bits() const { return Flags; }
    constexpr bool Has(TFlag flag) const { return (Flags & flag) != 0; }
    constexpr bool IsBold() const { return Has(Bold); }
    constexpr bool IsUnderline() const { return Has(Underline); }
    constexpr bool IsItalic() const { return Has(Italic); }
    constexpr bool IsStrikeOut() const { return Has(StrikeOut); }
    constexpr bool IsPlain() const { return Flags == 0; }
    // Whether lines are drawn along the character: underline or strike-out.
    constexpr bool HasLines() const { return IsUnderline() || IsStrikeOut(); }

    constexpr bool operator==(const TCellStyle &) const = default;

private:
    quint8 Flags = 0;
};

// The font with the style's four flags set, and the rest as `font` has it.
inline QFont StyledFont(QFont font, TCellStyle style)
{
    font.setBold(style.IsBold());
    font.setUnderline(style.IsUnderline());
    font.setItalic(style.IsItalic());
    font.setStrikeOut(style.IsStrikeOut());
    return font;
}
