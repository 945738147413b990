// PNG files built here chunk by chunk, filter by filter, against Qt's reader; and pictures read a
// band of lines at a time against the same pictures read whole.
#include "direct_decoders.h"
#include "error.h"
#include "file_mapping.h"
#include "picture_lines.h"
#include "picture_reader.h"
#include "picture_source.h"
#include "qt_reading.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <array>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

quint32 Crc(const QByteArray &bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

QByteArray BigEndian(quint32 value)
{
    return QByteArray(1, char(value >> 24)) + char(value >> 16) + char(value >> 8) + char(value);
}

QByteArray Chunk(const char *type, const QByteArray &data)
{
    const QByteArray typed = QByteArray(type) + data;
    return BigEndian(quint32(data.size())) + typed + BigEndian(Crc(typed));
}

// A PNG file of the kind the direct decoder takes: 8 or 16 bits a sample, not interlaced.
struct TPngPicture {
    int ColorType = 2; // 0 grey, 2 RGB, 6 RGBA
    int Width = 23;
    int Height = 9;
    // Samples over the whole scale, in runs of equal ones: sums that overflow a byte, and Paeth's
    // ties between its three neighbours.
    bool Rough = false;
    int Depth = 8;

    int PixelBytes() const { return (ColorType == 0 ? 1 : ColorType == 2 ? 3 : 4) * Depth / 8; }

    // Noisy samples, so that every filter has work to do.
    QByteArray Samples() const
    {
        QByteArray samples(Width * Height * PixelBytes(), 0);
        quint32 noise = 99;
        for (int i = 0; i < samples.size(); ++i) {
            noise = noise * 1103515245u + 12345u;
            if (!Rough)
                samples[i] = char((i * 7) / 5 + int(noise >> 29));
            else if (i == 0 || (noise >> 30) != 0)
                samples[i] = char(noise >> 24);
            else
                samples[i] = samples[i - 1 - int(noise >> 16) % std::min(i, PixelBytes())];
        }
        return samples;
    }

    // The rows filtered with filter (row % 5) when `filter` is -1, else all with `filter`.
    QByteArray FilteredRows(int filter) const
    {
        const QByteArray samples = Samples();
        const int rowBytes = Width * PixelBytes();
        const int bpp = PixelBytes();
        QByteArray out;
        for (int y = 0; y < Height; ++y) {
            const int type = filter < 0 ? y % 5 : filter;
            out += char(type);
            const auto at = [&](int row, int i) { return row < 0 || i < 0 ? 0 : quint8(samples[row * rowBytes + i]); };
            for (int i = 0; i < rowBytes; ++i) {
                const int x = at(y, i), a = at(y, i - bpp), b = at(y - 1, i), c = at(y - 1, i - bpp);
                int predicted = 0;
                if (type == 1)
                    predicted = a;
                else if (type == 2)
                    predicted = b;
                else if (type == 3)
                    predicted = (a + b) / 2;
                else if (type == 4) {
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                }
                out += char(x - predicted);
            }
        }
        return out;
    }

    QByteArray Header() const
    {
        return Chunk("IHDR", BigEndian(quint32(Width)) + BigEndian(quint32(Height)) +
                                 char(Depth) + char(ColorType) + QByteArray(3, '\0'));
    }

    // zlib's stream: qCompress puts the length in front of it.
    QByteArray Stream(int filter) const { return qCompress(FilteredRows(filter), 9).mid(4); }

    // The stream spread over image data chunks of `piece` bytes, with an empty one in between.
    QByteArray File(int filter = -1, int piece = 1 << 20, const QByteArray &beforeData = {},
                    const QByteArray &afterData = {}, QByteArray stream = {}) const
    {
        if (stream.isEmpty())
            stream = Stream(filter);
        QByteArray file = QByteArray("\x89PNG\r\n\x1a\n", 8) + Header() + beforeData;
        for (int at = 0; at < stream.size(); at += piece) {
            file += Chunk("IDAT", stream.mid(at, piece));
            if (at == 0)
                file += Chunk("IDAT", {});
        }
        return file + afterData + Chunk("IEND", {});
    }
};

QImage DecodePng(const QByteArray &bytes)
{
    return DecodePngDirectly(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size(),
                             [](QSize size, QImage::Format format) { return QImage(size, format); });
}

TEST(PngDecoderTest, EveryFilterAndKindGivesQtsPixels)
{
    for (const int colorType : {0, 2, 6})
        for (const int filter : {-1, 0, 1, 2, 3, 4})
            for (const int piece : {1 << 20, 7})
                for (const bool rough : {false, true})
                    // A row of one or two pixels is all first and last pixel.
                    for (const int width : {23, 2, 1}) {
                        const TPngPicture picture{colorType, width, 9, rough};
                        const QByteArray file = picture.File(filter, piece);
                        const QImage expected = ReadWithQt(file);
                        ASSERT_FALSE(expected.isNull());
                        const QImage direct = DecodePng(file);
                        ASSERT_FALSE(direct.isNull()) << "colour type " << colorType << ", filter " << filter;
                        EXPECT_EQ(direct.format(), expected.format());
                        EXPECT_TRUE(direct == expected) << "colour type " << colorType << ", filter " << filter
                                                        << ", width " << width << (rough ? ", rough" : "");
                    }
}

// A 16-bit picture is decoded to the opaque 32-bit RGB picture the engine makes of Qt's image,
// through Qt's own conversions a band at a time, whether it is read whole or by the program.
TEST(PngDecoderTest, ASixteenBitPictureGivesTheEnginesPixelsOfQtsImage)
{
    const std::pair<int, QImage::Format> kinds[] = {
        {0, QImage::Format_Grayscale16}, {2, QImage::Format_RGBX64}, {6, QImage::Format_RGBA64}};
    for (const auto &[colorType, qtFormat] : kinds)
        for (const int filter : {-1, 1, 3, 4})
            for (const bool rough : {false, true})
                for (const QSize size : {QSize(23, 9), QSize(1, 2), QSize(301, 40)}) {
                    TPngPicture picture{colorType, size.width(), size.height(), rough};
                    picture.Depth = 16;
                    const QByteArray file = picture.File(filter);
                    const QImage qt = ReadWithQt(file);
                    ASSERT_EQ(qt.format(), qtFormat) << "colour type " << colorType;
                    const QImage direct = DecodePng(file);
                    ASSERT_FALSE(direct.isNull()) << "colour type " << colorType << ", filter " << filter;
                    EXPECT_EQ(direct.format(), QImage::Format_RGB32);
                    EXPECT_TRUE(direct == OpaqueRgb32(qt)) << "colour type " << colorType << ", filter " << filter
                                                           << ", width " << size.width() << (rough ? ", rough" : "");
                    EXPECT_TRUE(ReadWithPictureLibrary(file) == direct);
                }
}

// Whatever is unusual in a file leaves it to Qt, which reads it, or fails, in its own way.
TEST(PngDecoderTest, LeavesUnusualFilesToQt)
{
    const TPngPicture picture;
    QByteArray badChecksum = picture.Stream(-1);
    badChecksum[badChecksum.size() - 1] = char(badChecksum[badChecksum.size() - 1] ^ 1);
    QByteArray badFilter = picture.FilteredRows(-1);
    badFilter[0] = 5;
    const QByteArray stream = picture.Stream(-1);
    struct TCase {
        const char *Name;
        QByteArray File;
    };
    for (const TCase &c : {
             TCase{"checksum of the stream", picture.File(-1, 1 << 20, {}, {}, badChecksum)},
             TCase{"unknown filter", picture.File(-1, 1 << 20, {}, {}, qCompress(badFilter, 9).mid(4))},
             TCase{"data after the stream", picture.File(-1, 1 << 20, {}, {}, stream + "xyz")},
             TCase{"stream cut short", picture.File(-1, 1 << 20, {}, {}, stream.left(stream.size() - 9))},
             TCase{"transparent colour", picture.File(-1, 1 << 20, Chunk("tRNS", QByteArray(6, '\0')))},
             TCase{"unknown critical chunk", picture.File(-1, 1 << 20, Chunk("ABCD", "x"))},
             TCase{"critical chunk after the data", picture.File(-1, 1 << 20, {}, Chunk("ABCD", "x"))},
             TCase{"more image data later", picture.File(-1, 1 << 20, {}, Chunk("tEXt", "a") + Chunk("IDAT", "x"))},
         }) {
        EXPECT_TRUE(DecodePng(c.File).isNull()) << c.Name;
        EXPECT_TRUE(ReadWithPictureLibrary(c.File) == ReadWithQt(c.File)) << c.Name;
    }
    // Chunks a reader may skip change nothing.
    const QByteArray withText = picture.File(-1, 1 << 20, Chunk("tEXt", "Title\0x"), Chunk("tIME", "1234567"));
    EXPECT_TRUE(DecodePng(withText) == ReadWithQt(withText));
}

// A few hundred bytes that claim a text of 1.7 GB: Qt's reader would set the memory aside first.
// A file cut a little short is still Qt's to read or refuse, as before.
TEST(PngDecoderTest, AChunkFarLongerThanTheFileIsRefusedAsCutShort)
{
    const TPngPicture picture;
    const QByteArray text = Chunk("tEXt", "Title\0x");
    QByteArray claimsMore = picture.File(-1, 1 << 20, text);
    const qsizetype lengthAt = claimsMore.indexOf("tEXt") - 4;
    claimsMore.replace(lengthAt, 4, BigEndian(0x65646e00));
    QByteArray bytes = claimsMore;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        DecodePicture(buffer);
        ADD_FAILURE() << "the picture was read";
    } catch (const TError &e) {
        EXPECT_EQ(e.Message(), "The picture file is cut short");
    }
    const QByteArray file = picture.File();
    const QByteArray cutALittle = file.left(file.size() - 6);
    EXPECT_TRUE(ReadWithPictureLibrary(cutALittle) == ReadWithQt(cutALittle));
}

QByteArray Encode(const char *format, QImage::Format pixelFormat, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 5 + y) & 255, (y * 3) & 255, (x ^ y) & 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(QImageWriter(&buffer, format).write(image.convertToFormat(pixelFormat)));
    return bytes;
}

QString Save(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

// Reads every line in bands of `bandHeight`, as a run does; a null image when a band is refused.
QImage ReadByBands(TPictureLines &lines, int bandHeight)
{
    QImage image(lines.Size(), QImage::Format_RGB32);
    for (int top = 0; top < image.height(); top += bandHeight) {
        const int bottom = std::min(top + bandHeight, image.height()) - 1;
        qsizetype stride = 0;
        const uchar *band = lines.Lines(top, bottom, stride);
        if (!band)
            return {};
        for (int y = top; y <= bottom; ++y)
            std::memcpy(image.scanLine(y), band + stride * (y - top), size_t(image.width()) * 4);
    }
    return image;
}

// Tall pictures, so that bands run round the ring the lines are kept in.
TEST(PictureLinesTest, BandsGiveThePicturesPixels)
{
    const QTemporaryDir dir;
    struct TCase {
        const char *Name;
        QByteArray Bytes;
    };
    for (const TCase &c : {TCase{"rgb.png", Encode("png", QImage::Format_RGB32, QSize(61, 407))},
                           TCase{"grey.png", Encode("png", QImage::Format_Grayscale8, QSize(61, 407))},
                           TCase{"rgb.jpg", Encode("jpeg", QImage::Format_RGB32, QSize(61, 407))},
                           TCase{"grey.jpg", Encode("jpeg", QImage::Format_Grayscale8, QSize(61, 407))}}) {
        const QString file = Save(dir, c.Name, c.Bytes);
        const QImage whole = ReadPictureFile(file).convertToFormat(QImage::Format_RGB32);
        for (const int bandHeight : {1, 14, 64}) {
            const std::unique_ptr<TPictureLines> lines = TPictureLines::Open(file);
            ASSERT_TRUE(lines) << c.Name;
            EXPECT_EQ(lines->Size(), whole.size());
            EXPECT_TRUE(ReadByBands(*lines, bandHeight) == whole) << c.Name << " in bands of " << bandHeight;
            EXPECT_TRUE(lines->Finish()) << c.Name;
        }
    }
}

// A reader with no core to spare has the lines decoded on its own thread as it asks for them:
// the same pixels round the ring, damage still found, and lines no band asked for still checked.
TEST(PictureLinesTest, LinesDecodedOnTheReadersThreadAreThePicture)
{
    const QTemporaryDir dir;
    // Wide enough that the ring holds far fewer lines than the picture.
    const QSize size(8000, 230);
    const QByteArray jpeg = Encode("jpeg", QImage::Format_RGB32, size);
    const QByteArray png = Encode("png", QImage::Format_RGB32, size);
    for (const QString &file : {Save(dir, "wide.jpg", jpeg), Save(dir, "wide.png", png)}) {
        SCOPED_TRACE(file.toStdString());
        const QImage whole = ReadPictureFile(file).convertToFormat(QImage::Format_RGB32);
        for (const int bandHeight : {1, 14, 64}) {
            const std::unique_ptr<TPictureLines> lines = TPictureLines::Open(file);
            lines->DecodeOnReaderThread();
            EXPECT_TRUE(ReadByBands(*lines, bandHeight) == whole) << "in bands of " << bandHeight;
            EXPECT_TRUE(lines->Finish());
        }
        const std::unique_ptr<TPictureLines> firstBandOnly = TPictureLines::Open(file);
        firstBandOnly->DecodeOnReaderThread();
        qsizetype stride = 0;
        EXPECT_TRUE(firstBandOnly->Lines(0, 13, stride));
        EXPECT_TRUE(firstBandOnly->Finish());
    }
    QByteArray damaged = jpeg;
    damaged[damaged.size() - 200] = char(0xff);
    damaged[damaged.size() - 199] = char(0xd9);
    const std::unique_ptr<TPictureLines> lines = TPictureLines::Open(Save(dir, "damaged.jpg", damaged));
    lines->DecodeOnReaderThread();
    qsizetype stride = 0;
    EXPECT_TRUE(lines->Lines(0, 13, stride));
    EXPECT_FALSE(lines->Finish()) << "damage in lines no band asked for";
}

// A baseline JPEG is read in two parts at once: the lower part's decoder passes over the upper
// lines, and both parts together are the picture, whatever the chroma sampling.
TEST(PictureLinesTest, TwoPartsOfABaselineJpegAreThePicture)
{
    const QTemporaryDir dir;
    QImage picture(203, 150, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 5 + y) & 255, (y * 3 + x / 7) & 255, (x ^ y) & 255));
    struct TCase {
        const char *Name;
        QImage::Format Format;
        int Quality;
    };
    // Qt writes 4:2:0 below quality 90 and 4:4:4 above.
    for (const TCase &c : {TCase{"420.jpg", QImage::Format_RGB32, 75}, TCase{"444.jpg", QImage::Format_RGB32, 95},
                           TCase{"grey.jpg", QImage::Format_Grayscale8, 75}}) {
        const QString file = dir.filePath(c.Name);
        ASSERT_TRUE(picture.convertToFormat(c.Format).save(file, "jpeg", c.Quality));
        const QImage whole = ReadPictureFile(file).convertToFormat(QImage::Format_RGB32);
        for (const int split : {1, 15, 16, 17, 75, 149}) {
            const std::unique_ptr<TPictureLines> upper = TPictureLines::Open(file);
            const std::unique_ptr<TPictureLines> lower = upper->OpenFrom(split);
            ASSERT_TRUE(lower && upper->EndBefore(split)) << c.Name;
            ASSERT_EQ(upper->Size(), QSize(203, split));
            ASSERT_EQ(lower->Size(), QSize(203, 150 - split));
            const QImage top = ReadByBands(*upper, 14), bottom = ReadByBands(*lower, 14);
            EXPECT_TRUE(upper->Finish() && lower->Finish());
            EXPECT_TRUE(top == whole.copy(0, 0, 203, split)) << c.Name << " split at " << split;
            EXPECT_TRUE(bottom == whole.copy(0, split, 203, 150 - split)) << c.Name << " split at " << split;
        }
    }
    // Kinds whose lines cannot be passed over faster than decoded are read in one part.
    QByteArray progressive;
    QBuffer buffer(&progressive);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    ASSERT_TRUE(writer.write(picture));
    for (const QString &file : {Save(dir, "progressive.jpg", progressive),
                                Save(dir, "picture.png", Encode("png", QImage::Format_RGB32, QSize(20, 20)))})
        EXPECT_FALSE(TPictureLines::Open(file)->OpenFrom(10)) << file.toStdString();
}

TEST(PictureLinesTest, DamageShowsAsTheLinesAreRead)
{
    const QTemporaryDir dir;
    // The PNG's image data in many chunks, one of them damaged near the end of the picture.
    QByteArray png = TPngPicture{2, 61, 407}.File(-1, 500);
    png[png.size() - 300] = char(png[png.size() - 300] ^ 1);
    const QByteArray jpeg = Encode("jpeg", QImage::Format_RGB32, QSize(61, 407));
    QByteArray corrupt = jpeg;
    corrupt.replace(corrupt.size() / 2, 2, "\xff\xd5"); // a restart marker where none belongs
    for (const QString &file : {Save(dir, "damaged.png", png), Save(dir, "corrupt.jpg", corrupt)}) {
        const std::unique_ptr<TPictureLines> lines = TPictureLines::Open(file);
        ASSERT_TRUE(lines);
        EXPECT_TRUE(ReadByBands(*lines, 14).isNull() || !lines->Finish()) << file.toStdString();
    }
    // A reader that stops part-way leaves the decoding thread to end with the lines.
    const std::unique_ptr<TPictureLines> lines = TPictureLines::Open(Save(dir, "whole.jpg", jpeg));
    qsizetype stride = 0;
    EXPECT_TRUE(lines->Lines(0, 13, stride));
    // Kinds and faults the line decoders leave to the whole-picture path.
    EXPECT_FALSE(TPictureLines::Open(Save(dir, "alpha.png", Encode("png", QImage::Format_ARGB32, QSize(8, 8)))));
    EXPECT_FALSE(TPictureLines::Open(Save(dir, "picture.bmp", Encode("bmp", QImage::Format_RGB32, QSize(8, 8)))));
    EXPECT_FALSE(TPictureLines::Open(dir.filePath("missing.png")));
    // A file that plainly ends early is refused there before any line is decoded.
    EXPECT_FALSE(TPictureLines::Open(Save(dir, "cut.jpg", jpeg.left(jpeg.size() / 2))));
}

// A large PNG's rows are inflated on a thread of their own, ahead of their unfiltering: the
// pixels are Qt's, damage anywhere is still found, and a reader may stop part-way.
TEST(PictureLinesTest, ALargePngInflatedAheadGivesQtsPixelsAndItsDamage)
{
    const QTemporaryDir dir;
    // Over 2 MiB of filtered rows, as the inflating thread asks.
    for (const int colorType : {2, 6}) {
        const TPngPicture picture{colorType, 700, 1100, true};
        const QByteArray bytes = picture.File(-1, 1 << 16);
        const QImage expected = ReadWithQt(bytes);
        EXPECT_TRUE(DecodePng(bytes) == expected) << "colour type " << colorType;
        QByteArray damaged = bytes;
        damaged[damaged.size() - 5000] = char(damaged[damaged.size() - 5000] ^ 1);
        EXPECT_TRUE(DecodePng(damaged).isNull());
        EXPECT_TRUE(ReadWithPictureLibrary(damaged) == ReadWithQt(damaged));
        if (colorType == 6)
            continue; // lines are for opaque pictures
        const QString file = Save(dir, "large.png", bytes);
        const std::unique_ptr<TPictureLines> lines = TPictureLines::Open(file);
        EXPECT_TRUE(ReadByBands(*lines, 16) == expected.convertToFormat(QImage::Format_RGB32));
        EXPECT_TRUE(lines->Finish());
        const std::unique_ptr<TPictureLines> damagedLines = TPictureLines::Open(Save(dir, "damaged.png", damaged));
        EXPECT_TRUE(ReadByBands(*damagedLines, 16).isNull() || !damagedLines->Finish());
        const std::unique_ptr<TPictureLines> stopped = TPictureLines::Open(file);
        qsizetype stride = 0;
        EXPECT_TRUE(stopped->Lines(0, 15, stride));
    }
}

// Another program may cut a picture short while it is decoded. The pages past the new end read as
// zeros rather than ending the process, and the lines read from them are never handed on.
TEST(PictureLinesTest, AFileCutShortWhileItIsDecodedIsDamageNotACrash)
{
    const QTemporaryDir dir;
    for (const QString &name : {QStringLiteral("cut.png"), QStringLiteral("cut.jpg")}) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = name.endsWith("png") ? TPngPicture{2, 300, 400}.File()
                                                      : Encode("jpeg", QImage::Format_RGB32, QSize(300, 400));
        const QString file = Save(dir, name, bytes);
        const std::unique_ptr<TPictureLines> lines = TPictureLines::Open(file);
        ASSERT_TRUE(lines);
        ASSERT_TRUE(QFile::resize(file, 100));
        EXPECT_TRUE(ReadByBands(*lines, 14).isNull() || !lines->Finish());
    }
}

// A file of some megabytes is read whole rather than mapped: the same bytes, and a file that
// turns out shorter than its size said reads as zeros past its end and counts as changed, as a
// mapping does.
TEST(FileMappingTest, AFileReadWholeIsItsBytesAndItsEndAsAMappingGivesIt)
{
    const QTemporaryDir dir;
    QByteArray bytes(5 * 1024 * 1024 + 17, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 4099);
    QFile file(Save(dir, "large.bin", bytes));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::unique_ptr<TFileMapping> whole = TFileMapping::Read(file.handle(), bytes.size());
    ASSERT_TRUE(whole);
    EXPECT_EQ(QByteArray::fromRawData(reinterpret_cast<const char *>(whole->Data()), whole->Size()), bytes);
    EXPECT_FALSE(whole->FileChanged());

    const qsizetype claimed = bytes.size() + 10000;
    const std::unique_ptr<TFileMapping> longer = TFileMapping::Read(file.handle(), claimed);
    ASSERT_TRUE(longer);
    EXPECT_EQ(longer->Data()[bytes.size() - 1], uchar(bytes.back()));
    EXPECT_EQ(longer->Data()[claimed - 1], 0);
    EXPECT_TRUE(longer->FileChanged());
}

// The process's memory, from the kernel: all it has mapped, and what of that it has touched.
struct TMemory {
    qint64 Mapped = 0;
    qint64 Touched = 0;
};

[[maybe_unused]] TMemory MemoryNow() // unused where the sanitizer skips the test below
{
    QFile statm("/proc/self/statm");
    EXPECT_TRUE(statm.open(QIODevice::ReadOnly));
    const QList<QByteArray> pages = statm.readAll().split(' ');
    const qint64 pageBytes = sysconf(_SC_PAGESIZE);
    return {pages.value(0).toLongLong() * pageBytes, pages.value(1).toLongLong() * pageBytes};
}

// A picture of one line 16 Mi pixels wide: its run refuses it for the size of its text art at
// most font sizes, after opening it and before asking for its lines. Opening it must cost no
// memory for the lines, and the lines held once decoding starts are never more than the picture.
TEST(PictureLinesTest, MemoryForTheLinesComesWithTheFirstBandAndNeverExceedsThePicture)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator maps memory of its own";
#else
    const QTemporaryDir dir;
    const TPngPicture wide{0, 16 << 20, 1};
    const QByteArray blackLine = qCompress(QByteArray(wide.Width + 1, '\0'), 9).mid(4);
    const QString file = Save(dir, "wide.png", wide.File(0, 1 << 20, {}, {}, blackLine));
    const qint64 pictureBytes = qint64(wide.Width) * 4;

    const TMemory before = MemoryNow();
    const std::unique_ptr<TPictureLines> lines = TPictureLines::Open(file);
    ASSERT_TRUE(lines);
    EXPECT_LT(MemoryNow().Touched - before.Touched, pictureBytes / 8);
    EXPECT_LT(MemoryNow().Mapped - before.Mapped, pictureBytes / 8);

    qsizetype stride = 0;
    const auto *line = reinterpret_cast<const QRgb *>(lines->Lines(0, 0, stride));
    ASSERT_TRUE(line);
    EXPECT_EQ(line[wide.Width - 1], qRgb(0, 0, 0));
    EXPECT_TRUE(lines->Finish());
    // The line itself, and the decoder's two rows of one byte a pixel.
    EXPECT_LT(MemoryNow().Mapped - before.Mapped, pictureBytes * 2);
#endif
}

} // namespace
