#include "direct_decoders.h"

#include "jpeg_decoder.h"
#include "jpeg_reduced.h"
#include "picture_limits.h"
#include "thread_choice.h"

#include <jerror.h>
#include <vector>

namespace {

// Greyscale pictures and colour ones in YCbCr or RGB; CMYK and YCCK stay with Qt.
QImage::Format DirectFormat(const jpeg_decompress_struct &info)
{
    if (info.num_components == 1 && info.jpeg_color_space == JCS_GRAYSCALE)
        return QImage::Format_Grayscale8;
    if (info.num_components == 3 && (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB))
        return QImage::Format_RGB32;
    return QImage::Format_Invalid;
}

// The steps that may fail are kept apart from the functions that call setjmp, so that no local of
// those changes between the setjmp and a jump back to it. Qt's reader keeps libjpeg's defaults at
// its default quality (accurate integer DCT, smooth upsampling); so does this one.
void StartRows(jpeg_decompress_struct &info)
{
    jpeg_start_decompress(&info);
}

void ReadRows(jpeg_decompress_struct &info, uchar *lines, qsizetype stride, int count)
{
    for (int i = 0; i < count; ++i) {
        JSAMPROW line = lines + stride * i;
        jpeg_read_scanlines(&info, &line, 1);
    }
}

bool Start(TJpegDecoder &decoder)
{
    if (setjmp(decoder.Errors.Escape))
        return false;
    StartRows(decoder.Info);
    return !decoder.Errors.Warned;
}

void ScaleRows(jpeg_decompress_struct &info, unsigned eighths)
{
    info.scale_num = eighths;
    info.scale_denom = 8;
    jpeg_calc_output_dimensions(&info);
}

bool Scale(TJpegDecoder &decoder, unsigned eighths)
{
    if (setjmp(decoder.Errors.Escape))
        return false;
    ScaleRows(decoder.Info, eighths);
    return !decoder.Errors.Warned;
}

bool Read(TJpegDecoder &decoder, uchar *lines, qsizetype stride, int count)
{
    if (setjmp(decoder.Errors.Escape))
        return false;
    ReadRows(decoder.Info, lines, stride, count);
    return !decoder.Errors.Warned;
}

bool Skip(TJpegDecoder &decoder, int lines)
{
    if (setjmp(decoder.Errors.Escape))
        return false;
    const JDIMENSION skipped = jpeg_skip_scanlines(&decoder.Info, JDIMENSION(lines));
    return skipped == JDIMENSION(lines) && !decoder.Errors.Warned;
}

bool Finish(TJpegDecoder &decoder)
{
    if (setjmp(decoder.Errors.Escape))
        return false;
    jpeg_finish_decompress(&decoder.Info);
    return !decoder.Errors.Warned;
}

// Greyscale pictures come out of libjpeg as one byte a pixel; ReadLines spreads them to 32-bit
// RGB, as the engine reads them. The decoding starts with the first line asked for, so that the
// size may be reduced before it; a fault found as it starts shows as a failed read.
class TJpegLines : public TLineDecoder {
public:
    // Format_Invalid: a file to leave to Qt.
    QImage::Format Open(const uchar *data, qsizetype size)
    {
        Data = data;
        Bytes = size;
        if (!ReadJpegHeader(Decoder, data, size))
            return QImage::Format_Invalid;
        CheckPixelLimit(Decoder.Info.image_width, Decoder.Info.image_height);
        const QImage::Format format = DirectFormat(Decoder.Info);
        if (format != QImage::Format_Invalid)
            Decoder.Info.out_color_space = format == QImage::Format_Grayscale8 ? JCS_GRAYSCALE : JCS_EXT_BGRX;
        return format;
    }
    QSize Size() const { return QSize(int(Decoder.Info.image_width), int(Decoder.Info.image_height)); }

    // libjpeg-turbo scales by any eighth, but its fast transforms are the ones by a half, a
    // quarter and an eighth.
    double ReduceTo(QSize atLeast, QSize &size, int threads) override
    {
        if (Started)
            return 1;
        const auto reduced = [&](int side, unsigned eighths) { return (qint64(side) * eighths + 7) / 8; };
        unsigned eighths = 8;
        while (eighths > 1 && reduced(size.width(), eighths / 2) >= atLeast.width() &&
               reduced(size.height(), eighths / 2) >= atLeast.height())
            eighths /= 2;
        if (eighths == 8 || !Scale(Decoder, eighths))
            return 1;
        size = QSize(int(Decoder.Info.output_width), int(Decoder.Info.output_height));
        Reduced = TReducedJpeg::Open(Decoder.Info, Data, Bytes, int(eighths));
        Threads = threads;
        return eighths / 8.0;
    }

    QImage::Format NativeFormat() const override
    {
        return Decoder.Info.out_color_space == JCS_GRAYSCALE ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
    }
    bool ReadNativeLines(uchar *lines, qsizetype stride, int count) override
    {
        if (!EnsureStarted())
            return false;
        if (Reduced)
            return Reduced->ReadNativeLines(lines, stride, count);
        return Read(Decoder, lines, stride, count);
    }

    bool ReadLines(uchar *lines, qsizetype stride, int count) override
    {
        if (!EnsureStarted())
            return false;
        if (Reduced)
            return Reduced->ReadLines(lines, stride, count);
        if (Decoder.Info.out_color_space != JCS_GRAYSCALE)
            return Read(Decoder, lines, stride, count);
        Grey.resize(size_t(Decoder.Info.output_width));
        for (int i = 0; i < count; ++i) {
            if (!Read(Decoder, Grey.data(), 0, 1))
                return false;
            auto *pixels = reinterpret_cast<quint32 *>(lines + stride * i);
            for (size_t x = 0; x < Grey.size(); ++x)
                pixels[x] = 0xff000000u | quint32(Grey[x]) * 0x010101u;
        }
        return true;
    }
    bool Finish() override { return EnsureStarted() && (Reduced ? Reduced->Finish() : ::Finish(Decoder)); }
    // Bytes between segments are harmless, and viewers show such files; every other warning past
    // the header is for coded data that is corrupt or missing.
    bool Damaged() const override
    {
        return Decoder.Errors.Warned && Decoder.Errors.FirstWarning != JWRN_EXTRANEOUS_DATA;
    }
    // A baseline file's skipped lines still have their codes read, but are not drawn. A
    // progressive file has read all its codes before its first line, so it gains nothing.
    bool CanSkip() const override
    {
        return !jpeg_has_multiple_scans(const_cast<jpeg_decompress_struct *>(&Decoder.Info));
    }
    bool Skip(int lines) override { return !Reduced && EnsureStarted() && ::Skip(Decoder, lines); }

private:
    // A reduced picture is decoded by its own decoder where the file is of its kind; a fault it
    // finds fails the lines, as libjpeg's warnings do.
    bool EnsureStarted()
    {
        if (!Started) {
            Started = true;
            StartedWell = Reduced ? Reduced->Start(SplitReducedDecoding()) : Start(Decoder);
        }
        return StartedWell;
    }

    // A second thread takes a third more work in all in a baseline file (a progressive file's
    // scans are only shared out), so only where a core would otherwise stand idle.
    bool SplitReducedDecoding() const
    {
        return ThreadsWorthIt(qint64(Decoder.Info.image_width) * Decoder.Info.image_height,
                              std::min(Threads, MachineThreads())) >= 2;
    }

    const uchar *Data = nullptr;
    qsizetype Bytes = 0;
    int Threads = 1;
    std::unique_ptr<TReducedJpeg> Reduced;
    TJpegDecoder Decoder;
    bool Started = false;
    bool StartedWell = false;
    std::vector<uchar> Grey;
};

} // namespace

bool IsJpeg(const uchar *data, qsizetype size)
{
    return size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff;
}

bool JpegHoldsFarLessThanItClaims(const uchar *data, qsizetype size)
{
    TJpegDecoder decoder;
    if (!IsJpeg(data, size) || !ReadJpegHeader(decoder, data, size) || decoder.Info.arith_code)
        return false;
    const jpeg_decompress_struct &info = decoder.Info;
    const qint64 blocks = (qint64(info.image_width) + 7) / 8 * ((qint64(info.image_height) + 7) / 8);
    const qint64 dataBytes = qint64(info.src->bytes_in_buffer);
    return dataBytes * 8 < blocks;
}

std::unique_ptr<TLineDecoder> OpenJpegLines(const uchar *data, qsizetype size, QSize &pictureSize)
{
    auto lines = std::make_unique<TJpegLines>();
    if (lines->Open(data, size) == QImage::Format_Invalid)
        return nullptr;
    pictureSize = lines->Size();
    return lines;
}
