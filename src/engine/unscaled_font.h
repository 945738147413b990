#pragma once

#include "font_desc.h"

#include <QFont>

// The font as glyphs are measured: drawn as on a screen at 100% whatever the screen's scale
// factor. Qt drops a font's hinting on a scaled screen, which changes the ink of small glyphs and
// so the characters chosen; the program at 200% must choose what the converter and other
// machines choose. `pixelSize` is the size the glyphs are drawn at.
QFont UnscaledFont(const TFontDesc &desc, qreal pixelSize);
