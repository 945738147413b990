#include "direct_decoders.h"

#include "picture_limits.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace {

// libjpeg reports errors by calling a function that must not return; it jumps back to the
// decoder. Warnings (corrupt data, a file cut short) mark the file as one to leave to Qt, which
// decodes such files in its own way.
struct TJpegErrors {
    jpeg_error_mgr Manager;
    std::jmp_buf Escape;
    bool Warned = false;
};

[[noreturn]] void EscapeOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<TJpegErrors *>(info->err)->Escape, 1);
}

void NoteWarning(j_common_ptr info, int level)
{
    if (level < 0)
        reinterpret_cast<TJpegErrors *>(info->err)->Warned = true;
}

// Greyscale pictures and colour ones in YCbCr or RGB; CMYK and YCCK stay with Qt.
QImage::Format DirectFormat(const jpeg_decompress_struct &info)
{
    if (info.num_components == 1 && info.jpeg_color_space == JCS_GRAYSCALE)
        return QImage::Format_Grayscale8;
    if (info.num_components == 3 && (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB))
        return QImage::Format_RGB32;
    return QImage::Format_Invalid;
}

// Kept apart from the function that calls setjmp, so that no local of that one changes between
// the setjmp and a jump back to it. Qt's reader keeps libjpeg's defaults at its default quality
// (accurate integer DCT, smooth upsampling); so does this one.
void ReadRows(jpeg_decompress_struct &info, QImage &image)
{
    info.out_color_space = image.format() == QImage::Format_RGB32 ? JCS_EXT_BGRX : JCS_GRAYSCALE;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW line = image.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &line, 1);
    }
    jpeg_finish_decompress(&info);
}

struct TJpegDecoder {
    jpeg_decompress_struct Info{};
    TJpegErrors Errors;

    TJpegDecoder()
    {
        Info.err = jpeg_std_error(&Errors.Manager);
        Errors.Manager.error_exit = EscapeOnError;
        Errors.Manager.emit_message = NoteWarning;
        jpeg_create_decompress(&Info);
    }
    ~TJpegDecoder() { jpeg_destroy_decompress(&Info); }
    TJpegDecoder(const TJpegDecoder &) = delete;
    TJpegDecoder &operator=(const TJpegDecoder &) = delete;
};

// Reads the header; false when the file is one to leave to Qt.
bool ReadHeader(TJpegDecoder &decoder, const uchar *data, qsizetype size)
{
    if (setjmp(decoder.Errors.Escape))
        return false;
    jpeg_mem_src(&decoder.Info, data, static_cast<unsigned long>(size));
    return jpeg_read_header(&decoder.Info, TRUE) == JPEG_HEADER_OK && !decoder.Errors.Warned;
}

bool Decode(TJpegDecoder &decoder, QImage &image)
{
    if (setjmp(decoder.Errors.Escape))
        return false;
    ReadRows(decoder.Info, image);
    return !decoder.Errors.Warned;
}

} // namespace

bool IsJpeg(const uchar *data, qsizetype size)
{
    return size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff;
}

QImage DecodeJpegDirectly(const uchar *data, qsizetype size, TImageAllocator allocate)
{
    TJpegDecoder decoder;
    if (!ReadHeader(decoder, data, size))
        return {};
    CheckPixelLimit(decoder.Info.image_width, decoder.Info.image_height);
    const QImage::Format format = DirectFormat(decoder.Info);
    if (format == QImage::Format_Invalid)
        return {};
    QImage image = allocate(QSize(int(decoder.Info.image_width), int(decoder.Info.image_height)), format);
    if (image.isNull() || !Decode(decoder, image))
        return {};
    return image;
}
