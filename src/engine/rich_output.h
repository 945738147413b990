#pragma once

#include "cell_style.h"
#include "color.h"

#include <QByteArray>

// The rich-text control as the generated text store sees it: it formats the insertion point,
// inserts one character there, adds lines, empties itself and streams its content out as RTF.
class TRichOutput {
public:
    virtual ~TRichOutput() = default;

    virtual void SetSelectionStyle(TCellStyle style) = 0;
    virtual void SetSelectionColor(TColor color) = 0;
    // Only runs that colour the cells give characters a background of their own.
    virtual void SetSelectionBackground(TColor color) = 0;
    virtual void ReplaceSelection(char32_t ch) = 0;
    virtual void AddLine() = 0;
    virtual void Empty() = 0;
    virtual QByteArray StreamOutRtf() const = 0;
};
