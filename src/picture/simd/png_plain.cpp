/*
 * Undoes the filters of PNG rows and turns the plain rows into lines of an image, offering both
 * steps through kPlainPngKernels. Unfilter deals with filters 0 and 2 itself and hands 1, 3 and 4
 * to UnfilterBytes, built once for each pixel size. Rows must be undone from the top down, as a
 * filter may predict from the finished row above.
 */
#include "png_kernels.h"

#include <cstdlib>
#include <cstring>

namespace {

uchar Paeth(int left, int above, int aboveLeft)
{
    // Ties go to left first and then to above, the order the PNG format fixes. With left 8, above
    // 11 and aboveLeft 10 the estimate is 9 and the distances are 1, 2 and 1, so left wins with 8.
    const int estimate = left + above - aboveLeft;
    const int toLeft = std::abs(estimate - left);
    const int toAbove = std::abs(estimate - above);
    const int toAboveLeft = std::abs(estimate - aboveLeft);
    if (toLeft <= toAbove && toLeft <= toAboveLeft)
        return uchar(left);
    return uchar(toAbove <= toAboveLeft ? above : aboveLeft);
}

// Undoes the filter of a row a byte at a time, each byte from the one a pixel to its left.
template <size_t PixelBytes>
void UnfilterBytes(uchar filter, const uchar *in, const uchar *above, uchar *out, size_t bytes)
{
    // The first pixel has no left neighbour, which counts as zero: filter 1 adds nothing, filter 3
    // halves the byte above, and filter 4 comes down to the byte above.
    for (size_t i = 0; i < PixelBytes && i < bytes; ++i)
        out[i] = uchar(in[i] + (filter == 1 ? 0 : filter == 3 ? above[i] >> 1 : above[i]));
    for (size_t i = PixelBytes; i < bytes; ++i) {
        const int left = out[i - PixelBytes];
        const int predicted = filter == 1 ? left
                            : filter == 3 ? (left + above[i]) >> 1
                                          : Paeth(left, above[i], above[i - PixelBytes]);
        // The sum wraps at 256, as the filter's difference did: 200 + 100 gives 44.
        out[i] = uchar(in[i] + predicted);
    }
}

bool Unfilter(uchar filter, const uchar *in, const uchar *above, uchar *out, size_t width, size_t pixelBytes)
{
    const size_t bytes = width * pixelBytes;
    switch (filter) {
    case 0:
        std::memcpy(out, in, bytes);
        return true;
    case 2:
        for (size_t i = 0; i < bytes; ++i)
            out[i] = uchar(in[i] + above[i]);
        return true;
    case 1:
    case 3:
    case 4:
        break;
    default:
        return false;
    }
    switch (pixelBytes) {
    case 1:
        UnfilterBytes<1>(filter, in, above, out, bytes);
        break;
    case 2: // 16-bit grey
        UnfilterBytes<2>(filter, in, above, out, bytes);
        break;
    case 3:
        UnfilterBytes<3>(filter, in, above, out, bytes);
        break;
    case 6: // 16-bit RGB
        UnfilterBytes<6>(filter, in, above, out, bytes);
        break;
    case 8: // 16-bit RGBA
        UnfilterBytes<8>(filter, in, above, out, bytes);
        break;
    default:
        UnfilterBytes<4>(filter, in, above, out, bytes);
    }
    return true;
}

void StoreRow(const uchar *row, QImage::Format source, QImage::Format target, int width, uchar *line)
{
    if (source == QImage::Format_Grayscale8 && target == QImage::Format_Grayscale8) {
        std::memcpy(line, row, size_t(width));
        return;
    }
    auto *pixels = reinterpret_cast<quint32 *>(line);
    if (source == QImage::Format_Grayscale8) {
        for (int x = 0; x < width; ++x)
            pixels[x] = 0xff000000u | quint32(row[x]) * 0x010101u;
        return;
    }
    // In the row, RGB32 stands for three bytes a pixel without alpha; other sources reaching this
    // point are read as four, alpha last.
    const bool opaque = source == QImage::Format_RGB32;
    const size_t pixelBytes = opaque ? 3 : 4;
    for (int x = 0; x < width; ++x) {
        const uchar *p = row + size_t(x) * pixelBytes;
        const quint32 alpha = opaque ? 255 : p[3];
        pixels[x] = alpha << 24 | quint32(p[0]) << 16 | quint32(p[1]) << 8 | p[2];
    }
}

} // namespace

const TPngKernels kPlainPngKernels = {Unfilter, StoreRow};
