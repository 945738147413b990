#include "error.h"
#include "picture_files.h"
#include "picture_frames.h"
#include "picture_lines.h"
#include "picture_reader.h"
#include "qt_reading.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

namespace {

QImage Rgb(const QImage &image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

// The reason the picture library gives for refusing the bytes; empty when it reads them.
QString Refusal(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        DecodePicture(buffer);
        return {};
    } catch (const TError &e) {
        return e.Message();
    }
}

// Every orientation a camera writes, through each way a picture is decoded: the direct JPEG
// decoder in colour and in grey, the direct PNG decoder (an eXIf chunk) at 8 bits and at 16, made
// 32-bit a band at a time. Qt's own turning of the JPEG agrees.
TEST(OrientationTest, EveryOrientationComesOutUpright)
{
    const QImage photo = TestPhoto(QSize(37, 23));
    const QByteArray jpeg = EncodeWithQt(photo, "jpeg", 90);
    const QByteArray greyJpeg = EncodeWithQt(photo.convertToFormat(QImage::Format_Grayscale8), "jpeg", 90);
    const QByteArray png = EncodeWithQt(photo, "png");
    const QByteArray deepPng = EncodeWithQt(photo.convertToFormat(QImage::Format_RGBA64), "png");
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        for (const QByteArray &stored : {jpeg, greyJpeg}) {
            const QByteArray tagged = JpegWithOrientation(stored, orientation);
            const QImage upright = TurnedAsTagged(ReadWithQt(stored), orientation);
            const QImage read = ReadWithPictureLibrary(tagged);
            EXPECT_EQ(read.format(), upright.format());
            EXPECT_TRUE(read == upright);
            QBuffer buffer;
            buffer.setData(tagged);
            QImageReader qt(&buffer);
            qt.setAutoTransform(true);
            EXPECT_TRUE(Rgb(qt.read()) == Rgb(upright));
        }
        for (const QByteArray &stored : {png, deepPng}) {
            const QImage read = ReadWithPictureLibrary(PngWithOrientation(stored, orientation));
            EXPECT_TRUE(Rgb(read) == Rgb(TurnedAsTagged(ReadWithQt(stored), orientation)));
        }
    }
}

// The lines a run reads of a file, top to bottom in bands of 10, as one image.
QImage ReadLines(const QString &file, QSize atLeast = {})
{
    const std::unique_ptr<TPictureLines> lines = TPictureLines::Open(file);
    if (!lines)
        return {};
    if (atLeast.isValid())
        lines->ReduceTo(atLeast);
    QImage image(lines->Size(), QImage::Format_RGB32);
    for (int top = 0; top < image.height(); top += 10) {
        const int bottom = std::min(top + 10, image.height()) - 1;
        qsizetype stride = 0;
        const uchar *band = lines->Lines(top, bottom, stride);
        if (!band)
            return {};
        for (int y = top; y <= bottom; ++y)
            std::memcpy(image.scanLine(y), band + stride * (y - top), size_t(image.width()) * 4);
    }
    return lines->Finish() ? image : QImage();
}

// A picture without the tag, or tagged as stored, is read as it always was. A run reads a turned
// one by bands too, upright, in one part, and reduced as an untagged one is, then turned.
TEST(OrientationTest, TheLineDecodersTurnAPictureUpright)
{
    const QTemporaryDir dir;
    const QByteArray jpeg = EncodeWithQt(TestPhoto(QSize(640, 480)), "jpeg", 90);
    EXPECT_TRUE(ReadWithPictureLibrary(jpeg) == ReadWithQt(jpeg));
    EXPECT_TRUE(ReadWithPictureLibrary(JpegWithOrientation(jpeg, 1)) == ReadWithQt(jpeg));
    const QString plain = SavePictureFile(dir.path(), "plain.jpg", jpeg);
    for (int orientation : {1, 2, 5, 6, 8}) {
        SCOPED_TRACE(orientation);
        const QString tagged = SavePictureFile(dir.path(), QStringLiteral("o%1.jpg").arg(orientation), JpegWithOrientation(jpeg, orientation));
        EXPECT_TRUE(ReadLines(tagged) == Rgb(ReadWithPictureLibrary(JpegWithOrientation(jpeg, orientation))));
        const QSize atLeast = orientation >= 5 ? QSize(100, 150) : QSize(150, 100);
        const QImage reduced = ReadLines(tagged, atLeast);
        EXPECT_EQ(reduced.size(), orientation >= 5 ? QSize(120, 160) : QSize(160, 120));
        EXPECT_TRUE(reduced == TurnedAsTagged(ReadLines(plain, QSize(150, 100)), orientation));
        EXPECT_EQ(TPictureLines::Open(tagged)->OpenFrom(40) == nullptr, orientation != 1);
    }
    const QByteArray png = EncodeWithQt(TestPhoto(QSize(64, 48)), "png");
    const QByteArray turnedPng = PngWithOrientation(png, 8);
    EXPECT_TRUE(ReadLines(SavePictureFile(dir.path(), "turned.png", turnedPng)) == Rgb(ReadWithPictureLibrary(turnedPng)));
    // A tag that makes no sense leaves the picture as stored.
    EXPECT_TRUE(ReadWithPictureLibrary(JpegWithOrientation(jpeg, 9)) == ReadWithQt(jpeg));
}

struct TFormatCase {
    const char *Name;
    QByteArray Bytes;
    double MostDifference; // mean per channel: lossy formats come close, lossless ones exactly
};

std::vector<TFormatCase> EveryNewFormat(const QImage &photo)
{
    return {
        {"webp", EncodeWithQt(photo, "webp", 90), 4},
        {"lossless webp", EncodeWithQt(photo, "webp", 100), 0},
        {"tiff", EncodeWithQt(photo, "tiff"), 0},
        {"heic", EncodeHeic(photo), 4},
        {"avif", EncodeAvif(photo), 4},
        {"jpeg xl", EncodeJpegXl(photo), 0},
    };
}

// Each format through the library made for it, to the picture that was written; a file cut
// short is refused with the message a cut PNG or JPEG gets.
TEST(PictureFormatsTest, EachFormatReadsAndACutFileIsRefused)
{
    const QImage photo = TestPhoto(QSize(96, 64));
    std::vector<TFormatCase> cases = EveryNewFormat(photo);
    cases.push_back({"png", EncodeWithQt(photo, "png"), 0});
    cases.push_back({"jpeg", EncodeWithQt(photo, "jpeg", 95), 4});
    for (const TFormatCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QImage read = ReadWithPictureLibrary(c.Bytes);
        ASSERT_EQ(read.size(), photo.size());
        EXPECT_LE(MeanDifference(read, photo), c.MostDifference);
        EXPECT_EQ(Refusal(c.Bytes.left(c.Bytes.size() * 2 / 3)), "The picture file is cut short");
        // A PNG's pixels are all there before its end chunk, which may be cut.
        const bool whole = QString(c.Name) == "png";
        EXPECT_EQ(Refusal(c.Bytes.left(c.Bytes.size() - 1)), whole ? "" : "The picture file is cut short");
    }
}

// HEIF's rotation and mirroring and JPEG XL's orientation field turn the picture, as Exif's tag
// turns a JPEG.
TEST(PictureFormatsTest, HeifAndJpegXlComeOutUpright)
{
    const QImage photo = TestPhoto(QSize(48, 32));
    for (int orientation : {3, 6, 7, 8}) {
        SCOPED_TRACE(orientation);
        const QImage upright = TurnedAsTagged(photo, orientation);
        EXPECT_TRUE(Rgb(ReadWithPictureLibrary(EncodeJpegXl(photo, orientation))) == upright);
        EXPECT_LE(MeanDifference(ReadWithPictureLibrary(EncodeHeic(photo, orientation)), upright), 4);
    }
}

// An animation gives its first frame.
TEST(PictureFormatsTest, AnAnimationGivesItsFirstFrame)
{
    const QImage first = TestPhoto(QSize(40, 30));
    const QImage second = first.mirrored(true, true);
    EXPECT_TRUE(Rgb(ReadWithPictureLibrary(AnimatedWebp(first, second))) == first);

    const QTemporaryDir dir;
    const QString a = SavePictureFile(dir.path(), "a.png", EncodeWithQt(first, "png"));
    const QString b = SavePictureFile(dir.path(), "b.png", EncodeWithQt(second, "png"));
    ASSERT_EQ(QProcess::execute("convert", {"-delay", "10", a, b, dir.filePath("animation.gif")}), 0);
    QFile gif(dir.filePath("animation.gif"));
    ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
    const QByteArray animation = gif.readAll();
    const QImage frame = ReadWithPictureLibrary(animation);
    // A GIF holds at most 256 colours.
    EXPECT_LE(MeanDifference(frame, first), 6);
    EXPECT_GT(MeanDifference(frame, second), 20);
    // Qt's reader would fill the rest of a first frame cut short with black; a later frame, or
    // the end, may be cut.
    EXPECT_EQ(Refusal(animation.left(animation.size() / 4)), "The picture file is cut short");
    EXPECT_EQ(Refusal(animation.left(animation.size() - 1)), "");
}

int OpenFiles()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// The most address space this process has held, in KiB: a block set aside counts whether or not
// it was ever touched.
qint64 PeakAddressSpaceKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmPeak:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// An animation whose canvas is past the pixel limit is refused, still or as frames, before a
// reader sets the canvas aside (Qt's WebP reader would take 1.6 GB for this one on being asked
// its size), and its file is closed: the program may refuse many in one session, the converter
// in one batch.
TEST(PictureFormatsTest, AnAnimationPastThePixelLimitIsRefusedBeforeItsCanvasIsSetAside)
{
    const QTemporaryDir dir;
    const QString gifFile = dir.filePath("huge.gif");
    ASSERT_EQ(QProcess::execute("convert", {"-size", "4x4", "xc:red", "xc:blue", gifFile}), 0);
    QFile gifBytes(gifFile);
    ASSERT_TRUE(gifBytes.open(QIODevice::ReadOnly));
    QByteArray gif = gifBytes.readAll();
    gif.replace(6, 4, QByteArray("\x20\x4e\x20\x4e", 4)); // a screen of 20000 x 20000
    QByteArray webp = AnimatedWebp(TestPhoto(QSize(8, 6)), TestPhoto(QSize(8, 6)).mirrored());
    ASSERT_EQ(webp.mid(8, 8), "WEBPVP8X");
    webp.replace(24, 6, QByteArray("\x1f\x4e\x00\x1f\x4e\x00", 6)); // a canvas of 20000 x 20000
    for (const auto &[name, bytes] : {std::pair{"huge.gif", gif}, std::pair{"huge.webp", webp}}) {
        SCOPED_TRACE(name);
        const QString file = SavePictureFile(dir.path(), name, bytes);
        const int before = OpenFiles();
        const qint64 space = PeakAddressSpaceKib();
        const QString tooBig = QStringLiteral("The picture is 20000 x 20000 pixels");
        EXPECT_TRUE(Refusal(bytes).startsWith(tooBig)) << Refusal(bytes).toStdString();
        try {
            TPictureFrames::Open(file);
            ADD_FAILURE() << "a canvas past the limit was taken";
        } catch (const TError &e) {
            EXPECT_TRUE(e.Message().startsWith(tooBig)) << e.Message().toStdString();
        }
        EXPECT_EQ(OpenFiles(), before);
        EXPECT_LT(PeakAddressSpaceKib() - space, 256 * 1024);
    }
}

// A JPEG whose data is cut short, whose end is missing or whose coded data turns bad part-way
// is refused before anything is handed on; a whole one with bytes after its end is read.
TEST(PictureFormatsTest, AJpegNotWholeIsRefused)
{
    const QByteArray jpeg = EncodeWithQt(TestPhoto(QSize(200, 150)), "jpeg", 90);
    EXPECT_EQ(Refusal(jpeg.left(jpeg.size() - 2)), "The picture file is cut short");
    EXPECT_EQ(Refusal(jpeg.left(jpeg.size() / 2) + "\xff\xd9"), "The picture file is damaged");
    EXPECT_EQ(Refusal(jpeg + "trailing bytes"), "");
}

// Qt's TIFF reader says only "Unable to read image data" of a file it cannot read; the refusal
// says what libtiff found instead. A file libtiff only warns about (a tag it does not know) reads
// as ever.
TEST(PictureFormatsTest, ATiffThatCannotBeReadSaysWhatLibtiffFound)
{
    const QSize size(6, 4);
    EXPECT_EQ(Refusal(GreyTiff(size)), "");
    EXPECT_EQ(Refusal(GreyTiff(size, {{65000, 3, 1}})), "");
    const struct {
        const char *Broken;
        std::vector<TTiffEntry> Changed;
        const char *Reason;
    } cases[] = {
        {"a compression no one knows", {{259, 3, 95}}, "Compression scheme 95"},
        {"the colour kind as text", {{262, 2, 1}}, "Incompatible type for \"PhotometricInterpretation\"; tag ignored"},
        {"samples of 90 bits", {{258, 3, 90}}, "Sorry, can not handle images with 90-bit samples"},
    };
    for (const auto &c : cases) {
        const QString refusal = Refusal(GreyTiff(size, c.Changed));
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("The TIFF file cannot be read: ") + c.Reason))
            << c.Broken << ": " << refusal.toStdString();
    }
}

// A PNG or JPEG reaches Qt's reader only when the decoders of its own leave it; where Qt's reader
// then finds the data bad, the file is damaged, as the decoders would have said.
TEST(PictureFormatsTest, APngOrJpegQtCannotReadIsDamaged)
{
    QByteArray png = EncodeWithQt(TestPhoto(QSize(40, 30)), "png");
    const qsizetype data = png.indexOf("IDAT");
    ASSERT_GT(data, 0);
    png[data + 6] = char(png[data + 6] ^ 0x55); // inside the compressed pixels, which their checksum covers
    QByteArray header = png;
    header[20] = char(~header[20]); // the header's width, which its checksum covers
    for (const QByteArray &damaged : {png, header})
        EXPECT_EQ(Refusal(damaged), "The picture file is damaged");
}

TEST(PictureFormatsTest, TheOpenDialogListsEveryFormat)
{
    const QStringList patterns = PictureFilePatterns();
    for (const char *pattern : {"*.bmp", "*.png", "*.jpg", "*.jpeg", "*.gif", "*.webp", "*.tif", "*.tiff", "*.avif",
                                "*.heic", "*.heif", "*.jxl", "*.svg"})
        EXPECT_TRUE(patterns.contains(pattern)) << pattern;
}

} // namespace
