/*
 * Reads an animated PNG chunk by chunk and hands out fully composed frames. Open gathers the
 * header and the shared chunks and stops at the first fcTL or IDAT, which it leaves in Pending.
 * Next collects one frame's control and data, DecodeFrame wraps them as a PNG of their own, and
 * Compose paints the result on Canvas. Canvas, Saved and LastControl carry over between frames, so
 * frames can only be taken in order, and going back means starting again through Rewind.
 */
#include "apng_frames.h"

#include "error.h"
#include "picture_limits.h"

#include <QPainter>
#include <QtEndian>
#include <climits>
#include <zlib.h>

namespace {

// Far past any real chunk: a length beyond it is damage, not a reason to allocate.
constexpr quint32 kMaxChunk = 1u << 30;

// Does not check the range: the caller must have made sure that four bytes lie at the offset.
quint32 Big32(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

quint16 Big16(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint16>(bytes.constData() + at);
}

// The length field counts the data alone, while the checksum covers type and data, so an empty
// IEND takes 12 bytes.
QByteArray ChunkBytes(const QByteArray &type, const QByteArray &data)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), bytes.data());
    const QByteArray body = type + data;
    bytes += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))),
                          crc.data());
    return bytes + crc;
}

} // namespace

TApngFrames::TApngFrames(const QString &fileName) : FileName(fileName)
{
    Open();
}

void TApngFrames::Damaged(const QString &why) const
{
    // Index is the number of frames already composed, so damage among the shared chunks is
    // reported as frame 1.
    throw TError(QStringLiteral("Frame %1 of the animation is %2").arg(Index + 1).arg(why));
}

std::optional<TApngFrames::TChunk> TApngFrames::ReadChunk()
{
    // A chunk that was read too far ahead is handed out once more before the file is read on.
    if (Pending)
        return std::exchange(Pending, std::nullopt);
    const QByteArray head = File.read(8);
    // The file ending exactly between two chunks is a normal end; ending inside one is damage.
    if (head.isEmpty())
        return std::nullopt;
    if (head.size() < 8)
        Damaged(QStringLiteral("cut short"));
    const quint32 length = Big32(head, 0);
    if (length > kMaxChunk)
        Damaged(QStringLiteral("damaged: a chunk claims %1 bytes").arg(length));
    // Reading sets aside the length asked for before it finds how much the file holds: a few
    // bytes claiming a gigabyte would take one.
    if (qint64(length) + 4 > File.size() - File.pos())
        Damaged(QStringLiteral("cut short"));
    TChunk chunk{head.mid(4, 4), File.read(qint64(length))};
    const QByteArray crc = File.read(4);
    if (chunk.Data.size() != qsizetype(length) || crc.size() < 4)
        Damaged(QStringLiteral("cut short"));
    const QByteArray body = chunk.Type + chunk.Data;
    if (crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size())) != Big32(crc, 0))
        Damaged(QStringLiteral("damaged: its %1 chunk fails its checksum").arg(QString::fromLatin1(chunk.Type)));
    return chunk;
}

void TApngFrames::Open()
{
    // Rewind comes here with the file still open, and QFile must be closed before its name is set.
    File.close();
    File.setFileName(FileName);
    if (!File.open(QIODevice::ReadOnly))
        throw TError(QStringLiteral("The file cannot be opened: %1").arg(File.errorString()));
    if (File.read(8) != PngSignature())
        throw TError(QStringLiteral("The file is not a PNG picture"));
    Header.clear();
    SharedChunks.clear();
    Pending.reset();
    LastControl.reset();
    Saved = QImage();
    Index = 0;
    Ended = false;
    // The chunks every frame shares come before the first frame's control or image data.
    while (const std::optional<TChunk> chunk = ReadChunk()) {
        if (chunk->Type == "IHDR" && chunk->Data.size() == 13) {
            Header = chunk->Data;
        } else if (chunk->Type == "acTL" && chunk->Data.size() >= 8) {
            // The counts are unsigned in the file; clamping keeps a huge one from turning negative
            // as an int.
            Frames = int(std::min<quint32>(Big32(chunk->Data, 0), INT_MAX));
            PlayCount = int(std::min<quint32>(Big32(chunk->Data, 4), INT_MAX));
        } else if (chunk->Type == "fcTL" || chunk->Type == "IDAT") {
            // Put back for Next, which needs this chunk as the start of its first frame.
            Pending = chunk;
            break;
        } else if (chunk->Type == "PLTE" || chunk->Type == "tRNS" || chunk->Type == "gAMA" ||
                   chunk->Type == "cHRM" || chunk->Type == "sRGB" || chunk->Type == "iCCP" || chunk->Type == "sBIT") {
            // Kept as complete chunks with new checksums, ready for DecodeFrame to place between
            // header and image data.
            SharedChunks += ChunkBytes(chunk->Type, chunk->Data);
        }
    }
    if (Header.isEmpty())
        throw TError(QStringLiteral("The PNG file has no header"));
    const quint32 width = Big32(Header, 0), height = Big32(Header, 4);
    // The limit is checked before the sizes are cast to int and memory is taken for the canvas.
    CheckPixelLimit(width, height);
    Canvas = QImage(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (Canvas.isNull())
        throw TError(QStringLiteral("There is not enough memory for the animation's frames"));
    // A new QImage holds undefined pixels, and a frame may cover only part of the canvas.
    Canvas.fill(Qt::transparent);
}

void TApngFrames::Rewind()
{
    Open();
}

TApngFrames::TControl TApngFrames::ReadControl(const QByteArray &data) const
{
    if (data.size() < 26)
        Damaged(QStringLiteral("damaged: its frame control is short"));
    TControl control;
    control.Rect = QRect(int(Big32(data, 12)), int(Big32(data, 16)), int(Big32(data, 4)), int(Big32(data, 8)));
    // Staying inside the canvas also bounds the size DecodeFrame asks the PNG reader for, as the
    // canvas has passed the pixel limit.
    if (control.Rect.isEmpty() || !Canvas.rect().contains(control.Rect))
        Damaged(QStringLiteral("damaged: it lies outside the picture"));
    // The delay is a fraction of a second, and a zero denominator stands for 100: 5/0 gives 50 ms,
    // 1/30 gives 33, before ShownDelayMs adjusts it.
    const int numerator = Big16(data, 20), denominator = Big16(data, 22);
    control.DelayMs = ShownDelayMs(numerator * 1000 / (denominator == 0 ? 100 : denominator));
    control.Dispose = quint8(data[24]);
    control.Blend = quint8(data[25]);
    // A first frame cannot put back what was before it: there was nothing.
    if (Index == 0 && control.Dispose == 2)
        control.Dispose = 1;
    return control;
}

QImage TApngFrames::DecodeFrame(const TControl &control, const QByteArray &data) const
{
    // A copy, so that only the width and height in its first eight bytes change; bit depth and
    // colour type stay those of the whole picture.
    QByteArray header = Header;
    qToBigEndian<quint32>(quint32(control.Rect.width()), header.data());
    qToBigEndian<quint32>(quint32(control.Rect.height()), header.data() + 4);
    // The PNG reader needs this order: header first, palette and colour chunks before the image
    // data, IEND last.
    const QByteArray file = PngSignature() + ChunkBytes("IHDR", header) + SharedChunks + ChunkBytes("IDAT", data) +
                            ChunkBytes("IEND", {});
    QImage frame = QImage::fromData(file, "PNG");
    if (frame.isNull() || frame.size() != control.Rect.size())
        Damaged(QStringLiteral("damaged: its image data cannot be decoded"));
    return frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void TApngFrames::Compose(const TControl &control, const QImage &frame)
{
    // The previous frame's disposal waits until now, so the canvas Next returned showed that frame
    // in full. Source mode is needed to clear, as blending transparent over the old pixels would
    // leave them unchanged.
    if (LastControl && LastControl->Dispose == 1) {
        QPainter painter(&Canvas);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(LastControl->Rect, Qt::transparent);
    } else if (LastControl && LastControl->Dispose == 2 && !Saved.isNull()) {
        Canvas = Saved;
    }
    // Taken after the previous disposal and before this frame is painted: if A is kept and B has
    // disposal 2, the frame after B starts from A's picture again.
    if (control.Dispose == 2)
        Saved = Canvas.copy();
    QPainter painter(&Canvas);
    painter.setCompositionMode(control.Blend == 0 ? QPainter::CompositionMode_Source
                                                  : QPainter::CompositionMode_SourceOver);
    painter.drawImage(control.Rect.topLeft(), frame);
    LastControl = control;
}

// A frame's end shows only when the next fcTL, IEND or the end of the file is met, so one chunk
// may be read too far and left in Pending.
std::optional<TPictureFrame> TApngFrames::Next()
{
    std::optional<TControl> control;
    QByteArray data;
    while (!Ended) {
        const std::optional<TChunk> chunk = ReadChunk();
        if (!chunk || chunk->Type == "IEND") {
            Ended = true;
            break;
        }
        if (chunk->Type == "fcTL") {
            if (control) {
                Pending = chunk;
                break;
            }
            control = ReadControl(chunk->Data);
        } else if (chunk->Type == "IDAT" && control) {
            // Image data before the first fcTL is a still picture outside the animation, and is
            // passed over because no control is set yet.
            data += chunk->Data;
        } else if (chunk->Type == "fdAT" && control && chunk->Data.size() > 4) {
            // The frame's image data after its sequence number.
            data += chunk->Data.mid(4);
        }
    }
    // Once Ended is set, further calls also finish here until Rewind clears it.
    if (!control)
        return std::nullopt;
    if (data.isEmpty())
        Damaged(QStringLiteral("cut short"));
    Compose(*control, DecodeFrame(*control, data));
    // Raised only after decoding and composing, so that an error in either names this frame.
    ++Index;
    return TPictureFrame{Canvas.convertToFormat(QImage::Format_ARGB32), control->DelayMs};
}
