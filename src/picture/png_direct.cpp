#include "direct_decoders.h"

#include "huge_pages.h"
#include "picture_limits.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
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

quint32 FourBytes(const uchar *bytes)
{
    quint32 value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

using TBytes16 = uchar __attribute__((vector_size(16)));

TBytes16 SixteenBytes(const uchar *bytes)
{
    TBytes16 value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Four pixels at a time: red, green, blue (and alpha) bytes put in the order of 0xAARRGGBB
// words. Built for AVX2 as well, where that is one shuffle.
template <size_t PixelBytes>
[[gnu::always_inline]] inline void StoreRgbRow(const uchar *row, int width, quint32 *pixels)
{
    constexpr bool opaque = PixelBytes == 3;
    const TBytes16 alpha = opaque ? TBytes16{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255} : TBytes16{};
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const TBytes16 bytes = SixteenBytes(row + size_t(x) * PixelBytes);
        TBytes16 four;
        if constexpr (opaque)
            four = __builtin_shufflevector(bytes, bytes, 2, 1, 0, 0, 5, 4, 3, 0, 8, 7, 6, 0, 11, 10, 9, 0) | alpha;
        else
            four = __builtin_shufflevector(bytes, bytes, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
        std::memcpy(pixels + x, &four, sizeof four);
    }
    for (; x < width; ++x) {
        const quint32 swapped = __builtin_bswap32(FourBytes(row + size_t(x) * PixelBytes));
        pixels[x] = opaque ? 0xff000000u | swapped >> 8 : swapped >> 8 | swapped << 24;
    }
}

// Reads four bytes past the last pixel: `row` has kRowPadding bytes after its pixels.
[[gnu::target_clones("avx2", "default")]] void StoreRow(const uchar *row, QImage::Format source,
                                                        QImage::Format target, int width, uchar *line)
{
    if (source == QImage::Format_Grayscale8 && target == QImage::Format_Grayscale8) {
        std::memcpy(line, row, size_t(width));
        return;
    }
    auto *pixels = reinterpret_cast<quint32 *>(line);
    if (source == QImage::Format_Grayscale8) {
        for (int x = 0; x < width; ++x)
            pixels[x] = 0xff000000u | quint32(row[x]) * 0x010101u;
        return;
    }
    if (source == QImage::Format_RGB32)
        StoreRgbRow<3>(row, width, pixels);
    else
        StoreRgbRow<4>(row, width, pixels);
}

uchar Paeth(int left, int above, int aboveLeft)
{
    const int estimate = left + above - aboveLeft;
    const int toLeft = std::abs(estimate - left);
    const int toAbove = std::abs(estimate - above);
    const int toAboveLeft = std::abs(estimate - aboveLeft);
    if (toLeft <= toAbove && toLeft <= toAboveLeft)
        return uchar(left);
    return uchar(toAbove <= toAboveLeft ? above : aboveLeft);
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

// Undoes the filter of a row whose pixels are `pixelBytes` long (16-bit samples), a byte at a
// time: each byte is predicted from the same byte of the pixel to its left.
void UnfilterWideBytes(uchar filter, const uchar *in, const uchar *above, uchar *out, size_t bytes, size_t pixelBytes)
{
    for (size_t i = 0; i < bytes; ++i) {
        const int left = i >= pixelBytes ? out[i - pixelBytes] : 0;
        const int aboveLeft = i >= pixelBytes ? above[i - pixelBytes] : 0;
        const int predicted = filter == 1 ? left : filter == 3 ? (left + above[i]) >> 1 : Paeth(left, above[i], aboveLeft);
        out[i] = uchar(in[i] + predicted);
    }
}

// Undoes the filter of a row of one-byte pixels, a byte at a time.
void UnfilterBytes(uchar filter, const uchar *in, const uchar *above, uchar *out, size_t bytes)
{
    out[0] = uchar(in[0] + (filter == 1 ? 0 : filter == 3 ? above[0] >> 1 : above[0]));
    for (size_t i = 1; i < bytes; ++i) {
        const int left = out[i - 1];
        const int predicted = filter == 1 ? left
                            : filter == 3 ? (left + above[i]) >> 1
                                          : Paeth(left, above[i], above[i - 1]);
        out[i] = uchar(in[i] + predicted);
    }
}

// One pixel in the low bytes of a vector, and back. A row's last pixel of three bytes is read
// from the byte before it, as the filtered row it comes from has no byte after it.
__m128i LoadPixel(const uchar *pixel)
{
    return _mm_cvtsi32_si128(int(FourBytes(pixel)));
}
template <size_t PixelBytes>
__m128i LoadLastPixel(const uchar *pixel)
{
    if constexpr (PixelBytes == 4)
        return LoadPixel(pixel);
    return _mm_srli_epi32(LoadPixel(pixel - 1), 8);
}
void StorePixel(__m128i pixel, uchar *out)
{
    const quint32 value = quint32(_mm_cvtsi128_si32(pixel));
    std::memcpy(out, &value, sizeof value);
}

// Undoes the filter of a row of three- or four-byte pixels a pixel at a time, the bytes of a pixel
// side by side: each pixel depends on the one to its left. `predict` gives a pixel from its
// filtered bytes, the pixel above and the one above left, and keeps the pixel to its left itself,
// in a register as long as it is inlined here.
template <size_t PixelBytes, class TPredict>
[[gnu::always_inline]] inline void UnfilterEachPixel(const uchar *in, const uchar *above, uchar *out, size_t width,
                                                  TPredict predict)
{
    __m128i aboveLeft = _mm_setzero_si128();
    for (size_t x = 0; x < width; ++x) {
        const size_t at = x * PixelBytes;
        const __m128i filtered = x + 1 < width ? LoadPixel(in + at) : LoadLastPixel<PixelBytes>(in + at);
        const __m128i up = LoadPixel(above + at);
        StorePixel(predict(filtered, up, aboveLeft), out + at);
        aboveLeft = up;
    }
}

template <size_t PixelBytes>
void UnfilterPixels(uchar filter, const uchar *in, const uchar *above, uchar *out, size_t width)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi8(-1);
    if (filter == 1) {
        UnfilterEachPixel<PixelBytes>(in, above, out, width, [left = zero](__m128i filtered, __m128i, __m128i) mutable {
            return left = _mm_add_epi8(filtered, left);
        });
    } else if (filter == 3) {
        // The floor of the mean of left and up is the complement of the rounded-up mean of their
        // complements, so that the pixel to the left, kept as its complement, costs two steps.
        const auto average = [=, notLeft = ones](__m128i filtered, __m128i up, __m128i) mutable {
            notLeft = _mm_sub_epi8(_mm_avg_epu8(notLeft, _mm_xor_si128(up, ones)), filtered);
            return _mm_xor_si128(notLeft, ones);
        };
        UnfilterEachPixel<PixelBytes>(in, above, out, width, average);
    } else {
        // Paeth's choice in 16-bit lanes, as in Paeth(): the nearest of left, up and up-left to
        // left + up - up-left, ties going in that order. What does not depend on the pixel to the
        // left is worked out first, out of the way of the pixels waiting for each other.
        const auto paeth = [=, left = zero](__m128i filtered, __m128i up, __m128i upLeft) mutable {
            const auto abs = [&](__m128i value) { return _mm_max_epi16(value, _mm_sub_epi16(zero, value)); };
            const __m128i b = _mm_unpacklo_epi8(up, zero);
            const __m128i c = _mm_unpacklo_epi8(upLeft, zero);
            const __m128i bMinusC = _mm_sub_epi16(b, c);
            const __m128i toLeft = abs(bMinusC);
            const __m128i upXorUpLeft = _mm_xor_si128(b, c);
            const __m128i aMinusC = _mm_sub_epi16(left, c);
            const __m128i toAbove = abs(aMinusC);
            const __m128i toAboveLeft = abs(_mm_add_epi16(aMinusC, bMinusC));
            const __m128i notLeft = _mm_cmpgt_epi16(toLeft, _mm_min_epi16(toAbove, toAboveLeft));
            const __m128i aboveOrAboveLeft =
                _mm_xor_si128(b, _mm_and_si128(upXorUpLeft, _mm_cmpgt_epi16(toAbove, toAboveLeft)));
            const __m128i predicted =
                _mm_or_si128(_mm_and_si128(notLeft, aboveOrAboveLeft), _mm_andnot_si128(notLeft, left));
            left = _mm_and_si128(_mm_add_epi16(predicted, _mm_unpacklo_epi8(filtered, zero)), _mm_set1_epi16(0xff));
            return _mm_packus_epi16(left, left);
        };
        UnfilterEachPixel<PixelBytes>(in, above, out, width, paeth);
    }
}

// Writes `out` with kRowPadding bytes to spare; `above` has them too. False for a filter that
// does not exist.
bool Unfilter(uchar filter, const uchar *in, const uchar *above, uchar *out, size_t width, size_t pixelBytes)
{
    const size_t bytes = width * pixelBytes;
    switch (filter) {
    case 0:
        std::memcpy(out, in, bytes);
        return true;
    case 2:
        for (size_t i = 0; i < bytes; ++i)
            out[i] = uchar(in[i] + above[i]);
        return true;
    case 1:
    case 3:
    case 4:
        break;
    default:
        return false;
    }
    if (pixelBytes == 2 || pixelBytes > 4)
        UnfilterWideBytes(filter, in, above, out, bytes, pixelBytes);
    else if (pixelBytes == 1)
        UnfilterBytes(filter, in, above, out, bytes);
    else if (pixelBytes == 3)
        UnfilterPixels<3>(filter, in, above, out, width);
    else
        UnfilterPixels<4>(filter, in, above, out, width);
    return true;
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
            if (IsSixteenBit(Format))
                StoreWideRow(row, Format, Width, lines + stride * i);
            else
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
