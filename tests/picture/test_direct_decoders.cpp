// The direct PNG and JPEG decoders against Qt's readers: every file either decodes to the same
// format and the same pixels, or is left to Qt.
#include "direct_decoders.h"
#include "error.h"
#include "picture_reader.h"
#include "qt_reading.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <gtest/gtest.h>

namespace {

QImage Allocate(QSize size, QImage::Format format)
{
    return QImage(size, format);
}

// Smooth gradients with noise on them: the kind of content where DCT method and upsampling show.
QImage Picture(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    quint32 noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int grain = int(noise >> 28);
            image.setPixel(x, y, qRgba((x * 255 / width + grain) & 255, (y * 255 / height) ^ grain,
                                       (x * y + grain * 9) & 255, (x * 7 + y * 3) & 255));
        }
    return image.convertToFormat(format);
}

struct TEncoding {
    const char *Name;
    const char *Format;
    QImage::Format PixelFormat;
    int Quality = -1;
    bool Progressive = false;
};

void PrintTo(const TEncoding &encoding, std::ostream *out)
{
    *out << encoding.Name;
}

QByteArray Encode(const TEncoding &encoding, QSize size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, encoding.Format);
    writer.setQuality(encoding.Quality);
    writer.setProgressiveScanWrite(encoding.Progressive);
    EXPECT_TRUE(writer.write(Picture(size.width(), size.height(), encoding.PixelFormat))) << writer.errorString().toStdString();
    return bytes;
}

QImage DecodeDirectly(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    return IsPng(data, bytes.size()) ? DecodePngDirectly(data, bytes.size(), Allocate)
                                     : DecodeJpegDirectly(data, bytes.size(), Allocate);
}

class DirectDecoderTest : public ::testing::TestWithParam<TEncoding> {};

// Odd sizes leave partial blocks and half-sampled chroma at the right and bottom edges.
TEST_P(DirectDecoderTest, GivesQtsPixels)
{
    for (const QSize size : {QSize(1, 1), QSize(37, 23), QSize(301, 203)}) {
        const QByteArray bytes = Encode(GetParam(), size);
        const QImage expected = ReadWithQt(bytes);
        const QImage direct = DecodeDirectly(bytes);
        ASSERT_FALSE(direct.isNull()) << size.width() << " x " << size.height();
        EXPECT_EQ(direct.format(), expected.format());
        EXPECT_TRUE(direct == expected) << size.width() << " x " << size.height();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, DirectDecoderTest,
    ::testing::Values(TEncoding{"png_rgb", "png", QImage::Format_RGB32},
                      TEncoding{"png_rgba", "png", QImage::Format_ARGB32},
                      TEncoding{"png_grey", "png", QImage::Format_Grayscale8},
                      TEncoding{"png_compressed", "png", QImage::Format_RGB32, 0},
                      TEncoding{"jpeg_default", "jpeg", QImage::Format_RGB32},
                      TEncoding{"jpeg_q100", "jpeg", QImage::Format_RGB32, 100},
                      TEncoding{"jpeg_q10", "jpeg", QImage::Format_RGB32, 10},
                      TEncoding{"jpeg_progressive", "jpeg", QImage::Format_RGB32, 85, true},
                      TEncoding{"jpeg_grey", "jpeg", QImage::Format_Grayscale8}),
    [](const ::testing::TestParamInfo<TEncoding> &param) { return std::string(param.param.Name); });

// Kinds the direct decoders leave to Qt, and damaged files, which Qt reads and reports in its
// own way: the reader gives what Qt gives, or fails as Qt fails.
TEST(DirectDecoderTest, LeavesOtherKindsAndDamagedFilesToQt)
{
    const QByteArray jpeg = Encode({"jpeg", "jpeg", QImage::Format_RGB32}, QSize(64, 48));
    const QByteArray png = Encode({"png", "png", QImage::Format_RGB32}, QSize(64, 48));
    const QByteArray palettePng = Encode({"indexed", "png", QImage::Format_Indexed8}, QSize(16, 8));
    QByteArray badCrc = png;
    badCrc[30] = char(badCrc[30] ^ 1); // inside IHDR's fields, which its CRC covers
    struct TCase {
        const char *Name;
        QByteArray Bytes;
    };
    for (const TCase &c : {TCase{"palette png", palettePng},
                           TCase{"png cut short", png.left(png.size() * 2 / 3)},
                           TCase{"png without its end", png.left(png.size() - 12)}, TCase{"png bad crc", badCrc}}) {
        EXPECT_TRUE(DecodeDirectly(c.Bytes).isNull()) << c.Name;
        EXPECT_TRUE(ReadWithPictureLibrary(c.Bytes) == ReadWithQt(c.Bytes)) << c.Name;
    }
}

// Qt's reader fills what a JPEG lacks with grey and says nothing; the direct decoder refuses the
// file instead, wherever its coded data ends or turns bad.
TEST(DirectDecoderTest, RefusesAJpegWhoseDataIsDamaged)
{
    const QByteArray jpeg = Encode({"jpeg", "jpeg", QImage::Format_RGB32}, QSize(301, 203));
    QByteArray corrupt = jpeg;
    const qsizetype scan = corrupt.indexOf("\xff\xda");
    ASSERT_GT(scan, 0);
    corrupt.replace(scan + (corrupt.size() - scan) / 2, 2, "\xff\xd3"); // a restart marker where none belongs
    for (const QByteArray &damaged : {jpeg.left(jpeg.size() * 2 / 3), corrupt}) {
        EXPECT_FALSE(ReadWithQt(damaged).isNull());
        try {
            DecodeDirectly(damaged);
            ADD_FAILURE() << "a damaged JPEG was decoded";
        } catch (const TError &e) {
            EXPECT_EQ(e.Message(), "The picture file is damaged");
        }
    }
}

} // namespace
