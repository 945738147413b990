#include "picture_reader.h"

#include "bitmap16.h"
#include "bitmap_check.h"
#include "direct_decoders.h"
#include "error.h"
#include "file_mapping.h"
#include "huge_page_image.h"
#include "image_bands.h"
#include "library_readers.h"
#include "orientation.h"
#include "picture_damage.h"
#include "picture_limits.h"
#include "tiff_messages.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRect>
#include <algorithm>
#include <mutex>

#include <sys/stat.h>

namespace {

// The largest picture at 16 bits a channel, which decodes to twice the bytes of the 32-bit
// picture the engine reads; the pixel limit itself is checked before and after decoding.
constexpr qint64 kDecoderLimitBytes = kMaxPicturePixels * 8;

// What a reader that failed is refused with: Qt's own words ("Unable to read image data") say
// nothing of why, so a TIFF says what libtiff found, and a PNG or JPEG, which reach Qt only when
// their own decoders left them, is damaged where Qt's reader finds its data invalid.
struct TReadFailure {
    QString TiffReason;
    bool DirectKind = false;
};

[[noreturn]] void ThrowReadError(const QImageReader &reader, const TReadFailure &failure)
{
    if (reader.error() == QImageReader::UnsupportedFormatError)
        throw TError(QStringLiteral("The file is not a picture in any format Skribly reads (%1)").arg(kPictureFormats));
    if (!failure.TiffReason.isEmpty())
        throw TError(QStringLiteral("The TIFF file cannot be read: %1").arg(failure.TiffReason));
    if (failure.DirectKind && reader.error() == QImageReader::InvalidDataError)
        throw TError(kDamagedError);
    throw TError(QStringLiteral("The picture cannot be read: %1").arg(reader.errorString()));
}

// An image for the decoder to fill, all bits 0. Decoders leave the pixels a file does not set
// (run-length bitmaps may skip lines) as they found them, and the same file must always give the
// same picture. A large one comes from huge pages, which the kernel hands out zeroed. A picture
// whose pixels cannot be had fails at once, saying how much memory it needs, rather than being
// left to a reader that would fail for a reason of its own.
QImage BlankImage(QSize size, QImage::Format format)
{
    QImage image = HugePageImage(size, format, kDecoderLimitBytes);
    if (image.isNull()) {
        image = ImageOrThrow(size, format);
        image.fill(0);
    }
    return image;
}

// Decodes into a blank image of the size and pixel format the reader announces; a decoder that
// announces neither allocates its own.
QImage Read(QImageReader &reader, bool directKind)
{
    const TTiffMessages tiffMessages;
    const QSize size = reader.size();
    if (size.isValid())
        CheckPixelLimit(size.width(), size.height());
    const QImage::Format format = reader.imageFormat();
    QImage image;
    if (size.isValid() && format != QImage::Format_Invalid) {
        image = BlankImage(size, format);
        if (!reader.read(&image))
            image = QImage();
    } else {
        image = reader.read();
    }
    if (image.isNull())
        ThrowReadError(reader, {tiffMessages.Reason(), directKind});
    CheckPixelLimit(image.width(), image.height());
    return image;
}

// Windows tools write 32-bit bitmaps whose alpha bytes are all 0 and mean them as opaque, and
// browsers show them so. A picture with any alpha above 0 keeps its transparency.
QImage OpaqueWhenAlphaIsEmpty(const QImage &image)
{
    if (!image.hasAlphaChannel() || image.pixelFormat().premultiplied() == QPixelFormat::Premultiplied)
        return image;
    QImage argb = ConvertedByBands(image, QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) != 0)
                return image;
    }
    return ConvertedByBands(argb, QImage::Format_RGB32);
}

// The kinds of file read through their own libraries rather than through Qt's readers, and those
// Qt's readers read (WebP, TIFF, GIF) whose structure is checked first.
enum class TLibraryKind { None, Png, Jpeg, Heif, JpegXl, CheckedForQt };

TLibraryKind LibraryKindOf(const QByteArray &start)
{
    const auto *bytes = reinterpret_cast<const uchar *>(start.constData());
    if (IsPng(bytes, start.size()))
        return TLibraryKind::Png;
    if (IsJpeg(bytes, start.size()))
        return TLibraryKind::Jpeg;
    if (IsHeif(bytes, start.size()))
        return TLibraryKind::Heif;
    if (IsJpegXl(bytes, start.size()))
        return TLibraryKind::JpegXl;
    if (StructureIsChecked(bytes, start.size()))
        return TLibraryKind::CheckedForQt;
    return TLibraryKind::None;
}

// A file that ends early, whatever reads it, is refused before any pixel is decoded.
void CheckWhole(TLibraryKind kind, const uchar *data, qsizetype size)
{
    if (PictureEndsEarly(data, size))
        throw TError(kCutShortError);
    if (kind == TLibraryKind::Png ? PngClaimsFarMoreThanItHolds(data, size)
                                  : kind == TLibraryKind::Jpeg && JpegHoldsFarLessThanItClaims(data, size))
        throw TError(kCutShortError);
}

QImage DecodeWithLibrary(TLibraryKind kind, const uchar *data, qsizetype size)
{
    switch (kind) {
    case TLibraryKind::Png:
        return DecodePngDirectly(data, size, BlankImage);
    case TLibraryKind::Jpeg:
        return DecodeJpegDirectly(data, size, BlankImage);
    case TLibraryKind::Heif:
        return DecodeHeif(data, size);
    case TLibraryKind::JpegXl:
        return DecodeJpegXl(data, size, BlankImage);
    case TLibraryKind::None:
    case TLibraryKind::CheckedForQt:
        break;
    }
    return {};
}

// PNG, JPEG, HEIF and JPEG XL files go through their libraries directly; a null image leaves the
// file to Qt (WebP, TIFF, GIF, a PNG or JPEG of a kind the direct decoders leave), and sets
// `orientation` to how Qt's picture is to be turned, or to 0 for Qt to turn it itself. A file is
// read from its mapping, other devices whole, and the device is left at its start.
QImage DecodeDirectly(QIODevice &device, int &orientation)
{
    orientation = 0;
    if (device.isSequential())
        return {};
    const TLibraryKind kind = LibraryKindOf(device.peek(64));
    if (kind == TLibraryKind::None)
        return {};
    auto *file = qobject_cast<QFile *>(&device);
    const std::unique_ptr<TFileMapping> mapping = file ? TFileMapping::Map(file->handle(), file->size()) : nullptr;
    QByteArray bytes;
    if (!mapping) {
        bytes = device.readAll();
        device.seek(0);
    }
    const auto *data = mapping ? mapping->Data() : reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = mapping ? mapping->Size() : bytes.size();
    CheckWhole(kind, data, size);
    if (kind == TLibraryKind::Png || kind == TLibraryKind::Jpeg)
        orientation = StoredOrientation(data, size);
    QImage image = DecodeWithLibrary(kind, data, size);
    // A file cut short while it was decoded: Qt reads a PNG or JPEG as it now is; the others have
    // no reader but their library.
    if (mapping && mapping->FileChanged()) {
        if (kind == TLibraryKind::Heif || kind == TLibraryKind::JpegXl)
            throw TError(kCutShortError);
        return {};
    }
    return image;
}

// A byte of a GIF's header, or -1 past its end; and a little-endian word.
int GifByte(const QByteArray &gif, qsizetype at)
{
    return at < gif.size() ? int(uchar(gif[at])) : -1;
}

int GifWord(const QByteArray &gif, qsizetype at)
{
    return GifByte(gif, at) | GifByte(gif, at + 1) << 8;
}

// The first frame's rectangle in a GIF's bytes (its blocks walked past the colour table and any
// extensions), or an empty one when the bytes end first.
QRect FirstGifFrame(const QByteArray &gif)
{
    const int screenFlags = GifByte(gif, 10);
    qsizetype at = 13 + ((screenFlags & 0x80) ? 3 << ((screenFlags & 7) + 1) : 0);
    while (GifByte(gif, at) == 0x21) { // an extension: its label, then sub-blocks up to an empty one
        at += 2;
        while (GifByte(gif, at) > 0)
            at += 1 + GifByte(gif, at);
        if (GifByte(gif, at) < 0)
            return {};
        ++at;
    }
    if (GifByte(gif, at) != 0x2c || GifByte(gif, at + 8) < 0)
        return {};
    return QRect(GifWord(gif, at + 1), GifWord(gif, at + 3), GifWord(gif, at + 5), GifWord(gif, at + 7));
}

// Qt's GIF reader draws every frame on a canvas as large as the logical screen and the first
// frame together, which it does not announce beforehand: a few bytes could otherwise make it fill
// a gigabyte past the pixel limit.
void CheckGifCanvas(QIODevice &device)
{
    const QByteArray gif = device.peek(64 * 1024);
    if (gif.size() < 13 || !gif.startsWith("GIF8"))
        return;
    const QRect frame = FirstGifFrame(gif);
    CheckPixelLimit(std::max<qint64>(GifWord(gif, 6), qint64(frame.x()) + frame.width()),
                    std::max<qint64>(GifWord(gif, 8), qint64(frame.y()) + frame.height()));
}

// Qt's WebP reader sets aside the canvas of an animated file, as large as its extended header
// says (up to 16777216 pixels a side), as soon as it is asked anything of it, its size or
// whether it is animated: 30 bytes could make it take a gigabyte or two past the pixel limit.
void CheckWebpCanvas(QIODevice &device)
{
    const QByteArray webp = device.peek(30);
    if (webp.size() < 30 || !webp.startsWith("RIFF") || webp.mid(8, 8) != "WEBPVP8X")
        return;
    const auto side = [&](int at) {
        return (qint64(uchar(webp[at])) | qint64(uchar(webp[at + 1])) << 8 | qint64(uchar(webp[at + 2])) << 16) + 1;
    };
    CheckPixelLimit(side(24), side(27));
}

} // namespace

void CheckCanvasForQt(QIODevice &device)
{
    CheckGifCanvas(device);
    CheckWebpCanvas(device);
}

void RaiseDecoderLimit()
{
    static std::once_flag raised;
    std::call_once(raised, [] {
        QImageReader::setAllocationLimit(int(kDecoderLimitBytes / (1024 * 1024)));
        TakeTiffMessages();
    });
}

QImage DecodePicture(QIODevice &device)
{
    RaiseDecoderLimit();
    CheckBitmapFile(device);
    CheckCanvasForQt(device);
    int orientation = 0;
    if (QImage image = DecodeDirectly(device, orientation); !image.isNull())
        return image;
    const bool bitmap = IsBitmap(device);
    if (QImage image = bitmap ? DecodeBitmap16(device) : QImage(); !image.isNull())
        return OpaqueWhenAlphaIsEmpty(image);
    // A PNG or JPEG is turned as the direct decoders turn it; Qt's readers turn the others (a
    // TIFF's orientation tag) themselves.
    const TLibraryKind kind = LibraryKindOf(device.peek(64));
    QImageReader reader(&device);
    reader.setAutoTransform(orientation == 0);
    const QImage image = OrientedImage(Read(reader, kind == TLibraryKind::Png || kind == TLibraryKind::Jpeg),
                                       std::max(orientation, kUpright));
    return bitmap ? OpaqueWhenAlphaIsEmpty(image) : image;
}

namespace {

// What the path names when that is not a regular file, folder or nothing: empty otherwise.
QString SpecialFileKind(const QString &fileName)
{
    struct stat status {};
    if (::stat(QFile::encodeName(fileName).constData(), &status) != 0 || S_ISREG(status.st_mode) ||
        S_ISDIR(status.st_mode))
        return {};
    if (S_ISFIFO(status.st_mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(status.st_mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a device");
}

} // namespace

QImage ReadPictureFile(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        throw TError(QStringLiteral("No such file"));
    if (info.isDir())
        throw TError(QStringLiteral("It is a folder, not a picture"));
    // Opening a named pipe waits for a writer, and a device may never end.
    if (const QString kind = SpecialFileKind(fileName); !kind.isEmpty())
        throw TError(QStringLiteral("It is %1, not a picture file").arg(kind));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw TError(QStringLiteral("The file cannot be opened: %1").arg(file.errorString()));
    if (file.size() == 0)
        throw TError(QStringLiteral("The file is empty"));
    return DecodePicture(file);
}

bool HoldsPictureFile(const QMimeData &data)
{
    const QStringList formats = data.formats();
    return std::any_of(formats.begin(), formats.end(),
                       [](const QString &format) { return format.startsWith(QLatin1String("image/")); });
}

QImage ReadPastedPicture(const QMimeData &data)
{
    RaiseDecoderLimit();
    // The encoded files a program offers, the one Qt converts to for itself last.
    for (const QString &format : data.formats()) {
        if (!format.startsWith(QLatin1String("image/")))
            continue;
        QByteArray bytes = data.data(format);
        if (bytes.isEmpty())
            continue;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return DecodePicture(buffer);
    }
    if (!data.hasImage())
        return {};
    const QImage image = qvariant_cast<QImage>(data.imageData());
    CheckPixelLimit(image.width(), image.height());
    return image;
}

QStringList PictureFilePatterns()
{
    QStringList suffixes = {QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("hif"),
                            QStringLiteral("avif"), QStringLiteral("jxl")};
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        suffixes << QString::fromLatin1(format);
    suffixes.removeAll(QStringLiteral("pdf"));
    suffixes.sort();
    suffixes.removeDuplicates();
    QStringList patterns;
    for (const QString &suffix : suffixes)
        patterns << QStringLiteral("*.") + suffix;
    return patterns;
}

QList<QByteArray> PictureMimeTypes()
{
    QList<QByteArray> types = QImageReader::supportedMimeTypes();
    types << "image/heic" << "image/heif" << "image/avif" << "image/jxl";
    return types;
}
