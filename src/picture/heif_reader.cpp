#include "library_readers.h"

#include "bitmap_check.h"
#include "error.h"
#include "picture_damage.h"
#include "picture_limits.h"

#include <cstring>
#include <libheif/heif.h>
#include <memory>

namespace {

struct TContextFree {
    void operator()(heif_context *context) const { heif_context_free(context); }
};
struct THandleRelease {
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
};
struct TImageRelease {
    void operator()(heif_image *image) const { heif_image_release(image); }
};
struct TOptionsFree {
    void operator()(heif_decoding_options *options) const { heif_decoding_options_free(options); }
};

// A file that ends inside its boxes or its coded picture is cut short; one the decoder cannot make
// sense of is damaged; one of a kind libheif has no decoder for says which.
[[noreturn]] void ThrowHeifError(const heif_error &error)
{
    if (error.subcode == heif_suberror_End_of_data)
        throw TError(kCutShortError);
    if (error.code == heif_error_Unsupported_feature || error.code == heif_error_Unsupported_filetype)
        // Some of libheif's messages end in a line break of their own.
        throw TError(QStringLiteral("The picture cannot be read: %1").arg(QString::fromUtf8(error.message).trimmed()));
    throw TError(kDamagedError);
}

void Check(const heif_error &error)
{
    if (error.code != heif_error_Ok)
        ThrowHeifError(error);
}

} // namespace

bool IsHeif(const uchar *data, qsizetype size)
{
    if (size < 12 || std::memcmp(data + 4, "ftyp", 4) != 0)
        return false;
    const heif_filetype_result kind = heif_check_filetype(data, int(std::min<qsizetype>(size, 1 << 20)));
    return kind == heif_filetype_yes_supported || kind == heif_filetype_yes_unsupported;
}

QImage DecodeHeif(const uchar *data, qsizetype size)
{
    const std::unique_ptr<heif_context, TContextFree> context(heif_context_alloc());
    Check(heif_context_read_from_memory_without_copy(context.get(), data, size_t(size), nullptr));
    heif_image_handle *primary = nullptr;
    Check(heif_context_get_primary_image_handle(context.get(), &primary));
    const std::unique_ptr<heif_image_handle, THandleRelease> handle(primary);
    CheckPixelLimit(heif_image_handle_get_width(primary), heif_image_handle_get_height(primary));
    const bool alpha = heif_image_handle_has_alpha_channel(primary);

    // The file's rotation and mirroring are applied, as every viewer does.
    const std::unique_ptr<heif_decoding_options, TOptionsFree> options(heif_decoding_options_alloc());
    options->ignore_transformations = 0;
    heif_image *decoded = nullptr;
    Check(heif_decode_image(primary, &decoded, heif_colorspace_RGB,
                            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get()));
    std::unique_ptr<heif_image, TImageRelease> image(decoded);
    const int width = heif_image_get_width(decoded, heif_channel_interleaved);
    const int height = heif_image_get_height(decoded, heif_channel_interleaved);
    CheckPixelLimit(width, height);
    int stride = 0;
    uint8_t *pixels = heif_image_get_plane(decoded, heif_channel_interleaved, &stride);
    if (!pixels || width <= 0 || height <= 0)
        throw TError(kDamagedError);
    // The picture's pixels stay where libheif decoded them, released with the image: copying
    // them would cost a tenth of the decoding.
    QImage picture(pixels, width, height, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888,
                   [](void *held) { heif_image_release(static_cast<heif_image *>(held)); }, image.get());
    if (picture.isNull())
        throw TError(QStringLiteral("The picture cannot be read: out of memory"));
    image.release();
    return picture;
}
