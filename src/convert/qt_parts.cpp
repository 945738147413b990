/*
 * Starts the font system at the first request, then reuses it.
 */
#include "qt_parts.h"

TGlyphMeasurer &TFontsOnDemand::Fonts()
{
    if (!Started)
        Started = QtParts().NewFontSystem(ProgramName);
    return *Started;
}
