/*
 * Walks a GIF's records in file order and turns each image into colour indices clipped to the
 * canvas, together with the control and loop settings read before it. TGifDecoders spreads this
 * over threads: each worker walks the whole file with its own reader, decodes its share of the
 * frames and sends them through its own channel. Next takes from the channels in the same
 * rotation, which restores the file's order.
 */
#include "gif_reader.h"

#include "error.h"

#include <QFile>
#include <algorithm>

TGifReader::~TGifReader()
{
    DGifCloseFile(Gif, nullptr);
}

GifFileType *TGifReader::OpenFile(const QString &fileName)
{
    int error = 0;
    GifFileType *gif = DGifOpenFileName(QFile::encodeName(fileName).constData(), &error);
    if (!gif)
        throw TError(QStringLiteral("The GIF file cannot be read: %1").arg(QString::fromUtf8(GifErrorString(error))));
    return gif;
}

void TGifReader::Fail() const
{
    // FrameIndex counts the frames already finished, so the one being read is numbered one higher,
    // counting from 1.
    const int error = Gif->Error;
    if (error == D_GIF_ERR_READ_FAILED || error == D_GIF_ERR_EOF_TOO_SOON)
        throw TError(QStringLiteral("Frame %1 of the animation is cut short").arg(FrameIndex + 1));
    throw TError(QStringLiteral("Frame %1 of the animation is damaged: %2")
                     .arg(FrameIndex + 1)
                     .arg(QString::fromUtf8(GifErrorString(error))));
}

std::optional<TGifFrameCode> TGifReader::Next(bool decode)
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
        TGifFrameCode frame = ReadImage(decode);
        // A graphic control extension holds for one frame only, so its values go back to their
        // defaults once ReadImage has copied them. PlayCount stays, as it belongs to the whole
        // file.
        Disposal = DelayCs = 0;
        Transparent = -1;
        ++FrameIndex;
        return frame;
    }
}

void TGifReader::ReadExtension()
{
    int code = 0;
    GifByteType *block = nullptr;
    if (DGifGetExtension(Gif, &code, &block) == GIF_ERROR)
        Fail();
    // giflib puts a sub-block's length in block[0] and its data after it, so the length is checked
    // before the data is read.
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
    // The count is stored low byte first: data bytes 1, 2, 0 mean two repeats, which gives a
    // PlayCount of 3.
    if (looping && block && block[0] >= 3 && block[1] == 1) {
        // The times to play again after the first; 0 for ever.
        const int again = block[2] | block[3] << 8;
        PlayCount = again == 0 ? 0 : again + 1;
    }
    // The remaining sub-blocks have to be read up to the null that ends them, or the next record
    // would be looked for inside this extension.
    while (block)
        if (DGifGetExtensionNext(Gif, &block) == GIF_ERROR)
            Fail();
}

TGifFrameCode TGifReader::ReadImage(bool decode)
{
    if (DGifGetImageDesc(Gif) == GIF_ERROR)
        Fail();
    TGifFrameCode frame;
    frame.Disposal = Disposal;
    frame.DelayCs = DelayCs;
    frame.Transparent = Transparent;
    frame.Plays = PlayCount;
    if (decode)
        Decode(frame);
    else
        Skip();
    return frame;
}

void TGifReader::Skip()
{
    int codeSize = 0;
    GifByteType *block = nullptr;
    if (DGifGetCode(Gif, &codeSize, &block) == GIF_ERROR)
        Fail();
    // Even a frame nobody wants is read to its last block, which leaves the handle at the next
    // record.
    while (block)
        if (DGifGetCodeNext(Gif, &block) == GIF_ERROR)
            Fail();
}

void TGifReader::Decode(TGifFrameCode &frame)
{
    const GifImageDesc &desc = Gif->Image;
    // A frame's own colour table takes precedence over the one shared by the file.
    const ColorMapObject *colors = desc.ColorMap ? desc.ColorMap : Gif->SColorMap;
    if (!colors || desc.Width <= 0 || desc.Height <= 0)
        throw TError(QStringLiteral("Frame %1 of the animation is damaged: it has no colours or no size").arg(FrameIndex + 1));
    frame.Colors.assign(colors->Colors, colors->Colors + std::max(0, colors->ColorCount));
    // On a canvas 100 wide, a frame at left 90 and 20 wide keeps columns 90 to 99. A frame wholly
    // outside gives an empty rectangle, and the row test below then drops every line.
    const QRect rect = QRect(desc.Left, desc.Top, desc.Width, desc.Height) & QRect(0, 0, Gif->SWidth, Gif->SHeight);
    frame.Rect = rect;
    // Only the part on the canvas is kept, which the canvas's own limit bounds.
    frame.Indices.resize(size_t(rect.width()) * size_t(rect.height()));
    std::vector<GifPixelType> line(size_t(desc.Width));
    // Interlaced rows arrive in four passes.
    static constexpr int kPassStart[] = {0, 4, 2, 1}, kPassStep[] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    // With 10 interlaced rows the passes bring rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7
    // and 9.
    for (int pass = 0; pass < passes; ++pass)
        for (int row = desc.Interlace ? kPassStart[pass] : 0; row < desc.Height; row += desc.Interlace ? kPassStep[pass] : 1) {
            // Rows off the canvas are decoded too, at the frame's full width, because the
            // compressed data is one stream and later rows depend on reading it in order.
            if (DGifGetLine(Gif, line.data(), desc.Width) == GIF_ERROR)
                Fail();
            const int y = desc.Top + row;
            if (y < rect.top() || y > rect.bottom())
                continue;
            std::copy_n(line.begin() + (rect.left() - desc.Left), rect.width(),
                        frame.Indices.begin() + ptrdiff_t(y - rect.top()) * rect.width());
        }
}

TGifDecoders::TGifDecoders(const QString &fileName, int threads)
{
    // Every worker is in place before the first thread starts, since the threads read Workers and
    // its size without a lock.
    for (int i = 0; i < threads; ++i) {
        Workers.push_back(std::make_unique<TWorker>());
        Workers.back()->Reader = std::make_unique<TGifReader>(TGifReader::OpenFile(fileName));
    }
    try {
        for (int i = 0; i < threads; ++i)
            Workers[size_t(i)]->Thread = std::thread([this, i] { Decode(*Workers[size_t(i)], i); });
    } catch (...) {
        // The destructor does not run when a constructor throws, and destroying a thread that is
        // still joinable would end the process, so those already started are joined here.
        Stop();
        throw;
    }
}

TGifDecoders::~TGifDecoders()
{
    Stop();
}

void TGifDecoders::Stop()
{
    // All channels are left before the first join: a worker stops when its Send returns false.
    for (auto &worker : Workers)
        worker->Frames.Leave();
    for (auto &worker : Workers)
        if (worker->Thread.joinable())
            worker->Thread.join();
}

void TGifDecoders::Decode(TWorker &worker, int first)
{
    const int step = int(Workers.size());
    try {
        for (;;) {
            // With three workers, worker 1 decodes frames 1, 4, 7 and so on, counting from 0, and
            // passes over the rest.
            const bool mine = worker.Reader->Index() % step == first;
            std::optional<TGifFrameCode> frame = worker.Reader->Next(mine);
            if (!frame)
                break;
            if (mine && !worker.Frames.Send(std::move(*frame)))
                return;
        }
        worker.Frames.End();
    } catch (...) {
        // An exception escaping the thread would end the process, so it travels through the
        // channel, behind the frames already sent.
        worker.Frames.End(std::current_exception());
    }
}

std::optional<TGifFrameCode> TGifDecoders::Next()
{
    // Must follow the same rule as Decode: with three workers, frame 4 comes from worker 1. Index
    // moves on only when a frame came.
    std::optional<TGifFrameCode> frame = Workers[size_t(Index % int(Workers.size()))]->Frames.Receive();
    if (frame)
        ++Index;
    return frame;
}
