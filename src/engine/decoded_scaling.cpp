#include "decoded_scaling.h"

#include "cell_scaling.h"
#include "error.h"
#include "picture_lines.h"
#include "tile_scaling.h"

namespace {

// Lines the file turned out unable to give.
struct TLinesFailed {};

class TLineBands : public TPictureBands {
public:
    explicit TLineBands(TPictureLines &lines) : Picture(lines) {}
    QSize Size() const override { return Picture.Size(); }

    TPixels Lines(int top, int bottom) override
    {
        qsizetype stride = 0;
        const uchar *lines = Picture.Lines(top, bottom, stride);
        if (!lines)
            throw TLinesFailed();
        return TPixels(lines, stride, Size().width(), Size().height(), top);
    }

private:
    TPictureLines &Picture;
};

} // namespace

std::unique_ptr<TPictureSource> ScaleDecodedLines(TPictureLines &lines, QSize cells, QSize cellSize,
                                                  const TTileScaling &scaling, int threads)
{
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
        return lines.Finish() ? std::move(picture) : nullptr;
    } catch (const TLinesFailed &) {
        return nullptr;
    }
}
