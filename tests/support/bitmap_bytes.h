#pragma once

#include <QByteArray>
#include <QtEndian>
#include <initializer_list>

// Windows bitmaps built byte by byte, so that a test can declare what it likes: run-length
// data, sizes past the limit, pixels that stop early.
namespace bitmap_bytes {

template <typename T> void Append(QByteArray &bytes, T value)
{
    const T little = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char *>(&little), sizeof little);
}

enum : quint32 { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

// Black, then white.
inline QByteArray BlackWhitePalette()
{
    return QByteArray("\x00\x00\x00\x00\xff\xff\xff\x00", 8);
}

// The channel masks of a bit-field bitmap, which follow a 40-byte info header where a palette
// would.
inline QByteArray Masks(std::initializer_list<quint32> masks)
{
    QByteArray bytes;
    for (quint32 mask : masks)
        Append<quint32>(bytes, mask);
    return bytes;
}

// A file header and a 40-byte info header, then the palette and the pixel data as given.
inline QByteArray Bitmap(qint32 width, qint32 height, quint16 bitsPerPixel, quint32 compression,
                         const QByteArray &palette, const QByteArray &pixels)
{
    const quint32 offset = 14 + 40 + quint32(palette.size());
    QByteArray bytes("BM");
    Append<quint32>(bytes, offset + quint32(pixels.size()));
    Append<quint32>(bytes, 0);
    Append<quint32>(bytes, offset);
    Append<quint32>(bytes, 40);
    Append<qint32>(bytes, width);
    Append<qint32>(bytes, height);
    Append<quint16>(bytes, 1);
    Append<quint16>(bytes, bitsPerPixel);
    Append<quint32>(bytes, compression);
    Append<quint32>(bytes, quint32(pixels.size()));
    Append<qint32>(bytes, 2835);
    Append<qint32>(bytes, 2835);
    Append<quint32>(bytes, quint32(palette.size() / 4));
    Append<quint32>(bytes, 0);
    return bytes + palette + pixels;
}

// An 8-bit run-length bitmap in black and white.
inline QByteArray Rle8Bitmap(qint32 width, qint32 height, const QByteArray &runs)
{
    return Bitmap(width, height, 8, Rle8, BlackWhitePalette(), runs);
}

} // namespace bitmap_bytes
