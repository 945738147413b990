#include "direct_decoders.h"

#include "picture_limits.h"

#include <cstring>
#include <memory>
#include <spng.h>
#include <vector>

namespace {

struct TSpngFree {
    void operator()(spng_ctx *context) const { spng_ctx_free(context); }
};
using TSpngContext = std::unique_ptr<spng_ctx, TSpngFree>;

// The pixel format Qt's PNG reader gives each kind of file this decoder takes on.
QImage::Format QtFormatOf(const spng_ihdr &header)
{
    switch (header.color_type) {
    case SPNG_COLOR_TYPE_TRUECOLOR:
        return QImage::Format_RGB32;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
        return QImage::Format_ARGB32;
    case SPNG_COLOR_TYPE_GRAYSCALE:
        return QImage::Format_Grayscale8;
    default:
        return QImage::Format_Invalid;
    }
}

// Only 8-bit, non-interlaced pictures without a transparent colour: the pixels are then the
// file's own bytes, and Qt adds nothing to them (it applies gamma only when asked to).
QImage::Format DirectFormat(spng_ctx *context, const spng_ihdr &header)
{
    spng_trns transparency;
    if (header.bit_depth != 8 || header.interlace_method != SPNG_INTERLACE_NONE ||
        spng_get_trns(context, &transparency) == 0)
        return QImage::Format_Invalid;
    return QtFormatOf(header);
}

void StoreRow(const uchar *row, QImage::Format format, int width, uchar *line)
{
    if (format == QImage::Format_Grayscale8) {
        std::memcpy(line, row, size_t(width));
        return;
    }
    auto *pixels = reinterpret_cast<quint32 *>(line);
    if (format == QImage::Format_RGB32) {
        for (int x = 0; x < width; ++x, row += 3)
            pixels[x] = 0xff000000u | quint32(row[0]) << 16 | quint32(row[1]) << 8 | row[2];
        return;
    }
    for (int x = 0; x < width; ++x, row += 4)
        pixels[x] = quint32(row[3]) << 24 | quint32(row[0]) << 16 | quint32(row[1]) << 8 | row[2];
}

// Decodes row by row into the image, converting each row while it is in the cache, then reads
// the rest of the file to its end so that a file Qt's reader refuses is refused here too.
bool DecodeRows(spng_ctx *context, QImage &image)
{
    size_t rowBytes = 0;
    if (spng_decode_image(context, nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE) != 0 ||
        spng_decoded_image_size(context, SPNG_FMT_PNG, &rowBytes) != 0)
        return false;
    rowBytes /= size_t(image.height());
    std::vector<uchar> row(rowBytes);
    for (int y = 0; y < image.height(); ++y) {
        const int result = spng_decode_row(context, row.data(), row.size());
        if (result != 0 && !(result == SPNG_EOI && y == image.height() - 1))
            return false;
        StoreRow(row.data(), image.format(), image.width(), image.scanLine(y));
    }
    return spng_decode_chunks(context) == 0;
}

} // namespace

bool IsPng(const uchar *data, qsizetype size)
{
    return size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0;
}

QImage DecodePngDirectly(const uchar *data, qsizetype size, TImageAllocator allocate)
{
    TSpngContext context(spng_ctx_new(0));
    spng_ihdr header;
    if (!context || spng_set_png_buffer(context.get(), data, size_t(size)) != 0 ||
        spng_get_ihdr(context.get(), &header) != 0)
        return {};
    CheckPixelLimit(header.width, header.height);
    const QImage::Format format = DirectFormat(context.get(), header);
    if (format == QImage::Format_Invalid)
        return {};
    QImage image = allocate(QSize(int(header.width), int(header.height)), format);
    if (image.isNull() || !DecodeRows(context.get(), image))
        return {};
    return image;
}
