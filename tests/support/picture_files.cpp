/*
 * Builds picture files in memory: Qt, libheif and libjxl encode real pixels, while bytes laid down
 * by hand supply the orientation tags, the TIFF directory, the animation and the false header
 * size. The byte-order helpers, the CRC and the Exif block feed the JPEG, PNG, TIFF and WebP
 * builders, whose bytes can then be saved to a file or decoded again. The functions share no
 * state, so they can be called in any order. Failures that are checked here come out as
 * std::runtime_error.
 */
#include "picture_files.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <jxl/encode.h>
#include <map>
#include <libheif/heif.h>
#include <stdexcept>
#include <vector>

namespace {

QByteArray BigEndian32(quint32 value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

// Gives the lowest bytes of the value, least significant first, so that one helper serves fields
// of 2, 3 and 4 bytes: 100 in 3 bytes is 64 00 00 in hex. Higher bytes are dropped.
QByteArray LittleEndian(quint32 value, int bytes)
{
    QByteArray result;
    for (int i = 0; i < bytes; ++i)
        result += char(value >> (8 * i));
    return result;
}

// The CRC-32 that PNG uses, worked bit by bit: it starts from all ones, shifts to the right, hence
// the reflected form of the polynomial, and is inverted at the end.
quint32 Crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= uchar(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
    }
    return ~crc;
}

// A big-endian TIFF block with one entry in its first directory: the orientation.
QByteArray ExifBlock(int orientation)
{
    QByteArray tiff("MM\0\x2a", 4);
    tiff += BigEndian32(8);
    tiff += QByteArray("\0\x01", 2);                                  // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);               // orientation, SHORT, 1 value
    // The value field is four bytes wide and a SHORT sits at its start, so orientation 6 becomes
    // 00 06 00 00.
    tiff += char(0) + QByteArray(1, char(orientation)) + QByteArray(2, '\0');
    tiff += BigEndian32(0);                                           // no next directory
    return tiff;
}

struct THeifBytes {
    QByteArray Bytes;
};

heif_error WriteHeif(heif_context *, const void *data, size_t size, void *userdata)
{
    static_cast<THeifBytes *>(userdata)->Bytes.append(static_cast<const char *>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

void CheckHeif(const heif_error &error)
{
    if (error.code != heif_error_Ok)
        throw std::runtime_error(error.message);
}

QByteArray EncodeHeif(const QImage &picture, heif_compression_format format, int orientation)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    CheckHeif(heif_context_get_encoder_for_format(context, format, &encoder));
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image *image = nullptr;
    CheckHeif(heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image));
    CheckHeif(heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8));
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // Rows are copied one by one because either side may pad them: QImage aligns lines to 4 bytes,
    // so 5 pixels take 16 bytes, of which 15 are copied.
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + qsizetype(stride) * y, rgb.constScanLine(y), size_t(rgb.width()) * 3);
    heif_encoding_options *options = heif_encoding_options_alloc();
    options->image_orientation = heif_orientation(orientation);
    CheckHeif(heif_context_encode_image(context, image, encoder, options, nullptr));
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    THeifBytes bytes;
    heif_writer writer{1, WriteHeif};
    CheckHeif(heif_context_write(context, &writer, &bytes));
    heif_context_free(context);
    return bytes.Bytes;
}

// A RIFF chunk: its name, its length and its data, padded to an even length.
QByteArray RiffChunk(const char *name, const QByteArray &data)
{
    // The length counts the data alone: 5 bytes are recorded as 5, though a sixth, zero byte
    // follows them.
    QByteArray chunk = QByteArray(name, 4) + LittleEndian(quint32(data.size()), 4) + data;
    if (data.size() % 2)
        chunk += '\0';
    return chunk;
}

} // namespace

QImage TestPhoto(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    const int w = size.width(), h = size.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            QRgb pixel = qRgb(40 + x * 160 / w, 60 + y * 140 / h, 200 - (x + y) * 120 / (w + h));
            // At 100 by 80 the dark block covers x below 33 and y below 20, the light one x from
            // 75 and y from 53.
            if (x < w / 3 && y < h / 4)
                pixel = qRgb(20, 20, 30);
            if (x >= w * 3 / 4 && y >= h * 2 / 3)
                pixel = qRgb(240, 235, 220);
            image.setPixel(x, y, pixel);
        }
    return image;
}

QByteArray EncodeWithQt(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        throw std::runtime_error(writer.errorString().toStdString());
    return bytes;
}

QByteArray JpegWithOrientation(const QByteArray &jpeg, int orientation)
{
    const QByteArray body = QByteArray("Exif\0\0", 6) + ExifBlock(orientation);
    // The segment length counts its own two bytes but not the marker: 6 bytes of Exif name and 26
    // of TIFF block make 32, so 34 is written, as 00 22 in hex.
    const qsizetype length = body.size() + 2;
    const QByteArray segment = QByteArray("\xff\xe1", 2) + char(length >> 8) + char(length & 0xff) + body;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray PngWithOrientation(const QByteArray &png, int orientation)
{
    const QByteArray data = ExifBlock(orientation);
    const QByteArray typed = "eXIf" + data;
    const QByteArray chunk = BigEndian32(quint32(data.size())) + typed + BigEndian32(Crc32(typed));
    // The signature, the header chunk's length, type and CRC, and its 13 data bytes make 33; the
    // new chunk goes there because IHDR has to come first.
    const qsizetype afterHeader = 8 + 12 + 13;
    return png.left(afterHeader) + chunk + png.mid(afterHeader);
}

QImage TurnedAsTagged(const QImage &stored, int orientation)
{
    // Positive angles turn clockwise, since y runs down in an image. Orientations 5 to 8 swap
    // width and height, so 40 by 30 becomes 30 by 40; numbers outside 2 to 8 leave the picture as
    // stored.
    switch (orientation) {
    case 2:
        return stored.mirrored(true, false);
    case 3:
        return stored.transformed(QTransform().rotate(180));
    case 4:
        return stored.mirrored(false, true);
    case 5:
        // The turn has to come before the mirroring: the other way round, the result would be that
        // of orientation 7.
        return stored.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return stored.transformed(QTransform().rotate(90));
    case 7:
        return stored.transformed(QTransform().rotate(270)).mirrored(true, false);
    case 8:
        return stored.transformed(QTransform().rotate(270));
    default:
        return stored;
    }
}

QByteArray EncodeHeic(const QImage &image, int orientation)
{
    return EncodeHeif(image, heif_compression_HEVC, orientation);
}

QByteArray GreyTiff(QSize size, const std::vector<TTiffEntry> &changed)
{
    const quint32 pixels = quint32(size.width() * size.height());
    // The map holds one entry per tag, so a changed entry replaces the default, and it is walked
    // in rising tag order, which TIFF requires of a directory.
    std::map<quint16, TTiffEntry> entries;
    for (const TTiffEntry &entry : std::vector<TTiffEntry>{{256, 4, quint32(size.width())},
                                                           {257, 4, quint32(size.height())},
                                                           {258, 3, 8},
                                                           {259, 3, 1},        // no compression
                                                           {262, 3, 1},        // black is 0
                                                           {273, 4, 8},        // the pixels follow the header
                                                           {277, 3, 1},
                                                           {278, 4, quint32(size.height())},
                                                           {279, 4, pixels}})
        entries[entry.Tag] = entry;
    for (const TTiffEntry &entry : changed)
        entries[entry.Tag] = entry;
    QByteArray tiff("II\x2a\0", 4);
    // The directory has to start at an even offset, so an odd pixel count is rounded up: 9 pixels
    // give 8 + 10 = 18, and the resize below fills the spare byte.
    const quint32 directory = 8 + ((pixels + 1) & ~1u);
    tiff += LittleEndian(directory, 4);
    // The ramp ends at 255: of 9 pixels, number 4 is 127 and number 8 is 255. The max keeps a
    // single pixel from dividing by zero.
    for (quint32 i = 0; i < pixels; ++i)
        tiff += char(i * 255 / std::max(1u, pixels - 1));
    tiff.resize(directory, '\0');
    tiff += LittleEndian(quint32(entries.size()), 2);
    for (const auto &[tag, entry] : entries)
        tiff += LittleEndian(tag, 2) + LittleEndian(entry.Type, 2) + LittleEndian(1, 4) +
                LittleEndian(entry.Value, entry.Type == 3 ? 2 : 4) + QByteArray(entry.Type == 3 ? 2 : 0, '\0');
    tiff += LittleEndian(0, 4); // no next directory
    return tiff;
}

QByteArray EncodeAvif(const QImage &image)
{
    return EncodeHeif(image, heif_compression_AV1, 1);
}

QByteArray EncodeJpegXl(const QImage &picture, int orientation)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    std::vector<uchar> pixels;
    // QImage's line padding is left out, because the pixel format below, with an alignment of 0,
    // describes rows packed end to end.
    for (int y = 0; y < rgb.height(); ++y)
        pixels.insert(pixels.end(), rgb.constScanLine(y), rgb.constScanLine(y) + size_t(rgb.width()) * 3);
    JxlEncoder *encoder = JxlEncoderCreate(nullptr);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = uint32_t(rgb.width());
    info.ysize = uint32_t(rgb.height());
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    // Lossless coding needs this: otherwise libjxl converts to its own colour space and the pixels
    // do not come back exactly.
    info.uses_original_profile = JXL_TRUE;
    info.orientation = JxlOrientation(orientation);
    if (JxlEncoderSetBasicInfo(encoder, &info) != JXL_ENC_SUCCESS)
        throw std::runtime_error("JxlEncoderSetBasicInfo");
    JxlColorEncoding colour;
    JxlColorEncodingSetToSRGB(&colour, JXL_FALSE);
    JxlEncoderSetColorEncoding(encoder, &colour);
    JxlEncoderFrameSettings *settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
    JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    if (JxlEncoderAddImageFrame(settings, &format, pixels.data(), pixels.size()) != JXL_ENC_SUCCESS)
        throw std::runtime_error("JxlEncoderAddImageFrame");
    // Until the input is closed the encoder expects more frames and cannot finish the file.
    JxlEncoderCloseInput(encoder);
    QByteArray bytes(1 << 16, '\0');
    uint8_t *next = reinterpret_cast<uint8_t *>(bytes.data());
    size_t left = size_t(bytes.size());
    for (;;) {
        const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder, &next, &left);
        if (status == JXL_ENC_SUCCESS)
            break;
        if (status != JXL_ENC_NEED_MORE_OUTPUT)
            throw std::runtime_error("JxlEncoderProcessOutput");
        // Resizing may move the buffer, so the position is kept as an offset and the pointer is
        // made anew from it.
        const qsizetype written = reinterpret_cast<char *>(next) - bytes.data();
        bytes.resize(bytes.size() * 2);
        next = reinterpret_cast<uint8_t *>(bytes.data()) + written;
        left = size_t(bytes.size() - written);
    }
    bytes.resize(reinterpret_cast<char *>(next) - bytes.data());
    JxlEncoderDestroy(encoder);
    return bytes;
}

QByteArray AnimatedWebp(const QImage &first, const QImage &second)
{
    // WebP stores a size less one: a width of 16 is written as 0f 00 00.
    const auto size24 = [](int value) { return LittleEndian(quint32(value - 1), 3); };
    QByteArray frames;
    for (const QImage &frame : {first, second}) {
        // A still file holds one chunk after its header: the frame's coded picture.
        const QByteArray still = EncodeWithQt(frame, "webp", 100);
        // Both frames start at the top left corner and last 100 ms. Skipping 12 bytes drops the
        // still file's RIFF name, its length and the WEBP mark.
        frames += RiffChunk("ANMF", LittleEndian(0, 3) + LittleEndian(0, 3) + size24(frame.width()) +
                                        size24(frame.height()) + LittleEndian(100, 3) + char(0) + still.mid(12));
    }
    // The flag 0x02 announces an animation. The canvas takes the first picture's size, and the
    // second has to fit inside it.
    const QByteArray header = RiffChunk("VP8X", QByteArray(1, char(0x02)) + QByteArray(3, '\0') +
                                                    size24(first.width()) + size24(first.height()));
    const QByteArray animation = RiffChunk("ANIM", LittleEndian(0xffffffffu, 4) + LittleEndian(0, 2));
    const QByteArray body = "WEBP" + header + animation + frames;
    return "RIFF" + LittleEndian(quint32(body.size()), 4) + body;
}

QByteArray PngClaiming(QSize size)
{
    QByteArray png = EncodeWithQt(TestPhoto(QSize(16, 16)), "png");
    png.replace(16, 4, BigEndian32(quint32(size.width())));
    png.replace(20, 4, BigEndian32(quint32(size.height())));
    // The CRC at 29 covers the 17 bytes of type and data from 12 on, the new width and height
    // among them. It is made anew so that a reader does not refuse the header for a bad checksum
    // before it weighs the size.
    png.replace(29, 4, BigEndian32(Crc32(png.mid(12, 17))));
    return png;
}

QImage StoredPixels(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    // The reader opens the buffer itself. A failed read gives a null image, which stays null
    // through the conversion.
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

QString SavePictureFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    QFile file(QDir(folder).filePath(name));
    // A short write throws as well. The file is closed, and so flushed, before the caller gets the
    // path.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + file.fileName().toStdString());
    return file.fileName();
}

double MeanDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 255;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    // Three channels per pixel: pictures that differ by 3 in red alone give 1.
    return sum / (3.0 * x.width() * x.height());
}
