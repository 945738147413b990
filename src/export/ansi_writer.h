#pragma once

#include "color.h"
#include "text_grid.h"

#include <QByteArray>

// How many colours a terminal shows, from none to 24-bit.
enum class TAnsiColors { None, Palette16, Palette256, TrueColor };

// The rows as text for a terminal, in UTF-8: each cell's character after the escape that gives
// it its colours and styles (only where they change), every line ended by a reset and a line
// feed. Cells with a background of their own are drawn on it; the others on the terminal's. The
// empty row that closes a complete run is left out: a terminal shows it as a blank line.
QByteArray AnsiText(const TRows &rows, TAnsiColors colors, const TBackgroundRows &backgrounds = {});

// The nearest entry of the 256-colour palette's colour cube and grey ramp (16 to 255). The first
// sixteen are left out: every terminal shows them in colours of its own.
int NearestPalette256(TColor color);

// The nearest of the sixteen basic colours as xterm shows them: 0 to 7 normal, 8 to 15 bright.
int NearestPalette16(TColor color);

// The colour xterm shows for an entry of the 256-colour palette (the first sixteen its basic
// colours): the colours that NearestPalette16 and NearestPalette256 choose among.
TColor PaletteColor(int index);
