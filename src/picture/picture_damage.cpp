#include "picture_damage.h"

#include "tiff_bytes.h"

#include <cstring>
#include <iterator>
#include <vector>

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

// The values of a directory entry of SHORT or LONG numbers, held in the entry when they fit in
// its 4 bytes and else where it points; false when they lie past the end.
template <class TUse>
bool ForEachTiffNumber(const TTiffBytes &tiff, qint64 entry, TUse use)
{
    const int width = tiff.Type(entry) == 3 ? 2 : tiff.Type(entry) == 4 ? 4 : 0;
    const qint64 count = tiff.Count(entry);
    if (width == 0)
        return true;
    const qint64 at = count * width <= 4 ? entry + 8 : qint64(tiff.Long(entry + 8));
    if (!tiff.Has(at, count * width))
        return false;
    for (qint64 i = 0; i < count; ++i)
        use(width == 2 ? tiff.Word(at + i * 2) : tiff.Long(at + i * 4));
    return true;
}

// The bytes of one value of each TIFF type, 0 for a type this reader does not know.
qint64 TiffTypeBytes(quint16 type)
{
    static constexpr int kBytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type < std::size(kBytes) ? kBytes[type] : 0;
}

// A TIFF's first directory, the values its entries point to, and the strips or tiles of its
// first picture lie inside the file; the directory sits wherever the writer put it, often at the
// end.
bool TiffEndsEarly(const uchar *data, qsizetype size)
{
    constexpr quint16 kStripOffsets = 273, kStripBytes = 279, kTileOffsets = 324, kTileBytes = 325;
    const TTiffBytes tiff(data, size);
    const qint64 directory = tiff.Long(4);
    if (!tiff.Has(directory, 2) || !tiff.Has(directory + 2, qint64(tiff.Word(directory)) * 12 + 4))
        return true;
    std::vector<qint64> offsets, lengths;
    for (int i = 0; i < tiff.Word(directory); ++i) {
        const qint64 entry = directory + 2 + qint64(i) * 12;
        const qint64 valueBytes = TiffTypeBytes(tiff.Type(entry)) * tiff.Count(entry);
        if (valueBytes > 4 && !tiff.Has(tiff.Long(entry + 8), valueBytes))
            return true;
        const quint16 tag = tiff.Tag(entry);
        std::vector<qint64> *values = tag == kStripOffsets || tag == kTileOffsets ? &offsets
                                    : tag == kStripBytes || tag == kTileBytes     ? &lengths
                                                                                  : nullptr;
        if (values && !ForEachTiffNumber(tiff, entry, [values](qint64 value) { values->push_back(value); }))
            return true;
    }
    for (size_t i = 0; i < offsets.size() && i < lengths.size(); ++i)
        if (!tiff.Has(offsets[i], lengths[i]))
            return true;
    return false;
}

bool IsWebp(const uchar *data, qsizetype size)
{
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

// A WebP is one RIFF chunk, which says how long it is.
bool WebpEndsEarly(const uchar *data, qsizetype size)
{
    const qint64 riffSize = qint64(data[4]) | qint64(data[5]) << 8 | qint64(data[6]) << 16 | qint64(data[7]) << 24;
    return 8 + riffSize > size;
}

bool IsGif(const uchar *data, qsizetype size)
{
    return size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

// Past a colour table, when the flags byte at `flags` says one follows `at`.
qsizetype PastColourTable(const uchar *data, qsizetype flags, qsizetype at)
{
    return at + ((data[flags] & 0x80) ? qsizetype(3) << ((data[flags] & 7) + 1) : 0);
}

// Past a run of sub-blocks and the empty one that ends it; past the end when the file ends first.
qsizetype PastSubBlocks(const uchar *data, qsizetype size, qsizetype at)
{
    while (at < size && data[at] != 0)
        at += 1 + data[at];
    return at + 1;
}

// A GIF's first frame is the picture: the file must hold its coded data to the block that ends it.
bool GifEndsEarly(const uchar *data, qsizetype size)
{
    if (size < 13)
        return true;
    qsizetype at = PastColourTable(data, 10, 13);
    for (;;) {
        if (at >= size)
            return true;
        if (data[at] == 0x21) { // an extension: its label, then sub-blocks
            at = PastSubBlocks(data, size, at + 2);
            continue;
        }
        if (data[at] != 0x2c) // no frame where one belongs: for the decoder to report
            return false;
        if (at + 11 > size)
            return true;
        at = PastColourTable(data, at + 9, at + 10) + 1; // past the code size
        return PastSubBlocks(data, size, at) > size;
    }
}

} // namespace

bool StructureIsChecked(const uchar *data, qsizetype size)
{
    return IsWebp(data, size) || TTiffBytes(data, size).IsTiff() || IsGif(data, size);
}

bool PictureEndsEarly(const uchar *data, qsizetype size)
{
    if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff)
        return JpegEndsEarly(data, size);
    if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0)
        return PngEndsEarly(data, size);
    if (TTiffBytes(data, size).IsTiff())
        return TiffEndsEarly(data, size);
    if (IsGif(data, size))
        return GifEndsEarly(data, size);
    return IsWebp(data, size) && WebpEndsEarly(data, size);
}
