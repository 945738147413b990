/*
 * Reads a picture's lines in bands as they are decoded, to scale them or to copy them whole.
 * ScaleDecodedLines first reduces the decoding, then the scaling pulls bands through TLineBands,
 * and Finish has the last word. A band that cannot be given breaks off the scaling with
 * TBandsUnavailable, which becomes a null result.
 */
#include "decoded_scaling.h"

#include "cell_scaling.h"
#include "error.h"
#include "picture_lines.h"
#include "tile_scaling.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

class TLineBands : public TPictureBands {
public:
    explicit TLineBands(TPictureLines &lines) : Picture(lines) {}
    QSize Size() const override { return Picture.Size(); }

    TPixels Lines(int top, int bottom) override
    {
        qsizetype stride = 0;
        const uchar *lines = Picture.Lines(top, bottom, stride);
        if (!lines)
            throw TBandsUnavailable();
        return TPixels(lines, stride, Size().width(), Size().height(), top);
    }

private:
    TPictureLines &Picture;
};

} // namespace

std::unique_ptr<TPictureBands> BandsOfLines(TPictureLines &lines)
{
    return std::make_unique<TLineBands>(lines);
}

std::unique_ptr<TPictureSource> ScaleDecodedLines(TPictureLines &lines, QSize cells, QSize cellSize,
                                                  const TTileScaling &scaling, int threads)
{
    // Read before ReduceTo, since the factor it returns is applied to this size: 1001 pixels at
    // 0.5 are passed on as 500.5, unrounded.
    const QSize size = lines.Size();
    double scale = 1;
    try {
        // The run's tiles stay within the pixel limit, however small the picture is decoded.
        ScaledPictureSize(cells, cellSize);
        scale = lines.ReduceTo(scaling.LeastSize(cells, cellSize), threads);
    } catch (const TError &) {
        return nullptr;
    }
    try {
        TLineBands bands(lines);
        std::unique_ptr<TPictureSource> picture = scaling.Scale(bands, QSizeF(size) * scale, cells, cellSize);
        // Finish is asked only after the scaling has run; if it fails, the picture already scaled
        // is dropped.
        return lines.Finish() ? std::move(picture) : nullptr;
    } catch (const TBandsUnavailable &) {
        return nullptr;
    }
}

TRgbPicture ReadWholeLines(TPictureLines &lines)
{
    const QSize size = lines.Size();
    const qsizetype stride = qsizetype(size.width()) * 4;
    std::shared_ptr<std::vector<uchar>> pixels;
    try {
        pixels = std::make_shared<std::vector<uchar>>(size_t(stride) * size_t(size.height()));
    } catch (const std::bad_alloc &) {
        return {};
    }
    // In bands no taller than the lines the decoding holds ahead.
    constexpr int kBand = 16;
    for (int top = 0; top < size.height(); top += kBand) {
        // The bottom row is inclusive: a height of 40 is read as rows 0-15, 16-31 and 32-39.
        const int bottom = std::min(top + kBand, size.height()) - 1;
        qsizetype from = 0;
        const uchar *band = lines.Lines(top, bottom, from);
        if (!band)
            return {};
        // Row by row, as the band's stride may differ from the packed one here.
        for (int y = top; y <= bottom; ++y)
            std::memcpy(pixels->data() + qsizetype(y) * stride, band + qsizetype(y - top) * from, size_t(stride));
    }
    if (!lines.Finish())
        return {};
    // Taken before the move below empties the pointer; the buffer itself stays in place.
    const uchar *bits = pixels->data();
    return TRgbPicture(std::move(pixels), bits, stride, size);
}
