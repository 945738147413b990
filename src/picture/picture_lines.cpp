#include "picture_lines.h"

#include "direct_decoders.h"
#include "error.h"

#include <QFile>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The decoding thread writes this many lines at a time.
constexpr int kChunkLines = 16;
// How far it may run ahead of the reader. Every page of fresh memory costs a fault, and a small
// ring stays in the cache, so the ring holds a few bands only.
constexpr qsizetype kAheadBytes = 1024 * 1024;
constexpr int kMinAheadLines = 64;

int RoundUpToChunk(qint64 lines)
{
    return int((lines + kChunkLines - 1) / kChunkLines * kChunkLines);
}

} // namespace

// The lines live in a ring; line y sits in slot y % Capacity. The decoder writes a line only
// once the reader has let go of the line Capacity before it.
class TPictureLines::TDecoding {
public:
    TDecoding(std::unique_ptr<QFile> file, uchar *mapped, std::unique_ptr<TLineDecoder> decoder, QSize size)
        : File(std::move(file))
        , Mapped(mapped)
        , Decoder(std::move(decoder))
        , PictureSize(size)
        , Stride(qsizetype(size.width()) * 4)
        , Capacity(std::min(RoundUpToChunk(std::max<qint64>(kMinAheadLines, kAheadBytes / Stride)),
                            RoundUpToChunk(size.height())))
        , Ring(new quint32[size_t(Capacity) * size_t(size.width())])
        , Thread([this] { Decode(); })
    {
    }

    ~TDecoding()
    {
        {
            const std::lock_guard lock(Mutex);
            Stop = true;
        }
        Changed.notify_all();
        if (Thread.joinable())
            Thread.join();
        Decoder.reset();
        File->unmap(Mapped);
    }

    QSize Size() const { return PictureSize; }

    const uchar *Lines(int top, int bottom, qsizetype &stride)
    {
        const int count = bottom - top + 1;
        if (count > Capacity)
            return nullptr;
        {
            std::unique_lock lock(Mutex);
            Released = top;
            Changed.notify_all();
            Changed.wait(lock, [&] { return Decoded > bottom || Failed; });
            if (Decoded <= bottom)
                return nullptr;
        }
        stride = Stride;
        const int first = top % Capacity;
        if (first + count <= Capacity)
            return Slot(first);
        // The band runs past the end of the ring into its start: joined in a copy.
        Joined.resize(size_t(count) * size_t(PictureSize.width()));
        auto *joined = reinterpret_cast<uchar *>(Joined.data());
        const qsizetype tailBytes = qsizetype(Capacity - first) * Stride;
        std::memcpy(joined, Slot(first), size_t(tailBytes));
        std::memcpy(joined + tailBytes, Slot(0), size_t(qsizetype(count) * Stride - tailBytes));
        return joined;
    }

    bool Finish()
    {
        {
            const std::lock_guard lock(Mutex);
            Released = PictureSize.height();
        }
        Changed.notify_all();
        if (Thread.joinable())
            Thread.join();
        return Complete;
    }

private:
    uchar *Slot(int slot) { return reinterpret_cast<uchar *>(Ring.get()) + qsizetype(slot) * Stride; }

    // The decoding thread.
    void Decode()
    {
        const int height = PictureSize.height();
        for (int line = 0; line < height; line += kChunkLines) {
            const int count = std::min(kChunkLines, height - line);
            {
                std::unique_lock lock(Mutex);
                Changed.wait(lock, [&] { return Stop || line + count - Released <= Capacity; });
                if (Stop)
                    return;
            }
            const bool read = Decoder->ReadLines(Slot(line % Capacity), Stride, count);
            {
                const std::lock_guard lock(Mutex);
                if (read)
                    Decoded = line + count;
                else
                    Failed = true;
            }
            Changed.notify_all();
            if (!read)
                return;
        }
        Complete = Decoder->Finish();
    }

    std::unique_ptr<QFile> File;
    uchar *Mapped;
    std::unique_ptr<TLineDecoder> Decoder;
    QSize PictureSize;
    qsizetype Stride;
    int Capacity;
    // Not cleared: every line is written before it is read.
    std::unique_ptr<quint32[]> Ring;
    std::vector<quint32> Joined;

    std::mutex Mutex;
    std::condition_variable Changed;
    int Decoded = 0;  // lines decoded, guarded by the mutex
    int Released = 0; // lines the reader is done with, guarded by the mutex
    bool Failed = false;
    bool Stop = false;
    // Written by the decoding thread before it ends; read after joining it.
    bool Complete = false;
    std::thread Thread;
};

TPictureLines::TPictureLines(std::unique_ptr<TDecoding> decoding) : Decoding(std::move(decoding)) {}

TPictureLines::~TPictureLines() = default;

QSize TPictureLines::Size() const
{
    return Decoding->Size();
}

const uchar *TPictureLines::Lines(int top, int bottom, qsizetype &stride)
{
    return Decoding->Lines(top, bottom, stride);
}

bool TPictureLines::Finish()
{
    return Decoding->Finish();
}

std::unique_ptr<TPictureLines> TPictureLines::Open(const QString &fileName)
{
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::ReadOnly) || file->isSequential() || file->size() == 0)
        return nullptr;
    uchar *mapped = file->map(0, file->size());
    if (!mapped)
        return nullptr;
    const qsizetype size = file->size();
    QSize pictureSize;
    std::unique_ptr<TLineDecoder> decoder;
    try {
        if (IsPng(mapped, size))
            decoder = OpenPngLines(mapped, size, pictureSize);
        else if (IsJpeg(mapped, size))
            decoder = OpenJpegLines(mapped, size, pictureSize);
    } catch (const TError &) {
        // Past the pixel limit: ReadPictureFile says so.
    }
    if (!decoder) {
        file->unmap(mapped);
        return nullptr;
    }
    return std::unique_ptr<TPictureLines>(
        new TPictureLines(std::make_unique<TDecoding>(std::move(file), mapped, std::move(decoder), pictureSize)));
}
