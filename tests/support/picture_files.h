#pragma once

// Picture files of every format Skribly reads, made in the test through the formats' own
// libraries, and the ways files are found in the wild: turned by an orientation tag, animated,
// cut short.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <vector>

// A picture whose every corner differs, in colour and in shape, so that any turn or mirroring
// shows: a dark block at the top left, a light one at the bottom right, smooth colour between.
QImage TestPhoto(QSize size);

// The picture as Qt writes a file of the format ("png", "jpeg", "webp", "tiff"...).
QByteArray EncodeWithQt(const QImage &image, const char *format, int quality = -1);

// A JPEG with an Exif block in an APP1 segment that gives the orientation (1 to 8); a PNG with
// an eXIf chunk that does.
QByteArray JpegWithOrientation(const QByteArray &jpeg, int orientation);
QByteArray PngWithOrientation(const QByteArray &png, int orientation);

// The picture turned as an Exif orientation tells a viewer to turn the stored one, made with
// Qt's own transforms.
QImage TurnedAsTagged(const QImage &stored, int orientation);

// HEIC (HEVC) or AVIF (AV1) through libheif, with the file's rotation and mirroring set from an
// Exif orientation; JPEG XL through libjxl, lossless, with its orientation field set.
QByteArray EncodeHeic(const QImage &image, int orientation = 1);
QByteArray EncodeAvif(const QImage &image);
QByteArray EncodeJpegXl(const QImage &image, int orientation = 1);

// An uncompressed 8-bit grey TIFF of a ramp, written entry by entry, with the directory's
// entries of the same tags replaced by `changed` and the others added: for a reader given a
// file broken in one known way. Values are held in the entry (SHORT or LONG).
struct TTiffEntry {
    quint16 Tag = 0;
    quint16 Type = 3;
    quint32 Value = 0;
};
QByteArray GreyTiff(QSize size, const std::vector<TTiffEntry> &changed = {});

// An animated WebP of two frames made from Qt's still WebP files of each.
QByteArray AnimatedWebp(const QImage &first, const QImage &second);

// A PNG whose header claims the size, with a few pixels' data after it: for a reader that must
// stop at the header.
QByteArray PngClaiming(QSize size);

// The pixels a file stores, as Qt reads them without turning them, in 32-bit RGB.
QImage StoredPixels(const QByteArray &bytes);

// Writes the bytes to a file of that name in the folder and gives its path.
QString SavePictureFile(const QString &folder, const QString &name, const QByteArray &bytes);

// The mean difference of two pictures of the same size per channel, 0 to 255; 255 when their
// sizes differ.
double MeanDifference(const QImage &a, const QImage &b);
