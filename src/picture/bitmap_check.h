#pragma once

#include <QIODevice>

inline constexpr const char *kCutShortError = "The picture file is cut short";

inline constexpr qint64 kBitmapFileHeaderSize = 14;

// The fields of the file and info headers that say how much the file must hold.
struct TBitmapLayout {
    enum TCompression : quint32 { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

    quint32 InfoSize = 0;
    qint64 HeaderEnd = 0; // file header and info header
    qint64 PixelOffset = 0;
    qint64 Width = 0;
    qint64 Height = 0; // lines, whichever way up
    bool TopDown = false;
    int BitsPerPixel = 0;
    quint32 Compression = Rgb;
};

// Reads the layout from the file's first bytes (the file header and up to 124 bytes of info
// header). False when the header is not one this reader knows; throws TError(kCutShortError) when
// the file ends inside its headers.
bool ReadBitmapLayout(const QByteArray &head, qint64 fileSize, TBitmapLayout &layout);

// Whether the device holds a Windows bitmap, judged by its first bytes.
bool IsBitmap(QIODevice &device);

// Checks a Windows bitmap's header against the pixel limit and against the device, before the
// decoder sees it. Throws TError naming the size when the declared picture is past the limit
// (the decoder does not even report the size of such a bitmap), and TError(kCutShortError) when
// the file declares more than the device holds: a header, pixel rows or a pixel offset past the
// end, or run-length data without its end marker. The decoder would otherwise leave the missing
// pixels as whatever memory held, and the same file would give different text from run to run.
// Headers it does not know, and devices that cannot seek, are left to the decoder. Reads from
// the start of the device and leaves it there.
void CheckBitmapFile(QIODevice &device);
