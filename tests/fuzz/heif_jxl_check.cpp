// HEIF (HEIC from phones, AVIF from the web) and JPEG XL files straight through their readers,
// which the picture harness reaches only now and then among a dozen other formats. A file read
// twice must give the same picture, the second time into an image filled otherwise before the
// decoder wrote it: a reader that handed on pixels no decoder wrote would not.
#include "error.h"
#include "fuzz_checks.h"
#include "library_readers.h"
#include "picture_limits.h"

#include <variant>

namespace {

constexpr qint64 MaxSide = 256;

template <uint Fill> QImage FilledImage(QSize size, QImage::Format format)
{
    QImage image(size, format);
    if (!image.isNull())
        image.fill(Fill);
    return image;
}

// The picture, or the message it was refused with.
using TRead = std::variant<QImage, QString>;

template <uint Fill> TRead Read(const uchar *bytes, qsizetype size, bool heif)
{
    try {
        return heif ? DecodeHeif(bytes, size) : DecodeJpegXl(bytes, size, FilledImage<Fill>);
    } catch (const TError &error) {
        return error.Message();
    }
}

} // namespace

std::optional<QString> CheckHeifJxl(QByteArrayView data)
{
    const TPixelLimitScope smallOnly(MaxSide);
    const auto *bytes = reinterpret_cast<const uchar *>(data.data());
    const bool heif = IsHeif(bytes, data.size());
    if (!heif && !IsJpegXl(bytes, data.size()))
        return std::nullopt;
    const TRead first = Read<0x00000000>(bytes, data.size(), heif);
    const TRead again = Read<0xffffffff>(bytes, data.size(), heif);
    if (first.index() != again.index())
        return QStringLiteral("the file was read once and refused once");
    if (const auto *message = std::get_if<QString>(&first))
        return *message == std::get<QString>(again)
                   ? std::nullopt
                   : std::optional<QString>(QStringLiteral("read twice, the file was refused with \"%1\" and \"%2\"")
                                                .arg(*message, std::get<QString>(again)));
    const QImage &picture = std::get<QImage>(first);
    // The limit counts pixels: a picture may be far wider than it is high.
    if (picture.isNull() || qint64(picture.width()) * picture.height() > MaxSide * MaxSide)
        return QStringLiteral("the reader gave a picture of %1 x %2").arg(picture.width()).arg(picture.height());
    if (picture != std::get<QImage>(again))
        return QStringLiteral("read twice, the file gave two pictures: some pixels were never decoded");
    return std::nullopt;
}
