#include "picture_lines.h"

#include "direct_decoders.h"
#include "error.h"
#include "file_mapping.h"
#include "huge_pages.h"
#include "orientation.h"
#include "oriented_lines.h"
#include "picture_damage.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The decoding thread writes this many lines at a time.
constexpr int kChunkLines = 16;
// How far it may run ahead of the reader: a few bands, in one huge page where the kernel allows,
// since every 4 KiB page of fresh memory costs a fault.
constexpr qsizetype kAheadBytes = 2 * 1024 * 1024;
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
    // Decodes the lines from `first` to the end of the picture.
    TDecoding(std::unique_ptr<TFileMapping> mapping, std::unique_ptr<TLineDecoder> decoder, QSize picture,
              int first)
        : Mapping(std::move(mapping))
        , Decoder(std::move(decoder))
        , Width(picture.width())
        , Height(picture.height())
        , First(first)
        , Count(picture.height() - first)
    {
        SetLines();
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
    }

    QSize Size() const { return {Width, Count}; }

    bool CanSkip() const { return Decoder->CanSkip(); }

    double ReduceTo(QSize atLeast, int threads)
    {
        if (Started || First > 0 || Count < Height)
            return 1;
        QSize reduced(Width, Height);
        const double scale = Decoder->ReduceTo(atLeast, reduced, threads);
        Width = reduced.width();
        Height = Count = reduced.height();
        SetLines();
        return scale;
    }

    void DecodeOnReaderThread()
    {
        if (!Started)
            OnReaderThread = true;
    }

    bool EndBefore(int end)
    {
        if (Started || end <= 0 || end > Count)
            return false;
        Count = end;
        return true;
    }

    const uchar *Lines(int top, int bottom, qsizetype &stride)
    {
        const int count = bottom - top + 1;
        if (count > Capacity)
            return nullptr;
        if (!Started && top == 0)
            Start();
        if (OnReaderThread && Started)
            DecodeHere(top, bottom);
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
        Joined.resize(size_t(count) * size_t(Width));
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
            Released = Count;
        }
        Changed.notify_all();
        if (!Started)
            return false;
        if (Thread.joinable())
            Thread.join();
        if (OnReaderThread && Decoded < Count && !Failed)
            DecodeRest();
        return Complete;
    }

private:
    void SetLines()
    {
        Stride = qsizetype(Width) * 4;
        Capacity = std::min(RoundUpToChunk(std::max<qint64>(kMinAheadLines, kAheadBytes / Stride)), Count);
    }

    uchar *Slot(int slot) { return RingBits + qsizetype(slot) * Stride; }

    // Lines that fit in the ring whole are decoded at once, here: a thread of their own would
    // cost more than the decoding. Lines decoded on the reader's thread go to ordinary memory,
    // which the next picture of a batch reuses without a fault.
    void Start()
    {
        Started = true;
        if (!OnReaderThread)
            RingPages = THugePages::Map(Stride * Capacity, kAheadBytes * 2);
        if (!RingPages)
            RingMemory.reset(new uchar[size_t(Stride * Capacity)]);
        RingBits = RingPages ? RingPages->Data() : RingMemory.get();
        if (Count <= Capacity)
            Decode();
        else if (OnReaderThread || !StartThread())
            SkipToFirst();
    }

    // Where no thread can be started, the lines are decoded on the reader's thread after all.
    bool StartThread()
    {
        try {
            Thread = std::thread([this] { Decode(); });
            return true;
        } catch (const std::system_error &) {
            OnReaderThread = true;
            return false;
        }
    }

    // A picture opened from the middle passes over the lines above first.
    bool SkipToFirst()
    {
        if (First > 0 && !Decoder->Skip(First)) {
            Fail();
            return false;
        }
        return true;
    }

    // The decoding thread. A picture ended early leaves the rest of the file to another decoder.
    void Decode()
    {
        if (!SkipToFirst())
            return;
        for (int line = 0; line < Count; line += kChunkLines) {
            const int count = std::min(kChunkLines, Count - line);
            if (!WaitForRoom(line + count) || !DecodeChunk(line, count))
                return;
        }
        FinishDecoding();
    }

    // Decodes, on the reader's thread, the lines up to `bottom` that the ring can take without
    // losing those from `top` on.
    void DecodeHere(int top, int bottom)
    {
        while (!Failed && Decoded <= bottom && Decoded < Count) {
            const int count = std::min({kChunkLines, Count - Decoded, top + Capacity - Decoded,
                                        Capacity - Decoded % Capacity});
            if (!DecodeChunk(Decoded, count))
                return;
            if (Decoded == Count)
                FinishDecoding();
        }
    }

    // The lines no band asked for still have their codes checked.
    void DecodeRest()
    {
        while (!Failed && Decoded < Count)
            DecodeHere(Decoded, std::min(Decoded + kChunkLines, Count) - 1);
    }

    bool DecodeChunk(int line, int count)
    {
        // Lines read from a file cut short meanwhile are never handed on.
        if (!Decoder->ReadLines(Slot(line % Capacity), Stride, count) || Mapping->FileChanged()) {
            Fail();
            return false;
        }
        {
            const std::lock_guard lock(Mutex);
            Decoded = line + count;
        }
        Changed.notify_all();
        return true;
    }

    void FinishDecoding()
    {
        const bool finished = EndsEarly() || Decoder->Finish();
        Complete = finished && !Mapping->FileChanged();
    }

    // Waits until the lines before `end` may be written; false when the reader has gone.
    bool WaitForRoom(int end)
    {
        std::unique_lock lock(Mutex);
        Changed.wait(lock, [&] { return Stop || end - Released <= Capacity; });
        return !Stop;
    }

    bool EndsEarly() const { return First + Count < Height; }

    void Fail()
    {
        {
            const std::lock_guard lock(Mutex);
            Failed = true;
        }
        Changed.notify_all();
    }

    // Outlives the decoder, which reads from it.
    std::unique_ptr<TFileMapping> Mapping;
    std::unique_ptr<TLineDecoder> Decoder;
    int Width;
    int Height;
    // The first line decoded, and the number of lines from it, fixed once the decoding starts.
    int First;
    int Count;
    qsizetype Stride = 0;
    int Capacity = 0;
    // Made when the decoding starts, so that a picture the run refuses costs no memory; in huge
    // pages where the kernel allows, else in ordinary memory. Not cleared, since every line is
    // written before it is read. Never taller than the picture: a chunk's lines run past the
    // ring's end only when it holds whole chunks.
    std::unique_ptr<THugePages> RingPages;
    std::unique_ptr<uchar[]> RingMemory;
    uchar *RingBits = nullptr;
    std::vector<quint32> Joined;

    mutable std::mutex Mutex;
    std::condition_variable Changed;
    int Decoded = 0;  // lines decoded, guarded by the mutex
    int Released = 0; // lines the reader is done with, guarded by the mutex
    bool Failed = false;
    bool Stop = false;
    // Written by the decoding thread before it ends; read after joining it.
    bool Complete = false;
    bool Started = false;
    // Set before the decoding starts: the lines are decoded as bands are asked for, not ahead.
    bool OnReaderThread = false;
    std::thread Thread;
};

TPictureLines::TPictureLines(const QString &fileName, std::unique_ptr<TDecoding> decoding)
    : FileName(fileName), Decoding(std::move(decoding))
{
}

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

std::unique_ptr<TPictureLines> TPictureLines::OpenFrom(int first) const
{
    if (!Decoding->CanSkip() || first <= 0 || first >= Size().height())
        return nullptr;
    return Open(FileName, first);
}

double TPictureLines::ReduceTo(QSize atLeast, int threads)
{
    return Decoding->ReduceTo(atLeast, threads);
}

void TPictureLines::DecodeOnReaderThread()
{
    Decoding->DecodeOnReaderThread();
}

bool TPictureLines::EndBefore(int end)
{
    return Decoding->EndBefore(end);
}

std::unique_ptr<TPictureLines> TPictureLines::Open(const QString &fileName, int first)
{
    // Only a regular file is opened here: opening a named pipe waits for its writer, and what the
    // writer sends would be gone before the whole-picture path opened the pipe again.
    if (!QFileInfo(fileName).isFile())
        return nullptr;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    // A PNG is read whole, once, straight through. A JPEG stays mapped: its two parts, each
    // opening the file, then share its pages.
    const QByteArray signature = file.peek(8);
    const bool png = IsPng(reinterpret_cast<const uchar *>(signature.constData()), signature.size());
    std::unique_ptr<TFileMapping> mapping = png ? TFileMapping::Read(file.handle(), file.size())
                                                : TFileMapping::Map(file.handle(), file.size());
    if (!mapping)
        return nullptr;
    const uchar *mapped = mapping->Data();
    const qsizetype size = mapping->Size();
    // A file cut short is refused by the whole-picture path before anything is decoded.
    if (PictureEndsEarly(mapped, size))
        return nullptr;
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
    if (!decoder || first >= pictureSize.height() || mapping->FileChanged())
        return nullptr;
    // A picture to be turned upright is read in one part, from its top.
    const int orientation = StoredOrientation(mapped, size);
    if (orientation != kUpright) {
        if (first > 0)
            return nullptr;
        decoder = TurnedUpright(std::move(decoder), pictureSize, orientation);
        pictureSize = OrientedSize(pictureSize, orientation);
    }
    auto decoding = std::make_unique<TDecoding>(std::move(mapping), std::move(decoder), pictureSize, first);
    return std::unique_ptr<TPictureLines>(new TPictureLines(fileName, std::move(decoding)));
}

bool MayNeedFontSystem(const QString &fileName)
{
    // A named pipe would wait here for a writer, and its bytes are for the reading alone.
    if (!QFileInfo(fileName).isFile())
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray start = file.read(16);
    const auto *bytes = reinterpret_cast<const uchar *>(start.constData());
    const bool heifOrJpegXl = start.mid(4, 4) == "ftyp" || start.startsWith("\xff\x0a") ||
                              start.startsWith(QByteArray("\0\0\0\x0cJXL ", 8));
    return !IsPng(bytes, start.size()) && !IsJpeg(bytes, start.size()) && !start.startsWith("BM") &&
           !start.startsWith("GIF8") && !(start.startsWith("RIFF") && start.mid(8, 4) == "WEBP") &&
           !start.startsWith("II*") && !start.startsWith("MM\0*") && !heifOrJpegXl;
}
