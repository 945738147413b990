#include "bitmap_check.h"

#include "error.h"
#include "picture_limits.h"

#include <QtEndian>
#include <algorithm>

namespace {

bool KnownInfoSize(quint32 size)
{
    for (quint32 known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u})
        if (size == known)
            return true;
    return false;
}

} // namespace

bool ReadBitmapLayout(const QByteArray &head, qint64 fileSize, TBitmapLayout &layout)
{
    const auto *bytes = reinterpret_cast<const uchar *>(head.constData());
    if (head.size() < kBitmapFileHeaderSize + 4) {
        if (fileSize < kBitmapFileHeaderSize + 4)
            throw TError(kCutShortError);
        return false;
    }
    const quint32 infoSize = qFromLittleEndian<quint32>(bytes + kBitmapFileHeaderSize);
    if (!KnownInfoSize(infoSize))
        return false;
    layout.InfoSize = infoSize;
    layout.HeaderEnd = kBitmapFileHeaderSize + infoSize;
    if (fileSize < layout.HeaderEnd)
        throw TError(kCutShortError);
    layout.PixelOffset = qFromLittleEndian<quint32>(bytes + 10);
    const uchar *info = bytes + kBitmapFileHeaderSize;
    if (infoSize == 12) {
        layout.Width = qFromLittleEndian<quint16>(info + 4);
        layout.Height = qFromLittleEndian<quint16>(info + 6);
        layout.BitsPerPixel = qFromLittleEndian<quint16>(info + 10);
        return true;
    }
    layout.Width = qFromLittleEndian<qint32>(info + 4);
    const qint32 height = qFromLittleEndian<qint32>(info + 8);
    layout.Height = qAbs(qint64(height));
    layout.TopDown = height < 0;
    layout.BitsPerPixel = qFromLittleEndian<quint16>(info + 14);
    if (infoSize >= 20)
        layout.Compression = qFromLittleEndian<quint32>(info + 16);
    return true;
}

namespace {

// Reads the device in blocks, so that a large file is walked without being held whole.
class TByteStream {
public:
    explicit TByteStream(QIODevice &device) : Device(device) {}

    bool Next(uchar &byte)
    {
        if (!Fill())
            return false;
        byte = uchar(Block[Pos++]);
        return true;
    }

    bool Skip(qint64 count)
    {
        while (count > 0) {
            if (!Fill())
                return false;
            const qint64 step = std::min(count, qint64(Block.size() - Pos));
            Pos += step;
            count -= step;
        }
        return true;
    }

private:
    bool Fill()
    {
        if (Pos < Block.size())
            return true;
        Block = Device.read(64 * 1024);
        Pos = 0;
        return !Block.isEmpty();
    }

    QIODevice &Device;
    QByteArray Block;
    qsizetype Pos = 0;
};

// Walks run-length data to its end-of-bitmap marker; false when the file ends first.
bool RunLengthDataEnds(TByteStream &stream, int bitsPerPixel)
{
    for (;;) {
        uchar count = 0;
        uchar code = 0;
        if (!stream.Next(count) || !stream.Next(code))
            return false;
        if (count > 0)
            continue; // a run: one value repeated
        switch (code) {
        case 0: // end of line
            break;
        case 1: // end of bitmap
            return true;
        case 2: // move right and down
            if (!stream.Skip(2))
                return false;
            break;
        default: { // that many pixels as they are, padded to a whole word
            qint64 bytes = bitsPerPixel == 8 ? code : (code + 1) / 2;
            bytes += bytes & 1;
            if (!stream.Skip(bytes))
                return false;
        }
        }
    }
}

// Qt's reader takes an info header of a size none of the layouts has, past the Windows one, for
// the Windows one: its pixels must lie in the file all the same, or a few bytes would be read as
// a picture of a gigabyte, filled with what the file never held.
bool ReadAsWindowsLayout(QByteArray head, qint64 fileSize, TBitmapLayout &layout)
{
    constexpr quint32 kWindowsInfoSize = 40;
    if (head.size() < kBitmapFileHeaderSize + 4 ||
        qFromLittleEndian<quint32>(head.constData() + kBitmapFileHeaderSize) < kWindowsInfoSize)
        return false;
    qToLittleEndian(kWindowsInfoSize, head.data() + kBitmapFileHeaderSize);
    return ReadBitmapLayout(head, fileSize, layout);
}

bool PixelDataComplete(QIODevice &device, const TBitmapLayout &layout, qint64 fileSize)
{
    switch (layout.Compression) {
    case TBitmapLayout::Rgb:
    case TBitmapLayout::BitFields:
    case TBitmapLayout::AlphaBitFields: {
        if (layout.Width <= 0 || layout.BitsPerPixel <= 0 || layout.BitsPerPixel > 32)
            return true;
        const qint64 lineBytes = (layout.Width * layout.BitsPerPixel + 31) / 32 * 4;
        const qint64 available = fileSize - layout.PixelOffset;
        return layout.Height <= available / lineBytes;
    }
    case TBitmapLayout::Rle8:
    case TBitmapLayout::Rle4: {
        if (!device.seek(layout.PixelOffset))
            return false;
        TByteStream stream(device);
        return RunLengthDataEnds(stream, layout.Compression == TBitmapLayout::Rle8 ? 8 : 4);
    }
    default:
        return true;
    }
}

} // namespace

bool IsBitmap(QIODevice &device)
{
    return device.peek(2) == "BM";
}

void CheckBitmapFile(QIODevice &device)
{
    // A stream cannot say how much it holds; its bitmap is the decoder's alone to judge.
    if (device.isSequential() || !device.seek(0) || !IsBitmap(device))
        return;
    const qint64 fileSize = device.size();
    TBitmapLayout layout;
    const QByteArray head = device.peek(kBitmapFileHeaderSize + 124);
    if (!ReadBitmapLayout(head, fileSize, layout) && !ReadAsWindowsLayout(head, fileSize, layout))
        return;
    CheckPixelLimit(layout.Width, layout.Height);
    if (layout.PixelOffset > fileSize)
        throw TError(kCutShortError);
    // An offset inside the headers would have the decoder read header bytes as pixels; whole
    // pixel data must then still fit after the headers, or the picture's end is left unread.
    layout.PixelOffset = std::max(layout.PixelOffset, layout.HeaderEnd);
    const bool complete = PixelDataComplete(device, layout, fileSize);
    device.seek(0);
    if (!complete)
        throw TError(kCutShortError);
}
