#pragma once

#include <QColor>
#include <QtGlobal>

// A colour as the program stores it everywhere: red in bits 0-7, green in 8-15, blue in 16-23.
// The top byte is carried but never written out.
using TColor = quint32;

inline constexpr TColor MakeColor(int red, int green, int blue)
{
    return TColor(red & 0xFF) | TColor(green & 0xFF) << 8 | TColor(blue & 0xFF) << 16;
}

inline constexpr int RedOf(TColor c) { return int(c & 0xFF); }
inline constexpr int GreenOf(TColor c) { return int(c >> 8 & 0xFF); }
inline constexpr int BlueOf(TColor c) { return int(c >> 16 & 0xFF); }

inline QColor ToQColor(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
inline TColor FromQColor(const QColor &c) { return MakeColor(c.red(), c.green(), c.blue()); }
