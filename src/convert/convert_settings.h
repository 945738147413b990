#pragma once

#include "color.h"
#include "convert_options.h"
#include "font_desc.h"

#include <QString>

// Everything a conversion and its writers take from the settings, after the command line's
// overrides.
struct TConvertSettings {
    TFontDesc Font;
    QString Chars;
    bool Color = false;
    TRenderOptions Rendering;
    QString HtmlTitle;
    TColor HtmlBgColor = 0xFFFFFF;
    QString HtmlBackground;
};

// Starts from a new program's settings, or from the settings file named on the command line
// (read only, never written), and applies the command line's choices. Throws TUsageError when
// the settings file cannot be read.
TConvertSettings ResolveSettings(const TConvertOptions &options);
