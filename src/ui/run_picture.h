#pragma once

#include "picture_adjustments.h"
#include "pixel_curve.h"
#include "scaled_picture.h"
#include "text_size.h"
#include "tone_map.h"

#include <optional>

class TCharList;

// The picture window's picture as the next run reads it: at the text size of the settings and
// with their adjustments, handed to the engine as the converter hands them for the same values.
class TRunPicture {
public:
    explicit TRunPicture(TPictureSource &window) : Window(window), Scaled(window) {}

    // Attaches the picture to the engine, scaled unless at its own size, with the adjustments;
    // after the engine has its font, so that the scaling knows the cell.
    void Prepare(TCharList &list, const TTextSize &size, const TPictureAdjustments &adjustments);
    // The characters the window's picture takes at this size in this font; none at its own size.
    QSize Cells(const TTextSize &size, QSizeF screenCell);
    // The window has another picture; the previous one is no longer held.
    void PictureChanged() { Scaled.SourceChanged(); }

private:
    TPictureSource &Window;
    TScaledPicture Scaled;
    std::optional<TPixelCurve> Curve;
    TMirroredTone Mirrored;
};
