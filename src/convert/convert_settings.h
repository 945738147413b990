#pragma once

#include "color.h"
#include "convert_options.h"
#include "font_desc.h"
#include "picture_adjustments.h"

#include <QString>

// Everything a conversion and its writers take from the settings, after the command line's
// overrides, and the command line's own choices for the run.
struct TConvertSettings {
    TFontDesc Font;
    QString Chars;
    bool Color = false;
    TRenderOptions Rendering;
    QString HtmlTitle;
    TColor HtmlBgColor = 0xFFFFFF;
    QString HtmlBackground;

    TScaling Scaling;
    TPictureAdjustments Adjustments;
    TAnsiColors AnsiColors = TAnsiColors::None;
};

// Starts from a new program's settings, or from the settings file named on the command line
// (read only, never written), and applies the command line's choices. Text for a terminal is in
// colour unless the command line says otherwise: the settings' colour mode is for pages; and it
// is measured in fontconfig's monospace, the terminal's font, unless the command line or a
// settings file names one. Throws TUsageError when the settings file cannot be read.
TConvertSettings ResolveSettings(const TConvertOptions &options);
