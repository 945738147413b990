// The pictures people have, through the converter: every format from a file and from standard
// input, phone photos turned upright, damaged files refused with nothing written.
#include "converter_run.h"
#include "picture_files.h"
#include "picture_reader.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class PictureInputTest : public ::testing::Test {
protected:
    QString Write(const QString &name, const QByteArray &bytes) const
    {
        return SavePictureFile(Dir.path(), name, bytes);
    }
    QTemporaryDir Dir;
};

// Each format gives the same text from a file, from "-" and from a pipe with no picture named;
// a lossless one gives the text of the same pixels in a PNG.
TEST_F(PictureInputTest, EachFormatConvertsFromAFileAndFromStandardInput)
{
    const QImage photo = TestPhoto(QSize(160, 120));
    const QString png = Write("photo.png", EncodeWithQt(photo, "png"));
    const QStringList options = {"--columns", "40", "--format", "txt"};
    const TRun fromPng = RunConverter(options + QStringList{png});
    ASSERT_EQ(fromPng.ExitCode, 0) << fromPng.Err.toStdString();
    const struct {
        const char *Name;
        QByteArray Bytes;
        bool Lossless;
    } cases[] = {
        {"photo.jpg", EncodeWithQt(photo, "jpeg", 90), false},
        {"photo.webp", EncodeWithQt(photo, "webp", 90), false},
        {"lossless.webp", EncodeWithQt(photo, "webp", 100), true},
        {"photo.tiff", EncodeWithQt(photo, "tiff"), true},
        {"photo.heic", EncodeHeic(photo), false},
        {"photo.avif", EncodeAvif(photo), false},
        {"photo.jxl", EncodeJpegXl(photo), true},
        {"photo.bmp", EncodeWithQt(photo, "bmp"), true},
        {"animation.webp", AnimatedWebp(photo, photo.mirrored()), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TRun fromFile = RunConverter(options + QStringList{Write(c.Name, c.Bytes)});
        ASSERT_EQ(fromFile.ExitCode, 0) << fromFile.Err.toStdString();
        EXPECT_EQ(fromFile.Out.count('\n'), fromPng.Out.count('\n'));
        if (c.Lossless) {
            EXPECT_EQ(fromFile.Out, fromPng.Out);
        }
        const TRun fromDash = RunConverterOn(c.Bytes, options + QStringList{"-"});
        EXPECT_EQ(fromDash.ExitCode, 0) << fromDash.Err.toStdString();
        EXPECT_EQ(fromDash.Out, fromFile.Out);
        const TRun piped = RunConverterOn(c.Bytes, options);
        EXPECT_EQ(piped.Out, fromFile.Out);
    }
}

// A phone photo at each orientation gives the text of the photo turned upright, at its own size
// (read by bands for an untagged one) and scaled.
TEST_F(PictureInputTest, EveryOrientationComesOutUpright)
{
    const QByteArray jpeg = EncodeWithQt(TestPhoto(QSize(120, 80)), "jpeg", 90);
    for (const QStringList &size : {QStringList{"--format", "txt"}, QStringList{"--columns", "24", "--format", "txt"}})
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(size.join(' ').toStdString() + " orientation " + std::to_string(orientation));
            const QString upright = Write("upright.png", EncodeWithQt(TurnedAsTagged(StoredPixels(jpeg), orientation), "png"));
            const QString tagged = Write("tagged.jpg", JpegWithOrientation(jpeg, orientation));
            const TRun expected = RunConverter(size + QStringList{upright});
            const TRun run = RunConverter(size + QStringList{tagged});
            ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
            EXPECT_EQ(run.Out, expected.Out);
        }
}

// Cut JPEG, WebP and HEIC files are refused as a cut PNG is, from a file or a pipe, and no output
// file is made for them.
TEST_F(PictureInputTest, ACutPictureIsRefusedAndNothingIsWritten)
{
    const QImage photo = TestPhoto(QSize(160, 120));
    for (const auto &[name, whole] : {std::pair{"cut.jpg", EncodeWithQt(photo, "jpeg", 90)},
                                      std::pair{"cut.webp", EncodeWithQt(photo, "webp", 90)},
                                      std::pair{"cut.heic", EncodeHeic(photo)},
                                      std::pair{"cut.png", EncodeWithQt(photo, "png")}}) {
        SCOPED_TRACE(name);
        const QByteArray cut = whole.left(whole.size() * 3 / 4);
        const QString picture = Write(name, cut);
        for (const QStringList &size : {QStringList(), QStringList{"--columns", "30"}}) {
            const QString output = Dir.filePath("out.txt");
            const TRun run = RunConverter(size + QStringList{"-o", output, picture});
            EXPECT_EQ(run.ExitCode, 1);
            EXPECT_EQ(run.Err, "skribly-convert: " + picture.toLocal8Bit() + ": The picture file is cut short\n");
            EXPECT_FALSE(QFile::exists(output));
        }
        const TRun piped = RunConverterOn(cut, {"-"});
        EXPECT_EQ(piped.ExitCode, 1);
        EXPECT_EQ(piped.Err, "skribly-convert: standard input: The picture file is cut short\n");
        EXPECT_TRUE(piped.Out.isEmpty());
    }
}

// An LZW-compressed TIFF, as many scanners and editors write them: its coded data can be damaged
// in ways the file's structure does not show.
QByteArray LzwTiff(const QImage &image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(1);
    EXPECT_TRUE(writer.write(image));
    return buffer.data();
}

// libjxl writes a trace of each fault it meets to standard error, libtiff its warnings and
// errors, and libheif's decoders may too: a damaged file, cut or with bytes flipped anywhere in
// its coded picture, is one line there, and a file read well is none.
TEST_F(PictureInputTest, ADamagedPictureGivesOneLine)
{
    const QImage photo = TestPhoto(QSize(160, 120));
    for (const auto &[name, whole] : {std::pair{"damaged.jxl", EncodeJpegXl(photo)},
                                      std::pair{"damaged.heic", EncodeHeic(photo)},
                                      std::pair{"damaged.avif", EncodeAvif(photo)},
                                      std::pair{"damaged.tiff", LzwTiff(photo)}}) {
        for (int eighth = 2; eighth < 8; ++eighth) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(eighth) + "/8");
            const qsizetype at = whole.size() * eighth / 8;
            QByteArray flipped = whole;
            for (const qsizetype byte : {at, at + 1, at + 5})
                flipped[byte] = char(~flipped[byte]);
            for (const QByteArray &damaged : {flipped, whole.left(at)}) {
                const TRun run = RunConverter({"--columns", "20", Write(name, damaged)});
                EXPECT_EQ(run.Err.count('\n'), run.ExitCode == 0 ? 0 : 1) << run.Err.toStdString();
                EXPECT_TRUE(run.ExitCode == 0 || run.Err.startsWith("skribly-convert: ")) << run.Err.toStdString();
            }
        }
    }
}

// Damage that made a library print before the converter's line, or a line break of its own: an
// AVIF whose item location sizes are out of range hands dav1d an empty picture, which it says it
// refuses; one whose brands are all unknown has libheif say so with a line break at the end; a
// TIFF with a tag libtiff does not know is read with a warning, and one of a colour kind given
// as text is not.
TEST_F(PictureInputTest, ADamagedAvifOrTiffSaysWhyInOneLine)
{
    QByteArray avif = EncodeAvif(TestPhoto(QSize(64, 48)));
    const qsizetype location = avif.indexOf("iloc");
    ASSERT_GT(location, 0);
    avif[location + 9] = char(0x3e);
    const QString badAvif = Write("location.avif", avif);
    const TRun avifRun = RunConverter({"--columns", "20", badAvif});
    EXPECT_EQ(avifRun.ExitCode, 1);
    EXPECT_EQ(avifRun.Err, "skribly-convert: " + badAvif.toLocal8Bit() + ": The picture file is damaged\n");
    QByteArray brands = EncodeAvif(TestPhoto(QSize(64, 48)));
    ASSERT_EQ(brands.mid(4, 4), "ftyp");
    brands.replace(16, qsizetype(brands[3]) - 16, QByteArray(qsizetype(brands[3]) - 16, 'x'));
    const TRun brandsRun = RunConverter({"--columns", "20", Write("brands.avif", brands)});
    EXPECT_EQ(brandsRun.ExitCode, 1);
    EXPECT_EQ(brandsRun.Err.count('\n'), 1) << brandsRun.Err.toStdString();
    EXPECT_TRUE(brandsRun.Err.startsWith("skribly-convert: ")) << brandsRun.Err.toStdString();

    const TRun unknownTag = RunConverter({"--columns", "20", Write("tag.tiff", GreyTiff(QSize(40, 30), {{65000, 3, 1}}))});
    EXPECT_EQ(unknownTag.ExitCode, 0);
    EXPECT_EQ(unknownTag.Err, "");
    const QString textKind = Write("kind.tiff", GreyTiff(QSize(40, 30), {{262, 2, 1}}));
    const TRun textKindRun = RunConverter({"--columns", "20", textKind});
    EXPECT_EQ(textKindRun.ExitCode, 1);
    EXPECT_EQ(textKindRun.Err, "skribly-convert: " + textKind.toLocal8Bit() +
                                   ": The TIFF file cannot be read: Incompatible type for \"PhotometricInterpretation\"; "
                                   "tag ignored\n");
}

// Standard input is held to what a file is: empty, not a picture, past the pixel limit.
TEST_F(PictureInputTest, StandardInputHasAFilesMessages)
{
    EXPECT_EQ(RunConverterOn({}, {"-"}).Err, "skribly-convert: standard input: The file is empty\n");
    EXPECT_EQ(RunConverterOn("hello\n", {"-"}).Err,
              QByteArray("skribly-convert: standard input: The file is not a picture in any format Skribly reads (") +
                  kPictureFormats + ")\n");
    const QByteArray huge = PngClaiming(QSize(20000, 20000));
    EXPECT_EQ(RunConverterOn(huge, {"-"}).Err, RunConverter({Write("huge.png", huge)}).Err.replace(
                                                   Dir.filePath("huge.png").toLocal8Bit(), "standard input"));
}

} // namespace
