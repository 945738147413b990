/*
 * Recognises JPEG XL data and decodes its first full frame into a QImage. DecodeJpegXl answers the
 * decoder's events in a loop: the basic info leads to the pixel limit check and the allocation,
 * the request for an output buffer hands over that picture's own memory, and the full-image event
 * returns it. Failed setup, input that runs out and damaged data each leave as a TError, and the
 * unique_ptrs free the library's handles on every way out.
 */
#include "library_readers.h"

#include "bitmap_check.h"
#include "error.h"
#include "orientation.h"
#include "picture_damage.h"
#include "picture_limits.h"

#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>
#include <memory>

namespace {

struct TDecoderDestroy {
    void operator()(JxlDecoder *decoder) const { JxlDecoderDestroy(decoder); }
};
struct TRunnerDestroy {
    void operator()(void *runner) const { JxlThreadParallelRunnerDestroy(runner); }
};

void Check(JxlDecoderStatus status)
{
    if (status != JXL_DEC_SUCCESS)
        throw TError(QStringLiteral("The picture cannot be read: the JPEG XL decoder could not be set up"));
}

} // namespace

bool IsJpegXl(const uchar *data, qsizetype size)
{
    // A bare codestream and one wrapped in a container both count; too few bytes to tell give
    // neither value, so the answer is false.
    const JxlSignature signature = JxlSignatureCheck(data, size_t(size));
    return signature == JXL_SIG_CODESTREAM || signature == JXL_SIG_CONTAINER;
}

// Decoded on as many threads as the library's own decoder uses; the first frame of an animation
// is the picture.
QImage DecodeJpegXl(const uchar *data, qsizetype size, TImageAllocator allocate)
{
    const std::unique_ptr<JxlDecoder, TDecoderDestroy> decoder(JxlDecoderCreate(nullptr));
    const std::unique_ptr<void, TRunnerDestroy> runner(
        JxlThreadParallelRunnerCreate(nullptr, JxlThreadParallelRunnerDefaultNumWorkerThreads()));
    if (!decoder || !runner)
        throw TError(QStringLiteral("The picture cannot be read: out of memory"));
    Check(JxlDecoderSetParallelRunner(decoder.get(), JxlThreadParallelRunner, runner.get()));
    Check(JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE));
    // The input is left open, so that a file that ends early asks for more rather than failing.
    Check(JxlDecoderSetInput(decoder.get(), data, size_t(size)));

    // Four 8-bit channels are asked for with or without alpha, so the one layout fits both QImage
    // formats chosen below.
    JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    QImage picture;
    for (;;) {
        switch (JxlDecoderProcessInput(decoder.get())) {
        case JXL_DEC_BASIC_INFO: {
            JxlBasicInfo info;
            Check(JxlDecoderGetBasicInfo(decoder.get(), &info));
            // The size is the stored one; the pixels come turned upright.
            const QSize upright = OrientedSize(QSize(int(info.xsize), int(info.ysize)), int(info.orientation));
            // Comes before the allocation, so that a header claiming a huge size is refused before
            // memory is asked for.
            CheckPixelLimit(info.xsize, info.ysize);
            picture = allocate(upright, info.alpha_bits > 0 ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
            if (picture.isNull())
                throw TError(QStringLiteral("The picture cannot be read: out of memory"));
            break;
        }
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            size_t needed = 0;
            Check(JxlDecoderImageOutBufferSize(decoder.get(), &format, &needed));
            // The decoder writes straight into the picture, so the sizes must agree to the byte:
            // 100 by 50 pixels take 20,000 on both sides.
            if (picture.isNull() || needed != size_t(picture.sizeInBytes()))
                throw TError(kDamagedError);
            Check(JxlDecoderSetImageOutBuffer(decoder.get(), &format, picture.bits(), needed));
            break;
        }
        case JXL_DEC_FULL_IMAGE:
            return picture;
        case JXL_DEC_NEED_MORE_INPUT:
            throw TError(kCutShortError);
        // A full image has already returned above, so success here means the input held none.
        case JXL_DEC_SUCCESS:
        case JXL_DEC_ERROR:
        default:
            throw TError(kDamagedError);
        }
    }
}
