#pragma once

#include "scaled_picture.h"
#include "text_size.h"

class TCharList;

// The picture window's picture as the next run reads it: at the text size of the settings and
// with their adjustments, handed to the engine as the converter hands them for the same values.
class TRunPicture {
public:
    explicit TRunPicture(TPictureSource &window) : Window(window), Scaled(window) {}

    // Attaches the picture to the engine, scaled unless at its own size; after the engine has its
    // font and run setup, so that the scaling knows the cell and the adjustments.
    void Prepare(TCharList &list, const TTextSize &size);
    // The characters the window's picture takes at this size in this font; none at its own size.
    QSize Cells(const TTextSize &size, QSizeF screenCell);
    // The window has another picture; the previous one is no longer held.
    void PictureChanged() { Scaled.SourceChanged(); }

private:
    TPictureSource &Window;
    TScaledPicture Scaled;
};
