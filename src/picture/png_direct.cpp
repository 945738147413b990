#include "direct_decoders.h"

#include "huge_pages.h"
#include "picture_limits.h"
#include "simd/png_kernels.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

quint32 BigEndian(const uchar *bytes)
{
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3];
}

struct TChunk {
    const uchar *Type = nullptr;
    const uchar *Data = nullptr;
    quint32 Length = 0;

    bool Is(const char *type) const { return std::memcmp(Type, type, 4) == 0; }
    // A chunk that a reader must understand to show the picture: its name starts with a capital.
    bool IsCritical() const { return (Type[0] & 0x20) == 0; }
};

// The chunks of a PNG file in order, each checked against its CRC.
class TChunkReader {
public:
    TChunkReader(const uchar *data, qsizetype size) : Data(data), Size(size) {}

    // False at the end of the file, and at a chunk that runs past it or fails its check.
    bool Next(TChunk &chunk)
    {
        if (Size - Offset < 12)
            return false;
        const quint32 length = BigEndian(Data + Offset);
        if (length > 0x7fffffffu || qsizetype(length) > Size - Offset - 12)
            return false;
        const uchar *type = Data + Offset + 4;
        if (crc32_gzip_refl(0, type, quint64(length) + 4) != BigEndian(type + 4 + length))
            return false;
        chunk = {type, type + 4, length};
        Offset += 12 + qsizetype(length);
        return true;
    }

private:
    const uchar *Data;
    qsizetype Size;
    qsizetype Offset = 8;
};

// The pixel format Qt's PNG reader gives each kind of 16-bit file this decoder takes on: the
// samples in the machine's order, RGB filled out with an opaque alpha.
QImage::Format QtWideFormatOf(int colorType)
{
    switch (colorType) {
    case 2:
        return QImage::Format_RGBX64;
    case 6:
        return QImage::Format_RGBA64;
    case 0:
        return QImage::Format_Grayscale16;
    default:
        return QImage::Format_Invalid;
    }
}

// The same for 8-bit files.
QImage::Format QtFormatOf(int colorType)
{
    switch (colorType) {
    case 2:
        return QImage::Format_RGB32;
    case 6:
        return QImage::Format_ARGB32;
    case 0:
        return QImage::Format_Grayscale8;
    default:
        return QImage::Format_Invalid;
    }
}

int BytesPerPixel(QImage::Format format)
{
    if (IsSixteenBit(format))
        return format == QImage::Format_Grayscale16 ? 2 : format == QImage::Format_RGBX64 ? 6 : 8;
    return format == QImage::Format_Grayscale8 ? 1 : format == QImage::Format_RGB32 ? 3 : 4;
}

// Rows of unfiltered pixels are kept this many bytes longer than their pixels, so that a pixel
// of three bytes can be read and written four bytes at a time.
constexpr size_t kRowPadding = 4;

// Unfiltering and storing a row are vector kernels (simd/png_kernels.h). Both write `out` with
// kRowPadding bytes to spare, and read as many past the end of `above` and `row`.
// The vector kernels know the 8-bit pixels; 16-bit rows, rare and read for their memory's sake
// rather than their speed, are unfiltered by the plain kernel.
bool Unfilter(uchar filter, const uchar *in, const uchar *above, uchar *out, size_t width, size_t pixelBytes)
{
    const bool wide = pixelBytes == 2 || pixelBytes > 4;
    return (wide ? kPlainPngKernels : PngKernels()).Unfilter(filter, in, above, out, width, pixelBytes);
}

// A row of 16-bit samples, stored big-endian in the file, as Qt's reader lays them out: in the
// machine's order, an RGB pixel given an opaque fourth sample.
void StoreWideRow(const uchar *row, QImage::Format format, int width, uchar *line)
{
    auto *samples = reinterpret_cast<quint16 *>(line);
    const auto sample = [row](size_t at) { return quint16(row[2 * at] << 8 | row[2 * at + 1]); };
    if (format != QImage::Format_RGBX64) {
        const size_t count = size_t(width) * (format == QImage::Format_Grayscale16 ? 1 : 4);
        for (size_t i = 0; i < count; ++i)
            samples[i] = sample(i);
        return;
    }
    for (size_t x = 0; x < size_t(width); ++x) {
        for (size_t c = 0; c < 3; ++c)
            samples[4 * x + c] = sample(3 * x + c);
        samples[4 * x + 3] = 0xffff;
    }
}

void StoreRow(const uchar *row, QImage::Format source, QImage::Format target, int width, uchar *line)
{
    if (IsSixteenBit(source))
        StoreWideRow(row, source, width, line);
    else
        PngKernels().StoreRow(row, source, target, width, line);
}

// Rows inflated on a thread of their own, a bounded number ahead of the rows being unfiltered:
// in a large picture inflating takes about as long as unfiltering and converting the rows, and the
// two then run at once. A row handed out stays until the next is asked for.
class TRowsAhead {
public:
    // `inflateRow` inflates the next row into its argument; `finish` reads the file past the last
    // row. Both run on the thread, which starts here.
    TRowsAhead(size_t rowBytes, int rows, std::function<bool(uchar *)> inflateRow, std::function<bool()> finish)
        : RowBytes(rowBytes)
        , Rows(rows)
        , Slots(std::min(rows, int(std::max<size_t>(kAheadBytes / rowBytes, 3))))
        , RingPages(THugePages::Map(std::max(qsizetype(Slots) * qsizetype(rowBytes), kHugePage), kHugePage * 4))
        , RingMemory(RingPages ? nullptr : new uchar[size_t(Slots) * rowBytes])
        , Ring(RingPages ? RingPages->Data() : RingMemory.get())
        , InflateRow(std::move(inflateRow))
        , FinishData(std::move(finish))
        , Thread([this] { Inflate(); })
    {
    }
    ~TRowsAhead()
    {
        {
            const std::lock_guard lock(Mutex);
            Stop = true;
        }
        Changed.notify_all();
        Thread.join();
    }
    TRowsAhead(const TRowsAhead &) = delete;
    TRowsAhead &operator=(const TRowsAhead &) = delete;

    // The next row, once inflated; null when the data is damaged before its end.
    uchar *Next()
    {
        const int row = Taken++;
        std::unique_lock lock(Mutex);
        Free = row;
        if (InflaterWaits && row >= InflaterWants)
            Changed.notify_all();
        if (Inflated <= row && !Failed) {
            ReaderWants = std::min(Rows, row + std::max(1, Slots / 4));
            Changed.wait(lock, [&] { return Inflated >= ReaderWants || Failed || Ended; });
            ReaderWants = 0;
        }
        return Inflated > row ? Slot(row) : nullptr;
    }

    // Waits for the thread: whether every row and what follows them read well.
    bool Finish()
    {
        std::unique_lock lock(Mutex);
        Free = Rows;
        Changed.notify_all();
        Changed.wait(lock, [&] { return Ended; });
        return !Failed && DataEnded;
    }

    // Smaller pictures are inflated on the reader's thread: a thread would cost more than it
    // saves. A picture of a few very long rows is too, as three of them would be held ahead.
    static bool Pays(size_t rowBytes, int rows) { return rowBytes * size_t(rows) >= kMinBytes && rows >= 64; }

private:
    static constexpr size_t kMinBytes = 2 * 1024 * 1024;
    static constexpr size_t kAheadBytes = 512 * 1024;
    static constexpr qsizetype kHugePage = 2 * 1024 * 1024;

    uchar *Slot(int row) { return Ring + size_t(row % Slots) * RowBytes; }

    // Each side that waits for the other waits for a quarter of the ring or more at a time, so
    // that neither is woken for every row.
    void Inflate()
    {
        bool ok = true;
        for (int row = 0; row < Rows && ok; ++row) {
            {
                std::unique_lock lock(Mutex);
                if (row >= Free + Slots) {
                    InflaterWants = std::min(Rows, row - Slots + std::max(1, Slots / 4));
                    InflaterWaits = true;
                    Changed.wait(lock, [&] { return Stop || Free >= InflaterWants; });
                    InflaterWaits = false;
                }
                if (Stop)
                    break;
            }
            ok = InflateRow(Slot(row));
            const std::lock_guard lock(Mutex);
            if (ok)
                Inflated = row + 1;
            else
                Failed = true;
            if (ReaderWants > 0 && (Inflated >= ReaderWants || !ok))
                Changed.notify_all();
        }
        const bool dataEnded = ok && Inflated == Rows && FinishData();
        {
            const std::lock_guard lock(Mutex);
            DataEnded = dataEnded;
            Ended = true;
        }
        Changed.notify_all();
    }

    const size_t RowBytes;
    const int Rows;
    const int Slots;
    // In a huge page, most of it unused, where the kernel allows: the ring's fresh small pages
    // would each cost a fault as they are first written, and on virtual machines a hundred of
    // them cost milliseconds. Every row is inflated before it is read.
    std::unique_ptr<THugePages> RingPages;
    std::unique_ptr<uchar[]> RingMemory;
    uchar *Ring;
    std::function<bool(uchar *)> InflateRow;
    std::function<bool()> FinishData;
    int Taken = 0; // rows handed out, on the reader's thread

    std::mutex Mutex;
    std::condition_variable Changed;
    int Inflated = 0; // guarded by the mutex, as all below
    int Free = 0;     // rows the reader is done with
    int ReaderWants = 0;   // rows inflated that wake the reader, 0 while it runs
    int InflaterWants = 0; // rows freed that wake the inflater, while it waits
    bool InflaterWaits = false;
    bool Failed = false;
    bool DataEnded = false;
    bool Ended = false;
    bool Stop = false;
    std::thread Thread;
};

// Decodes 8- and 16-bit, non-interlaced grey, RGB and RGBA pictures without a transparent colour:
// their pixels are then the file's own samples, and Qt adds nothing to them (it applies gamma only when
// asked to). The compressed data is inflated one row at a time and each row converted while it is
// in the cache; a large picture's rows are inflated a little ahead, on a thread of their own. A
// file with anything unusual in it, down to a chunk after the pixels, is one to leave to Qt, so
// that every damaged file is read and reported exactly as Qt does.
class TPngLines : public TLineDecoder {
public:
    TPngLines(const uchar *data, qsizetype size) : Chunks(data, size) { isal_inflate_init(&Inflater); }

    // Format_Invalid: a file to leave to Qt.
    QImage::Format Open()
    {
        TChunk header;
        if (!Chunks.Next(header) || !header.Is("IHDR") || header.Length != 13)
            return QImage::Format_Invalid;
        const quint32 width = BigEndian(header.Data);
        const quint32 height = BigEndian(header.Data + 4);
        const uchar *kind = header.Data + 8; // depth, colour type, compression, filter, interlace
        Format = kind[0] == 16 ? QtWideFormatOf(kind[1]) : kind[0] == 8 ? QtFormatOf(kind[1]) : QImage::Format_Invalid;
        if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu ||
            kind[2] != 0 || kind[3] != 0 || kind[4] != 0 || Format == QImage::Format_Invalid)
            return QImage::Format_Invalid;
        CheckPixelLimit(width, height);
        Width = int(width);
        Height = int(height);
        PixelBytes = size_t(BytesPerPixel(Format));
        if (!FindImageData())
            return QImage::Format_Invalid;
        Inflater.crc_flag = ISAL_ZLIB;
        return Format;
    }
    QSize Size() const { return {Width, Height}; }

    bool ReadLines(uchar *lines, qsizetype stride, int count) override
    {
        return ReadLinesAs(QImage::Format_RGB32, lines, stride, count);
    }
    QImage::Format NativeFormat() const override { return Format; }
    bool ReadNativeLines(uchar *lines, qsizetype stride, int count) override
    {
        return ReadLinesAs(Format, lines, stride, count);
    }

    // A 16-bit picture's lines come only in its own format: making 32-bit pixels of them is left
    // to code that has Qt's conversions, which give the pixels Qt's reader would.
    bool ReadLinesAs(QImage::Format target, uchar *lines, qsizetype stride, int count)
    {
        if (IsSixteenBit(Format) && target != Format)
            return false;
        // Made with the first line, not on opening: a picture its reader refuses for its size
        // costs no memory. The row above the first is all zero.
        if (Rows[0].empty()) {
            for (std::vector<uchar> &row : Rows)
                row.assign(size_t(Width) * PixelBytes + kRowPadding, 0);
            if (TRowsAhead::Pays(RowBytes(), Height))
                Ahead = RowsAheadIfAThreadStarts();
            if (!Ahead)
                Filtered.resize(RowBytes());
        }
        for (int i = 0; i < count; ++i, ++Line) {
            if (Line >= Height)
                return false;
            const uchar *filtered = Ahead ? Ahead->Next() : Filtered.data();
            if (!filtered || (!Ahead && !Inflate(Filtered.data(), RowBytes())))
                return false;
            uchar *row = Rows[size_t(Line & 1)].data();
            if (!Unfilter(filtered[0], filtered + 1, Rows[size_t(~Line & 1)].data(), row, size_t(Width), PixelBytes))
                return false;
            StoreRow(row, Format, target, Width, lines + stride * i);
        }
        return true;
    }

    // The compressed data must end with the last row, and the file with its end chunk.
    bool Finish() override
    {
        if (Line != Height)
            return false;
        return Ahead ? Ahead->Finish() : DataEnds();
    }

private:
    // A row's filter byte and pixels.
    size_t RowBytes() const { return size_t(Width) * PixelBytes + 1; }

    // Where no thread can be started, the rows are inflated as they are asked for.
    std::unique_ptr<TRowsAhead> RowsAheadIfAThreadStarts()
    {
        try {
            return std::make_unique<TRowsAhead>(
                RowBytes(), Height, [this](uchar *row) { return Inflate(row, RowBytes()); },
                [this] { return DataEnds(); });
        } catch (const std::system_error &) {
            return nullptr;
        }
    }

    bool DataEnds()
    {
        if (!EndOfImageData())
            return false;
        for (TChunk chunk = AfterImageData; !chunk.Is("IEND");)
            if (chunk.IsCritical() || !Chunks.Next(chunk))
                return false;
        return true;
    }

    // Walks the chunks before the pixels. A palette or a transparent colour is for Qt.
    bool FindImageData()
    {
        TChunk chunk;
        while (Chunks.Next(chunk)) {
            if (chunk.Is("IDAT")) {
                Take(chunk);
                return true;
            }
            if (chunk.IsCritical() || chunk.Is("tRNS"))
                return false;
        }
        return false;
    }

    void Take(const TChunk &imageData)
    {
        Inflater.next_in = const_cast<uchar *>(imageData.Data);
        Inflater.avail_in = imageData.Length;
    }

    // Feeds the inflater the next chunk of image data; false when the image data has ended.
    bool NextImageData()
    {
        if (DataEnded)
            return false;
        TChunk chunk;
        if (!Chunks.Next(chunk))
            return false;
        if (!chunk.Is("IDAT")) {
            DataEnded = true;
            AfterImageData = chunk;
            return false;
        }
        Take(chunk);
        return true;
    }

    static bool Inflated(int result)
    {
        return result == ISAL_DECOMP_OK || result == ISAL_END_INPUT || result == ISAL_OUT_OVERFLOW;
    }

    // Inflates into `out` until it is full; false when the data ends first or is damaged.
    bool Inflate(uchar *out, size_t size)
    {
        Inflater.next_out = out;
        Inflater.avail_out = quint32(size);
        for (;;) {
            const quint32 inBefore = Inflater.avail_in;
            const quint32 outBefore = Inflater.avail_out;
            if (!Inflated(isal_inflate(&Inflater)))
                return false;
            if (Inflater.avail_out == 0)
                return true;
            if (Inflater.block_state == ISAL_BLOCK_FINISH)
                return false;
            if (Inflater.avail_in == 0 ? !NextImageData()
                                       : Inflater.avail_in == inBefore && Inflater.avail_out == outBefore)
                return false;
        }
    }

    // After the last row the compressed stream ends, its checksum right, and nothing but empty
    // image data chunks follows it.
    bool EndOfImageData()
    {
        uchar extra = 0;
        while (Inflater.block_state != ISAL_BLOCK_FINISH) {
            const quint32 inBefore = Inflater.avail_in;
            Inflater.next_out = &extra;
            Inflater.avail_out = 1;
            if (!Inflated(isal_inflate(&Inflater)) || Inflater.avail_out == 0)
                return false;
            if (Inflater.block_state == ISAL_BLOCK_FINISH)
                break;
            if (Inflater.avail_in == 0 ? !NextImageData() : Inflater.avail_in == inBefore)
                return false;
        }
        if (Inflater.avail_in != 0)
            return false;
        while (NextImageData())
            if (Inflater.avail_in != 0)
                return false;
        return DataEnded;
    }

    TChunkReader Chunks;
    TChunk AfterImageData;
    bool DataEnded = false;
    inflate_state Inflater;
    QImage::Format Format = QImage::Format_Invalid;
    size_t PixelBytes = 0;
    int Width = 0;
    int Height = 0;
    int Line = 0;
    // This row and the one above it unfiltered, kRowPadding bytes longer than their pixels.
    std::array<std::vector<uchar>, 2> Rows;
    // A row as inflated, its filter byte first, when rows are not inflated ahead.
    std::vector<uchar> Filtered;
    // Last, so that its thread ends before the inflater it uses goes.
    std::unique_ptr<TRowsAhead> Ahead;
};

} // namespace

bool IsPng(const uchar *data, qsizetype size)
{
    return size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0;
}

bool PngClaimsFarMoreThanItHolds(const uchar *data, qsizetype size)
{
    constexpr qsizetype kSlack = 1024 * 1024;
    for (qsizetype offset = 8; size - offset >= 8;) {
        const qsizetype length = BigEndian(data + offset);
        if (length > size - offset - 12 + kSlack)
            return true;
        if (std::memcmp(data + offset + 4, "IEND", 4) == 0)
            return false;
        offset += 12 + length;
    }
    return false;
}

std::unique_ptr<TLineDecoder> OpenPngDecoder(const uchar *data, qsizetype size, QSize &pictureSize)
{
    if (!IsPng(data, size))
        return nullptr;
    auto rows = std::make_unique<TPngLines>(data, size);
    if (rows->Open() == QImage::Format_Invalid)
        return nullptr;
    pictureSize = rows->Size();
    return rows;
}

std::unique_ptr<TLineDecoder> OpenPngLines(const uchar *data, qsizetype size, QSize &pictureSize)
{
    std::unique_ptr<TLineDecoder> rows = OpenPngDecoder(data, size, pictureSize);
    if (rows && (rows->NativeFormat() == QImage::Format_ARGB32 || IsSixteenBit(rows->NativeFormat())))
        return nullptr;
    return rows;
}
