// The engine's pictures made from Qt images. Kept apart from the run, which reads pixels only,
// so that a converter that never holds a QImage does not load the library it lives in.
#include "picture_source.h"

#include "image_bands.h"

TPixels::TPixels(const QImage &image)
    : Bits(image.isNull() ? nullptr : image.constScanLine(0))
    , Stride(image.bytesPerLine())
    , Width(image.width())
    , Height(image.height())
{
}

QImage OpaqueRgb32(const QImage &image)
{
    if (image.format() == QImage::Format_RGB32 || image.isNull())
        return image;
    if (!image.hasAlphaChannel())
        return ConvertedByBands(image, QImage::Format_RGB32);
    return PaintedOnWhiteByBands(image);
}

TRgbPicture RgbPictureOf(const QImage &image)
{
    auto opaque = std::make_shared<const QImage>(OpaqueRgb32(image));
    const TPixels pixels(*opaque);
    return TRgbPicture(opaque, pixels.Bits, pixels.Stride, QSize(pixels.Width, pixels.Height));
}
