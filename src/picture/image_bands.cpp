/*
 * Converts an image or paints it over white in horizontal bands, so that Qt does each piece on the
 * calling thread. Both functions get the whole result from ImageOrThrow first, then step down the
 * image by BandLines, wrapping each band's lines in a QImage that borrows the pixels. Conversion
 * copies each converted band into the result, while painting draws straight into it.
 */
#include "image_bands.h"

#include "error.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// Qt keeps a conversion of fewer than 2 x 65536 pixels and a blend of fewer than 96 lines on the
// calling thread.
int BandLines(int width)
{
    // A width of 4000 gives 32 lines, or 128000 pixels; 1000 gives 131, cut to 95. Wider than
    // 131071 divides to 0, raised to one line.
    return std::clamp(131071 / std::max(width, 1), 1, 95);
}

} // namespace

QImage ImageOrThrow(QSize size, QImage::Format format)
{
    QImage image(size, format);
    // An empty size also makes a null image, which is returned and not taken for a lack of memory.
    if (image.isNull() && !size.isEmpty()) {
        const int pixelBits = std::max(int(QImage::toPixelFormat(format).bitsPerPixel()), 8);
        const qint64 bytes = qint64(size.width()) * size.height() * pixelBits / 8;
        // Rounded up: 4000 x 3000 pixels of 32 bits are 48000000 bytes, given as 46 MB.
        const qint64 megabytes = (bytes + (1 << 20) - 1) >> 20;
        throw TError(QStringLiteral("There is not enough memory for the picture: its %1 x %2 pixels need %3 MB")
                         .arg(size.width())
                         .arg(size.height())
                         .arg(megabytes));
    }
    return image;
}

namespace {

// The lines from `top` of the image, sharing its pixels.
QImage BandOf(const QImage &image, int top, int lines)
{
    // The band does not own these pixels, so `image` must outlive it.
    QImage band(image.constScanLine(top), image.width(), lines, image.bytesPerLine(), image.format());
    band.setColorTable(image.colorTable());
    return band;
}

QImage WritableBandOf(QImage &image, int top, int lines)
{
    return QImage(image.scanLine(top), image.width(), lines, image.bytesPerLine(), image.format());
}

} // namespace

QImage ConvertedByBands(const QImage &image, QImage::Format format)
{
    if (image.isNull() || image.format() == format)
        return image;
    QImage result = ImageOrThrow(image.size(), format);
    const int step = BandLines(image.width());
    for (int top = 0; top < image.height(); top += step) {
        const int lines = std::min(step, image.height() - top);
        const QImage converted = BandOf(image, top, lines).convertToFormat(format);
        const qsizetype bytes = std::min(converted.bytesPerLine(), result.bytesPerLine());
        for (int y = 0; y < lines; ++y)
            std::memcpy(result.scanLine(top + y), converted.constScanLine(y), size_t(bytes));
    }
    return result;
}

QImage PaintedOnWhiteByBands(const QImage &image)
{
    QImage opaque = ImageOrThrow(image.size(), QImage::Format_RGB32);
    const int step = BandLines(image.width());
    for (int top = 0; top < image.height(); top += step) {
        const int lines = std::min(step, image.height() - top);
        QImage band = WritableBandOf(opaque, top, lines);
        band.fill(Qt::white);
        // Declared after the band, so that painting ends before the band goes.
        QPainter painter(&band);
        painter.drawImage(0, 0, BandOf(image, top, lines));
    }
    return opaque;
}
