#pragma once

#include "char_list.h"
#include "convert_settings.h"
#include "qt_parts.h"

// The Qt parts themselves, for a program that links the drawing library.
std::unique_ptr<TQtParts> NewLinkedQtParts();

// Builds the glyph table the way the desktop program's generate command does: the settings
// font and every character of the set in the regular style.
void BuildGlyphTable(TCharList &list, const TConvertSettings &settings);
