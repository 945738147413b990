#pragma once

#include "rich_output.h"

#include <QString>

// Writes text into an output the way the generated text store does: style, colour, then the
// character; "\n" ends a line.
inline void Fill(TRichOutput &out, const QString &text, TColor color = 0, bool bold = false)
{
    for (char32_t ch : text.toUcs4()) {
        if (ch == U'\n') {
            out.AddLine();
            continue;
        }
        out.SetSelectionStyle(TCellStyle(bold, false, false, false));
        out.SetSelectionColor(color);
        out.ReplaceSelection(ch);
    }
}
