#pragma once

#include <QIODevice>
#include <QImage>
#include <QMimeData>
#include <QString>
#include <QStringList>

// The formats Skribly reads, as its messages name them.
inline constexpr const char *kPictureFormats =
    "it reads BMP, PNG, JPEG, GIF, WebP, TIFF, AVIF, HEIC/HEIF, JPEG XL, SVG, ICO, TGA, PBM/PGM/PPM, XBM and XPM";

// Reads a picture file with every decoder Skribly has, within the pixel limit of picture_limits.h,
// turned upright as its Exif orientation says. Throws TError whose message is the reason alone, a
// sentence such as "The picture file is cut short", for the caller to put after the picture's
// name.
QImage ReadPictureFile(const QString &fileName);

// The same for a picture held by a device (a file, or bytes in a buffer), read from its start.
QImage DecodePicture(QIODevice &device);

// Refuses a GIF or WebP whose canvas is past the pixel limit, as CheckPixelLimit does: Qt's
// readers set such a canvas aside before they say how large the picture is. Reads the start of
// the device and leaves it where it was.
void CheckCanvasForQt(QIODevice &device);

// A picture on the clipboard or dropped, read from the encoded file it was offered as (PNG, JPEG
// or any other format above) where it was, as a file of that format is; else the picture Qt
// offers. A null image when the data holds no picture; throws TError as DecodePicture does.
QImage ReadPastedPicture(const QMimeData &data);
// Whether the data offers a picture file, of an "image/" type.
bool HoldsPictureFile(const QMimeData &data);

// The patterns of every file name suffix a picture Skribly reads has ("*.png", "*.heic"...).
QStringList PictureFilePatterns();
// The media types of the same formats ("image/png", "image/heic"...).
QList<QByteArray> PictureMimeTypes();

// Raises Qt's decoding allocation limit to what a conversion can hold, and hands libtiff the
// handlers that keep its messages off standard error (tiff_messages.h). The readers above do it
// themselves; call it before Qt decodes a picture elsewhere, such as one from the clipboard.
void RaiseDecoderLimit();
