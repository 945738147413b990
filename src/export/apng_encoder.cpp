#include "apng_encoder.h"

#include "error.h"

#include <zlib.h>

#include <algorithm>

namespace {

// The encoded file is held whole until it is written; past this it is refused.
constexpr qint64 kMaxApngBytes = qint64(512) << 20;

void Put32(QByteArray &bytes, quint32 value)
{
    const char big[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    bytes.append(big, 4);
}

void Put16(QByteArray &bytes, quint16 value)
{
    const char big[2] = {char(value >> 8), char(value)};
    bytes.append(big, 2);
}

QByteArray ChunkBytes(const char *type, const QByteArray &data)
{
    QByteArray chunk;
    Put32(chunk, quint32(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    chunk += typed;
    Put32(chunk, quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))));
    return chunk;
}

// The picture's rows in RGB, each after a filter byte: Sub, which suits runs of one colour.
QByteArray Compressed(const QImage &picture)
{
    const int width = picture.width();
    QByteArray filtered;
    filtered.reserve(qsizetype(picture.height()) * (1 + 3 * qsizetype(width)));
    for (int y = 0; y < picture.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        filtered.append(char(1));
        QRgb left = 0;
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = line[x];
            filtered.append(char(qRed(pixel) - qRed(left)));
            filtered.append(char(qGreen(pixel) - qGreen(left)));
            filtered.append(char(qBlue(pixel) - qBlue(left)));
            left = pixel;
        }
    }
    uLongf size = compressBound(uLong(filtered.size()));
    QByteArray packed(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(filtered.constData()),
                  uLong(filtered.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw TError(QStringLiteral("The PNG animation cannot be compressed"));
    packed.truncate(qsizetype(size));
    return packed;
}

} // namespace

void TApngEncoder::PutChunk(const char *type, const QByteArray &data)
{
    Chunks += ChunkBytes(type, data);
    if (Chunks.size() > kMaxApngBytes)
        throw TError(QStringLiteral("The PNG animation would take more than %1 MiB").arg(kMaxApngBytes >> 20));
}

void TApngEncoder::Add(const QImage &frame, int delayMs)
{
    QImage picture = frame.convertToFormat(QImage::Format_RGB32);
    if (Frames > 0 && picture.size() != Last.size())
        picture = picture.copy(Last.rect());
    QRect rect = picture.rect();
    if (Frames > 0) {
        rect = ChangedRect(Last, picture);
        // A frame like the one before still takes its time: one pixel, as it was.
        if (rect.isEmpty())
            rect = QRect(0, 0, 1, 1);
    }
    QByteArray control;
    Put32(control, quint32(Sequence++));
    Put32(control, quint32(rect.width()));
    Put32(control, quint32(rect.height()));
    Put32(control, quint32(rect.x()));
    Put32(control, quint32(rect.y()));
    // The delay in milliseconds: a numerator over 1000.
    Put16(control, quint16(std::clamp(delayMs, 0, 65535)));
    Put16(control, 1000);
    // Kept after it is shown, and drawn over what lies under it, replacing it.
    control.append(char(0));
    control.append(char(0));
    PutChunk("fcTL", control);
    const QByteArray data = Compressed(Frames > 0 ? picture.copy(rect) : picture);
    if (Frames == 0) {
        PutChunk("IDAT", data);
    } else {
        QByteArray frameData;
        Put32(frameData, quint32(Sequence++));
        PutChunk("fdAT", frameData + data);
    }
    Last = picture;
    ++Frames;
}

QByteArray TApngEncoder::Finish()
{
    if (Frames == 0)
        throw TError(QStringLiteral("The animation has no frames"));
    QByteArray header;
    Put32(header, quint32(Last.width()));
    Put32(header, quint32(Last.height()));
    // 8 bits a channel, RGB, deflate, adaptive filters, not interlaced.
    header.append("\x08\x02\x00\x00\x00", 5);
    QByteArray animation;
    Put32(animation, quint32(Frames));
    Put32(animation, quint32(std::max(Plays, 0)));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + ChunkBytes("IHDR", header) + ChunkBytes("acTL", animation) + Chunks +
           ChunkBytes("IEND", {});
}
