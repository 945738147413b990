#include "picture_damage.h"

#include <cstring>

namespace {

quint32 BigEndian(const uchar *bytes)
{
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3];
}

// Markers that stand alone, without a length: the start and end of the picture, restarts, TEM.
bool StandsAlone(uchar marker)
{
    return marker == 0xd8 || marker == 0xd9 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7);
}

// Past the coded data of a scan, at the marker that ends it: in coded data a 0xff byte is
// followed by 0 (a stuffed byte) or by a restart marker, which the scan goes on after.
qsizetype PastCodedData(const uchar *data, qsizetype size, qsizetype at)
{
    for (;;) {
        const void *found = std::memchr(data + at, 0xff, size_t(size - at));
        if (!found)
            return size;
        at = static_cast<const uchar *>(found) - data;
        while (at + 1 < size && data[at + 1] == 0xff) // fill bytes before a marker
            ++at;
        if (at + 1 >= size)
            return size;
        const uchar next = data[at + 1];
        if (next != 0 && !(next >= 0xd0 && next <= 0xd7))
            return at;
        at += 2;
    }
}

// A JPEG is whole when its segments and scans lead to the marker that ends it.
bool JpegEndsEarly(const uchar *data, qsizetype size)
{
    qsizetype at = 2;
    for (;;) {
        if (at + 2 > size)
            return true;
        if (data[at] != 0xff)
            return false; // not a marker where one belongs: damaged, for the decoder to report
        const uchar marker = data[at + 1];
        if (marker == 0xff) {
            ++at;
            continue;
        }
        if (marker == 0xd9)
            return false;
        if (StandsAlone(marker)) {
            at += 2;
            continue;
        }
        if (at + 4 > size)
            return true;
        const qsizetype length = data[at + 2] << 8 | data[at + 3];
        if (at + 2 + length > size)
            return true;
        at += 2 + length;
        if (marker == 0xda)
            at = PastCodedData(data, size, at);
    }
}

bool PngEndsEarly(const uchar *data, qsizetype size)
{
    static constexpr uchar kEndChunk[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
    qsizetype at = 8;
    for (;;) {
        const qsizetype left = size - at;
        if (left < 12)
            return std::memcmp(data + at, kEndChunk, size_t(left)) != 0;
        const quint32 length = BigEndian(data + at);
        const bool end = std::memcmp(data + at + 4, "IEND", 4) == 0;
        if (end)
            return false;
        if (length > quint32(left - 12))
            return true;
        at += 12 + qsizetype(length);
    }
}

} // namespace

bool WebpEndsEarly(const uchar *start, qsizetype startSize, qint64 fileSize)
{
    if (startSize < 12 || std::memcmp(start, "RIFF", 4) != 0 || std::memcmp(start + 8, "WEBP", 4) != 0)
        return false;
    const qint64 riffSize = qint64(start[4]) | qint64(start[5]) << 8 | qint64(start[6]) << 16 | qint64(start[7]) << 24;
    return 8 + riffSize > fileSize;
}

bool PictureEndsEarly(const uchar *data, qsizetype size)
{
    if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff)
        return JpegEndsEarly(data, size);
    if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0)
        return PngEndsEarly(data, size);
    return WebpEndsEarly(data, size, size);
}
