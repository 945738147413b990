/*
 * Turns the pixels of an uncompressed 16-bit bitmap into a 32-bit QImage. DecodeBitmap16 peeks at
 * the headers and passes the layout through Is16BitBitmap and ReadMasks before an image is
 * allocated; DecodePixels then seeks to the pixel data and converts it line by line through one
 * TChannel per mask. A failed check or read gives a null image, but ReadBitmapLayout can throw
 * when the file ends inside its headers.
 */
#include "bitmap16.h"

#include "bitmap_check.h"

#include <QtEndian>
#include <bit>

namespace {

// One channel's mask, and its values taken to 0-255.
class TChannel {
public:
    // An empty mask would count 32 trailing zeros, too far to shift a 32-bit value, so it takes
    // shift 0 and Max 0. Max is computed from Shift, so Shift must stay declared before it.
    explicit TChannel(quint32 mask) : Mask(mask), Shift(mask ? std::countr_zero(mask) : 0), Max(mask >> Shift) {}

    bool Present() const { return Max != 0; }

    int Value(quint32 pixel) const
    {
        const quint64 v = (pixel & Mask) >> Shift;
        // Half of Max is added to round to nearest: 16 of 31 gives (4080 + 15) / 31 = 132, not
        // 131.
        return Max ? int((v * 255 + Max / 2) / Max) : 0;
    }

private:
    quint32 Mask;
    int Shift;
    quint64 Max;
};

struct TMasks {
    quint32 Red = 0x7C00, Green = 0x03E0, Blue = 0x001F, Alpha = 0;
};

// The masks that a bit-field bitmap stores in its info header (from 52 bytes on) or after its
// 40 bytes; false when the file does not hold them.
bool ReadMasks(const QByteArray &head, const TBitmapLayout &layout, TMasks &masks)
{
    if (layout.Compression == TBitmapLayout::Rgb)
        return true;
    const bool withAlpha = layout.Compression == TBitmapLayout::AlphaBitFields || layout.InfoSize >= 56;
    const qint64 at = kBitmapFileHeaderSize + 40;
    const qint64 end = at + (withAlpha ? 16 : 12);
    // After a 40-byte header the masks stand between header and pixels, so pixels that start
    // before `end` leave no room for them; longer headers contain them.
    if (head.size() < end || (layout.InfoSize == 40 && layout.PixelOffset < end))
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(head.constData()) + at;
    masks.Red = qFromLittleEndian<quint32>(bytes);
    masks.Green = qFromLittleEndian<quint32>(bytes + 4);
    masks.Blue = qFromLittleEndian<quint32>(bytes + 8);
    masks.Alpha = withAlpha ? qFromLittleEndian<quint32>(bytes + 12) : 0;
    return true;
}

bool Is16BitBitmap(const TBitmapLayout &layout)
{
    const bool compressionKnown = layout.Compression == TBitmapLayout::Rgb ||
                                  layout.Compression == TBitmapLayout::BitFields ||
                                  layout.Compression == TBitmapLayout::AlphaBitFields;
    // Pixels that start inside the headers are left to Qt, as the check leaves them.
    return layout.BitsPerPixel == 16 && layout.InfoSize >= 40 && compressionKnown && layout.Width > 0 &&
           layout.Height > 0 && layout.PixelOffset >= layout.HeaderEnd;
}

QImage DecodePixels(QIODevice &device, const TBitmapLayout &layout, const TMasks &masks)
{
    const TChannel red(masks.Red), green(masks.Green), blue(masks.Blue), alpha(masks.Alpha);
    QImage image(int(layout.Width), int(layout.Height),
                 alpha.Present() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull() || !device.seek(layout.PixelOffset))
        return {};
    // Lines are padded to four bytes: 3 pixels take 48 bits, (48 + 31) / 32 * 4 = 8 bytes.
    const qint64 lineBytes = (layout.Width * 16 + 31) / 32 * 4;
    QByteArray line(lineBytes, Qt::Uninitialized);
    for (int row = 0; row < image.height(); ++row) {
        if (device.read(line.data(), lineBytes) != lineBytes)
            return {};
        // Unless the layout is top-down, the file's first line is the picture's lowest.
        const int y = layout.TopDown ? row : image.height() - 1 - row;
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        const auto *in = reinterpret_cast<const uchar *>(line.constData());
        for (int x = 0; x < image.width(); ++x) {
            const quint32 pixel = qFromLittleEndian<quint16>(in + 2 * x);
            out[x] = qRgba(red.Value(pixel), green.Value(pixel), blue.Value(pixel),
                           alpha.Present() ? alpha.Value(pixel) : 255);
        }
    }
    return image;
}

} // namespace

QImage DecodeBitmap16(QIODevice &device)
{
    if (device.isSequential() || !device.seek(0))
        return {};
    const QByteArray head = device.peek(kBitmapFileHeaderSize + 124);
    TBitmapLayout layout;
    TMasks masks;
    if (!ReadBitmapLayout(head, device.size(), layout) || !Is16BitBitmap(layout) || !ReadMasks(head, layout, masks))
        return {};
    QImage image = DecodePixels(device, layout, masks);
    device.seek(0);
    return image;
}
