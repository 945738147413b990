/*
 * Finds the Exif orientation in a JPEG or PNG and moves stored pixels to their upright places.
 * StoredOrientation picks a walker by the file's signature; the walker steps over segments or
 * chunks until it meets an Exif block, which ExifOrientation reads as a small TIFF. Whatever is
 * missing, cut off or out of range ends in kUpright, so callers need no error path.
 * PlaceOrientedLines works apart from the search, taking the orientation as a plain number and
 * mapping one band of lines at a time.
 */
#include "orientation.h"

#include "tiff_bytes.h"

#include <cstring>
#include <vector>

namespace {

constexpr quint16 kOrientationTag = 0x0112;
constexpr quint16 kShortType = 3;

int BigEndianLength(const uchar *bytes)
{
    return bytes[0] << 8 | bytes[1];
}

quint32 BigEndianLong(const uchar *bytes)
{
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3];
}

// The segments before the first scan; the Exif block is in an APP1 segment among them.
int JpegOrientation(const uchar *data, qsizetype size)
{
    static constexpr char kExif[] = "Exif\0\0";
    // Starts past the two-byte start marker; four bytes must be left for a marker and its length.
    for (qsizetype at = 2; at + 4 <= size;) {
        if (data[at] != 0xff)
            return kUpright;
        const uchar marker = data[at + 1];
        if (marker == 0xff) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xda || marker == 0xd9)
            return kUpright;
        const int length = BigEndianLength(data + at + 2);
        // The length counts its own two bytes, so less than 2 is malformed, and the segment must
        // end inside the data.
        if (length < 2 || at + 2 + length > size)
            return kUpright;
        const uchar *segment = data + at + 4;
        // APP1 carries other kinds of data too, so the six-byte prefix must match, and a segment
        // without it is stepped over. With a length of 40, the TIFF block is 40 - 2 - 6 = 32
        // bytes.
        if (marker == 0xe1 && length >= 2 + 6 && std::memcmp(segment, kExif, 6) == 0)
            return ExifOrientation(segment + 6, length - 2 - 6);
        at += 2 + length;
    }
    return kUpright;
}

// The chunks before the pixels; a reader takes an eXIf chunk only there.
int PngOrientation(const uchar *data, qsizetype size)
{
    // Starts past the eight-byte signature. Each chunk has 12 bytes around its data: length, type
    // and checksum.
    for (qsizetype at = 8; at + 12 <= size;) {
        const quint32 length = BigEndianLong(data + at);
        if (length > quint32(size - at - 12))
            return kUpright;
        const uchar *type = data + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            return kUpright;
        if (std::memcmp(type, "eXIf", 4) == 0)
            return ExifOrientation(type + 4, length);
        at += 12 + qsizetype(length);
    }
    return kUpright;
}

} // namespace

int ExifOrientation(const uchar *tiff, qsizetype size)
{
    const TTiffBytes exif(tiff, size);
    if (!exif.IsTiff())
        return kUpright;
    const qint64 directory = exif.Long(4);
    if (!exif.Has(directory, 2))
        return kUpright;
    const int entries = exif.Word(directory);
    for (int i = 0; i < entries; ++i) {
        // Entries are 12 bytes each, after the directory's two-byte count: tag, type, count, then
        // the value at offset 8.
        const qint64 entry = directory + 2 + qint64(i) * 12;
        if (!exif.Has(entry, 12))
            return kUpright;
        if (exif.Tag(entry) != kOrientationTag)
            continue;
        // A single SHORT fits in the entry itself, so it is read in place below; any other form is
        // not followed as an offset.
        if (exif.Type(entry) != kShortType || exif.Count(entry) != 1)
            return kUpright;
        const int orientation = exif.Word(entry + 8);
        return orientation >= 1 && orientation <= 8 ? orientation : kUpright;
    }
    return kUpright;
}

int StoredOrientation(const uchar *data, qsizetype size)
{
    if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff)
        return JpegOrientation(data, size);
    if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0)
        return PngOrientation(data, size);
    return kUpright;
}

QSize OrientedSize(QSize stored, int orientation)
{
    // Orientations 5 to 8 swap the sides, so 4000 by 3000 becomes 3000 by 4000. The swap is its
    // own inverse: the same call turns an upright size back into a stored one.
    return orientation >= 5 ? stored.transposed() : stored;
}

namespace {

// Where the stored pixel (x, y) lies in the upright picture.
struct TPlace {
    qint64 X, Y;
};

// Width and height are the stored ones. With orientation 6 and a stored picture 4 wide and 3 high,
// (0, 0) goes to (2, 0) and (0, 2) to (0, 0): the left column, read from the bottom, becomes the
// top line.
TPlace UprightPlace(int orientation, qint64 x, qint64 y, qint64 width, qint64 height)
{
    switch (orientation) {
    case 2:
        return {width - 1 - x, y};
    case 3:
        return {width - 1 - x, height - 1 - y};
    case 4:
        return {x, height - 1 - y};
    case 5:
        return {y, x};
    case 6:
        return {height - 1 - y, x};
    case 7:
        return {height - 1 - y, width - 1 - x};
    case 8:
        return {y, width - 1 - x};
    default:
        return {x, y};
    }
}

// Each stored line goes to one line or one column of the upright picture, pixel after pixel a
// fixed step apart. Where lines become columns the band's lines are taken together, column by
// column, so that each upright line is written a stretch at a time.
template <int PixelBytes>
void Place(const uchar *lines, qsizetype stride, int top, int count, QSize stored, int orientation, int bytes,
           uchar *upright, qsizetype uprightStride)
{
    // A size fixed by the template makes each memcpy a constant-size copy; 0 stands for a size
    // known only at run time.
    const int pixelBytes = PixelBytes > 0 ? PixelBytes : bytes;
    const auto at = [&](qint64 x, qint64 y) {
        const TPlace place = UprightPlace(orientation, x, y, stored.width(), stored.height());
        return upright + place.Y * uprightStride + place.X * pixelBytes;
    };
    // The distance in bytes between the places of two neighbouring stored pixels, the same all
    // along a line, so places are worked out once a line. At 4 bytes a pixel it is -4 for
    // orientation 2 and one whole upright line for orientation 6. A picture one pixel wide has no
    // neighbour to measure.
    const qsizetype step = stored.width() > 1 ? at(1, top) - at(0, top) : 0;
    std::vector<uchar *> starts;
    for (int i = 0; i < count; ++i)
        starts.push_back(at(0, top + i));
    const auto copy = [&](int i, int x) {
        // The band begins at `lines`, so the source is indexed from 0; `top` counts only towards
        // the destination.
        std::memcpy(starts[size_t(i)] + step * x, lines + stride * i + qsizetype(x) * pixelBytes, size_t(pixelBytes));
    };
    if (orientation <= 4) {
        for (int i = 0; i < count; ++i)
            for (int x = 0; x < stored.width(); ++x)
                copy(i, x);
        return;
    }
    for (int x = 0; x < stored.width(); ++x)
        for (int i = 0; i < count; ++i)
            copy(i, x);
}

} // namespace

void PlaceOrientedLines(const uchar *lines, qsizetype stride, int top, int count, QSize stored, int orientation,
                        int bytesPerPixel, uchar *upright, qsizetype uprightStride)
{
    switch (bytesPerPixel) {
    case 1:
        return Place<1>(lines, stride, top, count, stored, orientation, 1, upright, uprightStride);
    case 4:
        return Place<4>(lines, stride, top, count, stored, orientation, 4, upright, uprightStride);
    case 8:
        return Place<8>(lines, stride, top, count, stored, orientation, 8, upright, uprightStride);
    default:
        return Place<0>(lines, stride, top, count, stored, orientation, bytesPerPixel, upright, uprightStride);
    }
}
