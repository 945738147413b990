/*
 * Turns brightness, contrast and gamma into a table of 256 levels, built once in the constructor,
 * and passes pixels through it. A picture is mapped whole into a buffer of its own, or band by
 * band as the lines are asked for.
 */
#include "pixel_curve.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Moves a value in 0 to 1 by a share of the distance to black or white, so it stays in range for
// levels from -100 to 100: 0.8 becomes 0.4 at -50 and 0.9 at 50.
double Brightened(double value, int brightness)
{
    const double share = brightness / 100.0;
    return share < 0 ? value * (1 + share) : value + (1 - value) * share;
}

// The slope about middle grey runs from flat at -100 through unchanged at 0 to a hard step at 100.
double Contrasted(double value, int contrast)
{
    // The slope formula reaches the tangent of a right angle here, which has no finite value.
    if (contrast >= TPictureAdjustments::kMaxLevel)
        return value < 0.5 ? 0.0 : 1.0;
    const double slope = std::tan((contrast / 100.0 + 1) * std::numbers::pi / 4);
    return (value - 0.5) * slope + 0.5;
}

class TMappedBands : public TPictureBands {
public:
    TMappedBands(std::unique_ptr<TPictureBands> source, const TPixelCurve &curve)
        : Source(std::move(source)), Curve(curve)
    {
    }
    QSize Size() const override { return Source->Size(); }
    TPixels Lines(int top, int bottom) override
    {
        const TPixels from = Source->Lines(top, bottom);
        const int width = from.Width;
        // The buffer is reused for each band, so the view returned earlier no longer holds once
        // this runs.
        Buffer.resize(size_t(width) * size_t(bottom - top + 1));
        for (int y = top; y <= bottom; ++y)
            Curve.MapLine(from.Line(y), Buffer.data() + size_t(width) * size_t(y - top), width);
        return TPixels(reinterpret_cast<const uchar *>(Buffer.data()), qsizetype(width) * 4, width, from.Height,
                       top);
    }

private:
    std::unique_ptr<TPictureBands> Source;
    // Held by reference: the curve must outlive the bands made from it.
    const TPixelCurve &Curve;
    std::vector<QRgb> Buffer;
};

} // namespace

TPixelCurve::TPixelCurve(const TPictureAdjustments &adjustments)
{
    const double gamma = std::clamp(adjustments.Gamma, TPictureAdjustments::kMinGamma, TPictureAdjustments::kMaxGamma);
    for (int i = 0; i < 256; ++i) {
        double value = Brightened(i / 255.0, adjustments.Brightness);
        // Contrast can push a value outside 0 to 1, and a negative one raised to a fractional
        // power would not be a number.
        value = std::clamp(Contrasted(value, adjustments.Contrast), 0.0, 1.0);
        // A gamma above 1 lightens the middle tones, with 0.25 becoming 0.5 at gamma 2, while
        // black and white stay put.
        value = std::pow(value, 1 / gamma);
        Table[size_t(i)] = quint8(std::lround(std::clamp(value, 0.0, 1.0) * 255));
    }
}

void TPixelCurve::MapLine(const QRgb *from, QRgb *to, int width) const
{
    for (int x = 0; x < width; ++x)
        to[x] = Map(from[x]);
}

TRgbPicture TPixelCurve::Mapped(const TPixels &pixels) const
{
    const int width = pixels.Width;
    auto buffer = std::make_shared<std::vector<QRgb>>(size_t(width) * size_t(pixels.Height));
    for (int y = 0; y < pixels.Height; ++y)
        MapLine(pixels.Line(y), buffer->data() + size_t(width) * size_t(y), width);
    // Taken before the buffer is moved from; moving the shared pointer leaves the pixels where
    // they are, and the picture then keeps them alive.
    const auto *bits = reinterpret_cast<const uchar *>(buffer->data());
    return TRgbPicture(std::move(buffer), bits, qsizetype(width) * 4, QSize(width, pixels.Height));
}

std::unique_ptr<TPictureBands> TPixelCurve::Mapped(std::unique_ptr<TPictureBands> bands) const
{
    return std::make_unique<TMappedBands>(std::move(bands), *this);
}
