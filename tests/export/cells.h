#pragma once

#include "text_grid.h"

#include <QString>

// Builds test rows from short descriptions: Cell(U'x', red) or Cell(U'x', black, "BU") for a bold,
// underlined cell.
inline constexpr TColor black = MakeColor(0, 0, 0);
inline constexpr TColor red = MakeColor(255, 0, 0);

inline TCell Cell(char32_t ch, TColor color = black, const char *flags = "")
{
    const QString set = QString::fromLatin1(flags);
    TCell cell;
    cell.Ch = ch;
    cell.Style = TCellStyle(set.contains('B'), set.contains('U'), set.contains('I'), set.contains('S'));
    cell.Red = quint8(RedOf(color));
    cell.Green = quint8(GreenOf(color));
    cell.Blue = quint8(BlueOf(color));
    return cell;
}

// One row per string, every character black and plain.
inline TRows PlainRows(std::initializer_list<const char32_t *> lines)
{
    TRows rows;
    for (const char32_t *line : lines) {
        TRow row;
        for (const char32_t *p = line; *p; ++p)
            row.push_back(Cell(*p));
        rows.push_back(row);
    }
    return rows;
}
