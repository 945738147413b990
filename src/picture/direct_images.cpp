// The direct decoders' whole pictures, in images of Qt's: apart from the line decoders, which a
// converter uses without loading the library that QImage lives in.
#include "direct_decoders.h"

#include "error.h"
#include "image_bands.h"
#include "orientation.h"
#include "picture_damage.h"

#include <algorithm>
#include <vector>

namespace {

// A picture turned upright is decoded a band at a time into the upright image, so that it is
// never held twice.
constexpr int kBandLines = 16;

bool ReadUpright(TLineDecoder &decoder, QSize stored, int orientation, QImage &upright)
{
    const int pixelBytes = upright.depth() / 8;
    const qsizetype stride = qsizetype(stored.width()) * pixelBytes;
    std::vector<uchar> band(size_t(stride) * kBandLines);
    for (int top = 0; top < stored.height(); top += kBandLines) {
        const int count = std::min(kBandLines, stored.height() - top);
        if (!decoder.ReadNativeLines(band.data(), stride, count))
            return false;
        PlaceOrientedLines(band.data(), stride, top, count, stored, orientation, pixelBytes, upright.bits(),
                           upright.bytesPerLine());
    }
    return true;
}

// The lines of a band of 16-bit pixels, as Qt's conversions make them opaque 32-bit RGB: a
// transparent picture painted over white, as the picture window shows it.
QImage OpaqueBand(const QImage &wide)
{
    return wide.hasAlphaChannel() ? PaintedOnWhiteByBands(wide) : ConvertedByBands(wide, QImage::Format_RGB32);
}

// A 16-bit picture is made 32-bit RGB a band at a time, so that it is held only at the size the
// engine reads it at, never at twice that.
bool ReadOpaque(TLineDecoder &decoder, QSize stored, int orientation, QImage &opaque)
{
    const int bandLines = std::clamp(int((1 << 20) / (qint64(stored.width()) * 8)), 1, kBandLines);
    QImage wide(stored.width(), bandLines, decoder.NativeFormat());
    if (wide.isNull())
        return false;
    for (int top = 0; top < stored.height(); top += bandLines) {
        const int count = std::min(bandLines, stored.height() - top);
        if (!decoder.ReadNativeLines(wide.bits(), wide.bytesPerLine(), count))
            return false;
        const QImage band = OpaqueBand(
            count == bandLines ? wide : QImage(wide.constBits(), wide.width(), count, wide.bytesPerLine(), wide.format()));
        PlaceOrientedLines(band.constBits(), band.bytesPerLine(), top, count, stored, orientation, 4, opaque.bits(),
                           opaque.bytesPerLine());
    }
    return true;
}

bool ReadWhole(TLineDecoder &decoder, QSize size, int orientation, QImage &image)
{
    if (IsSixteenBit(decoder.NativeFormat()))
        return ReadOpaque(decoder, size, orientation, image);
    return orientation == kUpright ? decoder.ReadNativeLines(image.bits(), image.bytesPerLine(), image.height())
                                   : ReadUpright(decoder, size, orientation, image);
}

QImage DecodeWhole(const std::unique_ptr<TLineDecoder> &decoder, QSize size, TImageAllocator allocate,
                   int orientation)
{
    if (!decoder)
        return {};
    const QImage::Format native = decoder->NativeFormat();
    QImage image = allocate(OrientedSize(size, orientation), IsSixteenBit(native) ? QImage::Format_RGB32 : native);
    if (image.isNull())
        return {};
    const bool read = ReadWhole(*decoder, size, orientation, image);
    if (read && decoder->Finish())
        return image;
    if (decoder->Damaged())
        throw TError(kDamagedError);
    return {};
}

} // namespace

QImage DecodePngDirectly(const uchar *data, qsizetype size, TImageAllocator allocate)
{
    QSize pictureSize;
    return DecodeWhole(OpenPngDecoder(data, size, pictureSize), pictureSize, allocate, StoredOrientation(data, size));
}

QImage DecodeJpegDirectly(const uchar *data, qsizetype size, TImageAllocator allocate)
{
    QSize pictureSize;
    return DecodeWhole(OpenJpegLines(data, size, pictureSize), pictureSize, allocate, StoredOrientation(data, size));
}

QImage OrientedImage(const QImage &stored, int orientation)
{
    if (orientation == kUpright || stored.isNull())
        return stored;
    const QImage source = stored.depth() < 8 ? stored.convertToFormat(QImage::Format_ARGB32) : stored;
    QImage upright(OrientedSize(source.size(), orientation), source.format());
    if (upright.isNull())
        throw TError(QStringLiteral("The picture cannot be read: out of memory"));
    upright.setColorTable(source.colorTable());
    PlaceOrientedLines(source.constBits(), source.bytesPerLine(), 0, source.height(), source.size(), orientation,
                       source.depth() / 8, upright.bits(), upright.bytesPerLine());
    return upright;
}
