// The picture reader against the bitmaps in tests/data/pictures, each named after what it breaks,
// and against bitmaps built here byte by byte.
#include "bitmap_bytes.h"
#include "bitmap_check.h"
#include "error.h"
#include "picture_limits.h"
#include "picture_reader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <unistd.h>

namespace {

using namespace bitmap_bytes;

QString Fixture(const char *name)
{
    return QDir(SKRIBLY_TEST_DATA "/pictures").filePath(QString::fromLatin1(name));
}

QImage Decode(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return DecodePicture(buffer);
}

template <typename Read> QString FailureOf(Read read)
{
    try {
        read();
    } catch (const TError &error) {
        return error.Message();
    }
    return QStringLiteral("(read without error)");
}

QString ReadFailure(const QString &path)
{
    return FailureOf([&] { ReadPictureFile(path); });
}

QString DecodeFailure(const QByteArray &bytes)
{
    return FailureOf([&] { Decode(bytes); });
}

const QString kTooBig60000 = QStringLiteral(
    "The picture is 60000 x 60000 pixels; Skribly converts pictures of at most 268435456 pixels (16384 x 16384)");

struct TBadFile {
    const char *Name;
    QString Reason;
    bool Prefix = false; // the rest of the message is the decoder's
};

void PrintTo(const TBadFile &file, std::ostream *out)
{
    *out << file.Name;
}

class BadPictureFileTest : public ::testing::TestWithParam<TBadFile> {};

TEST_P(BadPictureFileTest, SaysWhy)
{
    const QString message = ReadFailure(Fixture(GetParam().Name));
    if (GetParam().Prefix)
        EXPECT_TRUE(message.startsWith(GetParam().Reason)) << message.toStdString();
    else
        EXPECT_EQ(message, GetParam().Reason);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, BadPictureFileTest,
    ::testing::Values(TBadFile{"pixels-cut-short.bmp", kCutShortError}, TBadFile{"offset-past-end.bmp", kCutShortError},
                      TBadFile{"rle8-without-end.bmp", kCutShortError}, TBadFile{"rle4-cut-in-run.bmp", kCutShortError},
                      TBadFile{"truncated-header.bmp", kCutShortError},
                      TBadFile{"unknown-info-size-cut-short.bmp", kCutShortError}, TBadFile{"huge-dimensions.bmp", kTooBig60000},
                      TBadFile{"not-a-picture.bmp", "The file is not a picture in any format Skribly reads (it reads BMP, PNG, "
                                                    "JPEG, GIF, WebP, TIFF, AVIF, HEIC/HEIF, JPEG XL, SVG, ICO, "
                                                    "TGA, PBM/PGM/PPM, XBM and XPM)"},
                      TBadFile{"zero-width.bmp", "The picture cannot be read: ", true},
                      TBadFile{"bad-bit-depth.bmp", "The picture cannot be read: ", true},
                      TBadFile{"does-not-exist.bmp", "No such file"}, TBadFile{"", "It is a folder, not a picture"}),
    [](const ::testing::TestParamInfo<TBadFile> &param) {
        std::string name = *param.param.Name ? param.param.Name : "folder";
        for (char &c : name)
            if (!isalnum(uchar(c)))
                c = '_';
        return name;
    });

TEST(PictureReaderTest, EmptyAndUnreadableFilesSayWhy)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath("empty.png");
    const QString locked = dir.filePath("locked.bmp");
    ASSERT_TRUE(QFile::copy(Fixture("split-20x14.bmp"), locked));
    ASSERT_TRUE(QFile(empty).open(QIODevice::WriteOnly));
    EXPECT_EQ(ReadFailure(empty), "The file is empty");

    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    // Root reads anything; a file-system identity without privileges makes the lock count.
    const uid_t before = setfsuid(geteuid() == 0 ? 65534 : geteuid());
    const QString message = ReadFailure(locked);
    setfsuid(before);
    EXPECT_EQ(message, "The file cannot be opened: Permission denied");
}

// Runs, an odd absolute run with its padding, a move, line ends and the end marker: all the
// codes a complete file may hold, none of which may be taken for the end of the file.
TEST(PictureReaderTest, CompleteRunLengthBitmapsDecode)
{
    const QByteArray rle8 = Rle8Bitmap(6, 3,
                                       QByteArray("\x06\x01\x00\x00"                 // bottom line white
                                                  "\x00\x03\x00\x01\x00\x00\x00\x00" // black, white, black, pad
                                                  "\x00\x02\x02\x00\x02\x01\x00\x01", // 2 right, 2 white, end
                                                  20));
    const QImage image = Decode(rle8);
    ASSERT_EQ(image.size(), QSize(6, 3));
    EXPECT_EQ(image.pixel(0, 2), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(2, 1), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(3, 0), qRgb(255, 255, 255));

    const QByteArray rle4 =
        Bitmap(5, 1, 4, Rle4, BlackWhitePalette(), QByteArray("\x00\x05\x01\x01\x00\x00\x00\x01", 8));
    const QImage four = Decode(rle4);
    ASSERT_EQ(four.size(), QSize(5, 1));
    EXPECT_EQ(four.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(four.pixel(0, 0), qRgb(0, 0, 0));
}

// A file may end its runs before the last line; the lines it leaves out are the first colour of
// its palette, never what memory held.
TEST(PictureReaderTest, LinesARunLengthBitmapLeavesOutAreItsFirstColour)
{
    const QByteArray redFirst("\x00\x00\xff\x00\xff\xff\xff\x00", 8);
    const QImage image = Decode(Bitmap(40, 40, 8, Rle8, redFirst, QByteArray("\x28\x01\x00\x01", 4)));
    ASSERT_EQ(image.size(), QSize(40, 40));
    EXPECT_EQ(image.pixel(0, 39), qRgb(255, 255, 255));
    for (int y = 0; y < 39; ++y)
        ASSERT_EQ(image.pixel(y, y), qRgb(255, 0, 0)) << y;
}

// 16-bit pixels take each channel to the full range, v * 255 / (2^bits - 1) rounded: white is
// white, not the #F8F8F8 of bits shifted up.
TEST(PictureReaderTest, SixteenBitChannelsAreScaledToTheFullRange)
{
    struct TCase {
        const char *Layout;
        quint32 Compression;
        QByteArray Masks;
        quint16 Pixel;
        QRgb Expected;
    };
    const QByteArray m565 = Masks({0xF800, 0x07E0, 0x001F});
    const QByteArray m4444 = Masks({0x0F00, 0x00F0, 0x000F, 0xF000});
    for (const TCase &c : {
             TCase{"5-5-5 white", Rgb, {}, 0x7FFF, qRgb(255, 255, 255)},
             TCase{"5-5-5 lowest step", Rgb, {}, 0x0421, qRgb(8, 8, 8)},
             TCase{"5-5-5 red 16, top bit unused", Rgb, {}, 0xC000, qRgb(132, 0, 0)},
             TCase{"5-6-5 white", BitFields, m565, 0xFFFF, qRgb(255, 255, 255)},
             TCase{"5-6-5 green 1, blue 30", BitFields, m565, 0x003E, qRgb(0, 4, 247)},
             TCase{"5-5-5 as bit fields", BitFields, Masks({0x7C00, 0x03E0, 0x001F}), 0x7FFF, qRgb(255, 255, 255)},
             TCase{"4-4-4-4 with alpha", AlphaBitFields, m4444, 0xF7F0, qRgba(119, 255, 0, 255)},
         }) {
        // Two lines of two pixels; the file's first line is the picture's bottom one.
        QByteArray pixels;
        for (quint16 value : {c.Pixel, quint16(0), quint16(0), quint16(0)})
            Append<quint16>(pixels, value);
        const QImage image = Decode(Bitmap(2, 2, 16, c.Compression, c.Masks, pixels));
        ASSERT_EQ(image.size(), QSize(2, 2)) << c.Layout;
        EXPECT_EQ(image.pixel(0, 1), c.Expected) << c.Layout;
        // Beside a pixel with alpha, a pixel whose alpha is 0 is transparent.
        const QRgb zero = c.Compression == AlphaBitFields ? qRgba(0, 0, 0, 0) : qRgb(0, 0, 0);
        EXPECT_EQ(image.pixel(0, 0), zero) << c.Layout;
    }

    const QImage topDown = Decode(Bitmap(2, -2, 16, Rgb, {}, QByteArray("\xff\x7f\x00\x00\x00\x00\x00\x00", 8)));
    ASSERT_EQ(topDown.size(), QSize(2, 2));
    EXPECT_EQ(topDown.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(topDown.pixel(0, 1), qRgb(0, 0, 0));
}

TEST(PictureReaderTest, PicturesPastThePixelLimitAreRefusedBeforeDecoding)
{
    const QString tooBig = QStringLiteral(
        "The picture is 20000 x 20000 pixels; Skribly converts pictures of at most 268435456 pixels (16384 x 16384)");
    EXPECT_EQ(DecodeFailure(Rle8Bitmap(20000, 20000, QByteArray("\x00\x01", 2))), tooBig);
    EXPECT_EQ(DecodeFailure("P5\n20000 20000\n255\n"), tooBig);
    // A GIF's one pixel drawn on a screen of 20000 x 20000, which Qt's reader does not announce.
    const QByteArray gif("GIF89a\x20\x4e\x20\x4e\x80\0\0" "\0\0\0\xff\xff\xff"
                         ",\0\0\0\0\x01\0\x01\0\0" "\x02\x02\x44\x01\0;", 35);
    EXPECT_EQ(DecodeFailure(gif), tooBig);
    // A screen 20000 wide and 0 high, whose first frame is 20000 high: Qt's canvas takes both.
    const QByteArray tallFrame("GIF89a\x20\x4e\0\0\x80\0\0" "\0\0\0\xff\xff\xff"
                               "!\xfe\x02hi\0" ",\0\0\0\0\x01\0\x20\x4e\0" "\x02\x02\x44\x01\0;", 41);
    EXPECT_EQ(DecodeFailure(tallFrame), tooBig);
}

QByteArray JpegOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setOptimizedWrite(true);
    writer.write(image);
    return bytes;
}

// A JPEG spends at least a bit on every 8x8 block. A few hundred bytes that claim 16384 x 16384
// would still be decoded to a gigabyte of grey; a flat picture, the least a complete file holds,
// is read as ever.
TEST(PictureReaderTest, AJpegTooShortForTheBlocksItClaimsIsRefusedAsCutShort)
{
    QImage flat(2048, 2048, QImage::Format_RGB32);
    flat.fill(qRgb(120, 130, 140));
    const QByteArray complete = JpegOf(flat);
    EXPECT_EQ(Decode(complete).size(), flat.size());

    QImage small(64, 64, QImage::Format_RGB32);
    small.fill(qRgb(200, 40, 40));
    QByteArray claimsMore = JpegOf(small);
    const qsizetype frame = claimsMore.indexOf("\xff\xc0");
    ASSERT_GE(frame, 0);
    claimsMore.replace(frame + 5, 4, QByteArray("\x40\x00\x40\x00", 4)); // 16384 x 16384
    EXPECT_EQ(DecodeFailure(claimsMore), "The picture file is cut short");
}

TEST(PictureLimitsTest, PixelAndCellLimits)
{
    struct TCase {
        qint64 Width, Height;
        bool Fits;
    };
    for (const TCase &c : {TCase{16384, 16384, true}, TCase{16385, 16384, false}, TCase{1, kMaxPicturePixels, true},
                           TCase{2, kMaxPicturePixels / 2 + 1, false}, TCase{INT64_MAX, INT64_MAX, false},
                           TCase{0, INT64_MAX, true}, TCase{-5, 3, true}})
        EXPECT_EQ(FitsPixelLimit(c.Width, c.Height), c.Fits) << c.Width << " x " << c.Height;

    EXPECT_NO_THROW(CheckCellLimit(4096, 4096));
    try {
        CheckCellLimit(5000, 4000);
        FAIL() << "5000 x 4000 characters passed";
    } catch (const TError &error) {
        EXPECT_EQ(error.Message(), "The text art would be 5000 x 4000 characters; Skribly makes at most 16777216 "
                                   "characters (4096 x 4096)");
    }
}

// A caller that takes only small pictures has a larger one refused as one past the usual limit
// is, before its pixels are decoded; scopes only lower the limit, and it comes back after them.
TEST(PictureLimitsTest, AScopeLowersTheLimitOnItsThread)
{
    {
        const TPixelLimitScope small(128);
        const TPixelLimitScope larger(256);
        EXPECT_EQ(DecodeFailure(Rle8Bitmap(129, 128, QByteArray("\x00\x01", 2))),
                  "The picture is 129 x 128 pixels; Skribly converts pictures of at most 16384 pixels (128 x 128)");
        EXPECT_EQ(Decode(Rle8Bitmap(256, 64, QByteArray("\x00\x01", 2))).size(), QSize(256, 64));
        EXPECT_FALSE(FitsPixelLimit(129, 128));
    }
    EXPECT_TRUE(FitsPixelLimit(16384, 16384));
}

// Windows tools write 32-bit bitmaps with an alpha mask and every alpha byte 0, meaning them as
// opaque; one alpha byte above 0 makes the mask real.
TEST(PictureReaderTest, AnAlphaOfZeroEverywhereIsOpaque)
{
    QFile file(Fixture("alpha-all-zero.bmp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();

    const QImage opaque = Decode(bytes);
    ASSERT_EQ(opaque.size(), QSize(16, 8));
    EXPECT_FALSE(opaque.hasAlphaChannel());
    EXPECT_EQ(opaque.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(opaque.pixel(15, 7), qRgb(255, 255, 255));

    const qsizetype firstAlpha = 14 + 108 + 3;
    bytes[firstAlpha] = char(0x80);
    const QImage transparent = Decode(bytes);
    EXPECT_TRUE(transparent.hasAlphaChannel());
    EXPECT_EQ(qAlpha(transparent.pixel(1, 7)), 0);
}

} // namespace
