/*
 * Composes an animation's frames on one canvas kept between calls. Next takes a frame's colour
 * indices from the threaded decoders or from the single reader, undoes the last frame as its
 * disposal asks, draws the new one and hands out a copy. Each frame builds on the canvas before
 * it, so going back means Rewind, which opens the file afresh.
 */
#include "gif_frames.h"

#include "error.h"
#include "picture_limits.h"

#include <algorithm>
#include <system_error>

TGifFrames::TGifFrames(const QString &fileName, int frames) : FileName(fileName), Frames(frames)
{
    Open();
}

TGifFrames::~TGifFrames() = default;

void TGifFrames::Open()
{
    Decoders.reset();
    DecodersTried = false;
    Reader.reset();
    Reader = std::make_unique<TGifReader>(TGifReader::OpenFile(FileName));
    const GifFileType &gif = Reader->File();
    CheckPixelLimit(gif.SWidth, gif.SHeight);
    Canvas = QImage(gif.SWidth, gif.SHeight, QImage::Format_ARGB32);
    if (Canvas.isNull())
        throw TError(QStringLiteral("There is not enough memory for the animation's frames"));
    Canvas.fill(Qt::transparent);
    Saved = QImage();
    LastDisposal = 0;
    LastRect = QRect();
    PlayCount = 1;
}

void TGifFrames::Rewind()
{
    Open();
}

std::optional<TGifFrameCode> TGifFrames::NextCode()
{
    // New decoders start at the file's first frame; the flag keeps a failed start from being tried
    // again partway through, and Open clears it.
    if (!DecodersTried && DecodeThreads >= 2) {
        DecodersTried = true;
        try {
            Decoders = std::make_unique<TGifDecoders>(FileName, DecodeThreads);
        } catch (const std::system_error &) {
            // Short of threads: the frames are decoded here, one after another.
        }
    }
    return Decoders ? Decoders->Next() : Reader->Next(true);
}

std::optional<TPictureFrame> TGifFrames::Next()
{
    std::optional<TGifFrameCode> frame = NextCode();
    if (!frame)
        return std::nullopt;
    Dispose();
    // Taken after Dispose and before Draw, so that it holds the canvas without this frame, which
    // the next call puts back.
    if (frame->Disposal == DISPOSE_PREVIOUS)
        Saved = Canvas.copy();
    Draw(*frame);
    LastRect = frame->Rect;
    LastDisposal = frame->Disposal;
    PlayCount = frame->Plays;
    return TPictureFrame{Canvas.copy(), ShownDelayMs(frame->DelayCs * 10)};
}

void TGifFrames::Dispose()
{
    if (LastDisposal == DISPOSE_BACKGROUND) {
        // Browsers clear to transparent, not to the background colour the file names.
        for (int y = LastRect.top(); y <= LastRect.bottom(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(Canvas.scanLine(y));
            // right() is the last column inside the rectangle, hence the + 1: a frame at left 5
            // and 10 wide clears columns 5 to 14.
            std::fill(line + LastRect.left(), line + LastRect.right() + 1, QRgb(0));
        }
    } else if (LastDisposal == DISPOSE_PREVIOUS && !Saved.isNull()) {
        Canvas = Saved;
    }
}

void TGifFrames::Draw(const TGifFrameCode &frame)
{
    const QRect &rect = frame.Rect;
    const int colorCount = int(frame.Colors.size());
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const GifPixelType *in = frame.Indices.data() + ptrdiff_t(y - rect.top()) * rect.width();
        auto *out = reinterpret_cast<QRgb *>(Canvas.scanLine(y)) + rect.left();
        for (int x = 0; x < rect.width(); ++x) {
            const int index = in[x];
            // A skipped pixel keeps what the canvas held. A Transparent of -1 matches no index,
            // and the second test keeps the lookup inside a short colour table.
            if (index == frame.Transparent || index >= colorCount)
                continue;
            const GifColorType &c = frame.Colors[size_t(index)];
            out[x] = qRgb(c.Red, c.Green, c.Blue);
        }
    }
}
