#pragma once

#include "picture_adjustments.h"
#include "picture_source.h"

#include <array>
#include <memory>

// Brightness, contrast and gamma as one lookup table applied to red, green and blue alike
// before a run reads the pixels. Brightness moves each value towards white (or black) by its
// share, contrast stretches the values about the middle grey, and gamma then bends the middle
// tones; black and white stay where they are under gamma.
class TPixelCurve {
public:
    explicit TPixelCurve(const TPictureAdjustments &adjustments);

    quint8 Map(int value) const { return Table[size_t(value)]; }
    QRgb Map(QRgb pixel) const { return qRgb(Table[qRed(pixel)], Table[qGreen(pixel)], Table[qBlue(pixel)]); }
    void MapLine(const QRgb *from, QRgb *to, int width) const;

    // A copy of the picture with every pixel mapped.
    TRgbPicture Mapped(const TPixels &pixels) const;
    // The bands of a picture, each mapped as it is handed over.
    std::unique_ptr<TPictureBands> Mapped(std::unique_ptr<TPictureBands> bands) const;

private:
    std::array<quint8, 256> Table{};
};
