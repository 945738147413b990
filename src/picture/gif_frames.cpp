#include "gif_frames.h"

#include "error.h"
#include "picture_limits.h"

#include <QFile>
#include <algorithm>
#include <gif_lib.h>
#include <vector>

TGifFrames::TGifFrames(const QString &fileName, int frames) : FileName(fileName), Frames(frames)
{
    Open();
}

TGifFrames::~TGifFrames()
{
    Close();
}

void TGifFrames::Open()
{
    int error = 0;
    Gif = DGifOpenFileName(QFile::encodeName(FileName).constData(), &error);
    if (!Gif)
        throw TError(QStringLiteral("The GIF file cannot be read: %1").arg(QString::fromUtf8(GifErrorString(error))));
    // A canvas refused here leaves the constructor, whose destructor never runs, or a rewind:
    // either way the file would stay open.
    try {
        CheckPixelLimit(Gif->SWidth, Gif->SHeight);
        Canvas = QImage(Gif->SWidth, Gif->SHeight, QImage::Format_ARGB32);
        if (Canvas.isNull())
            throw TError(QStringLiteral("There is not enough memory for the animation's frames"));
    } catch (const TError &) {
        Close();
        throw;
    }
    Canvas.fill(Qt::transparent);
    Saved = QImage();
    Index = 0;
    Disposal = DelayCs = LastDisposal = 0;
    Transparent = -1;
    LastRect = QRect();
}

void TGifFrames::Close()
{
    if (Gif)
        DGifCloseFile(Gif, nullptr);
    Gif = nullptr;
}

void TGifFrames::Rewind()
{
    Close();
    Open();
}

void TGifFrames::Fail() const
{
    const int error = Gif->Error;
    if (error == D_GIF_ERR_READ_FAILED || error == D_GIF_ERR_EOF_TOO_SOON)
        throw TError(QStringLiteral("Frame %1 of the animation is cut short").arg(Index + 1));
    throw TError(QStringLiteral("Frame %1 of the animation is damaged: %2")
                     .arg(Index + 1)
                     .arg(QString::fromUtf8(GifErrorString(error))));
}

std::optional<TPictureFrame> TGifFrames::Next()
{
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        // The blocks were walked whole before: a file that ends here left out its trailer.
        if (DGifGetRecordType(Gif, &type) == GIF_ERROR)
            return std::nullopt;
        if (type == TERMINATE_RECORD_TYPE)
            return std::nullopt;
        if (type == EXTENSION_RECORD_TYPE) {
            ReadExtension();
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            Fail();
        ReadImage();
        const int delay = DelayCs * 10;
        Disposal = DelayCs = 0;
        Transparent = -1;
        ++Index;
        return TPictureFrame{Canvas.copy(), ShownDelayMs(delay)};
    }
}

void TGifFrames::ReadExtension()
{
    int code = 0;
    GifByteType *block = nullptr;
    if (DGifGetExtension(Gif, &code, &block) == GIF_ERROR)
        Fail();
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        GraphicsControlBlock control{};
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
            Disposal = control.DisposalMode;
            DelayCs = control.DelayTime;
            Transparent = control.TransparentColor;
        }
    }
    const bool looping = code == APPLICATION_EXT_FUNC_CODE && block && block[0] == 11 &&
                         std::equal(block + 1, block + 12, reinterpret_cast<const GifByteType *>("NETSCAPE2.0"));
    if (looping && DGifGetExtensionNext(Gif, &block) == GIF_ERROR)
        Fail();
    if (looping && block && block[0] >= 3 && block[1] == 1) {
        // The times to play again after the first; 0 for ever.
        const int again = block[2] | block[3] << 8;
        PlayCount = again == 0 ? 0 : again + 1;
    }
    while (block)
        if (DGifGetExtensionNext(Gif, &block) == GIF_ERROR)
            Fail();
}

void TGifFrames::Dispose()
{
    if (LastDisposal == DISPOSE_BACKGROUND) {
        // Browsers clear to transparent, not to the background colour the file names.
        for (int y = LastRect.top(); y <= LastRect.bottom(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(Canvas.scanLine(y));
            std::fill(line + LastRect.left(), line + LastRect.right() + 1, QRgb(0));
        }
    } else if (LastDisposal == DISPOSE_PREVIOUS && !Saved.isNull()) {
        Canvas = Saved;
    }
}

void TGifFrames::ReadImage()
{
    if (DGifGetImageDesc(Gif) == GIF_ERROR)
        Fail();
    const GifImageDesc &desc = Gif->Image;
    const ColorMapObject *colors = desc.ColorMap ? desc.ColorMap : Gif->SColorMap;
    if (!colors || desc.Width <= 0 || desc.Height <= 0)
        throw TError(QStringLiteral("Frame %1 of the animation is damaged: it has no colours or no size").arg(Index + 1));
    Dispose();
    if (Disposal == DISPOSE_PREVIOUS)
        Saved = Canvas.copy();
    const QRect rect = QRect(desc.Left, desc.Top, desc.Width, desc.Height) & Canvas.rect();
    std::vector<GifPixelType> line(size_t(desc.Width));
    // Interlaced rows arrive in four passes.
    static constexpr int kPassStart[] = {0, 4, 2, 1}, kPassStep[] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (int row = desc.Interlace ? kPassStart[pass] : 0; row < desc.Height; row += desc.Interlace ? kPassStep[pass] : 1) {
            if (DGifGetLine(Gif, line.data(), desc.Width) == GIF_ERROR)
                Fail();
            const int y = desc.Top + row;
            if (y < rect.top() || y > rect.bottom())
                continue;
            auto *out = reinterpret_cast<QRgb *>(Canvas.scanLine(y));
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const int index = line[size_t(x - desc.Left)];
                if (index == Transparent || index >= colors->ColorCount)
                    continue;
                const GifColorType &c = colors->Colors[index];
                out[x] = qRgb(c.Red, c.Green, c.Blue);
            }
        }
    LastRect = rect;
    LastDisposal = Disposal;
}
