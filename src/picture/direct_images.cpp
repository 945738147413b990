// The direct decoders' whole pictures, in images of Qt's: apart from the line decoders, which a
// converter uses without loading the library that QImage lives in.
#include "direct_decoders.h"

namespace {

QImage DecodeWhole(const std::unique_ptr<TLineDecoder> &decoder, QSize size, TImageAllocator allocate)
{
    if (!decoder)
        return {};
    QImage image = allocate(size, decoder->NativeFormat());
    if (image.isNull() || !decoder->ReadNativeLines(image.bits(), image.bytesPerLine(), image.height()) ||
        !decoder->Finish())
        return {};
    return image;
}

} // namespace

QImage DecodePngDirectly(const uchar *data, qsizetype size, TImageAllocator allocate)
{
    QSize pictureSize;
    return DecodeWhole(OpenPngDecoder(data, size, pictureSize), pictureSize, allocate);
}

QImage DecodeJpegDirectly(const uchar *data, qsizetype size, TImageAllocator allocate)
{
    QSize pictureSize;
    return DecodeWhole(OpenJpegLines(data, size, pictureSize), pictureSize, allocate);
}
