// The converter run in this process, through the entry its main calls, so that a thread checker
// sees every thread of a run (its batch, its helper threads and the decoders' reader threads);
// and the text of every level of vector kernels held to the plain kernels' over a table of
// pictures and modes.

#include "convert_command.h"
#include "converter_run.h"
#include "glyph_cache.h"
#include "glyph_table.h"
#include "simd_level.h"
#include "test_jpeg.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

namespace {

// Glyph tables measured in this process's own application, with no cache between runs.
class TMeasuredHere : public TGlyphTableSource, public TFontDependencies {
public:
    TGlyphTable Table(const TFontDesc &font, const QString &chars) override
    {
        return TMeasuredGlyphTables().Table(font, chars);
    }
    QByteArrayList Files(const TFontDesc &, const QString &) override { return {}; }
};

class TFailures : public TBatchObserver {
public:
    void Failed(const QString &picture, const QString &why) override
    {
        Lines.push_back((picture + ": " + why).toStdString());
    }
    void Progress(int, int, int) override {}
    void Finished() override {}
    std::vector<std::string> Lines;
};

// As the converter's main runs a command line whose result goes to files.
int ConvertInProcess(const QStringList &arguments)
{
    TConvertOptions options = ParseConvertOptions(arguments);
    ApplyTerminalDefaults(options, TOutputTerminal{});
    TMeasuredHere measure;
    TGlyphCache cache(QString(), 96.0, measure, measure);
    TFailures failures;
    const int code = RunConversion(options, cache, failures);
    for (const std::string &line : failures.Lines)
        ADD_FAILURE() << line;
    return code;
}

// Shading, a dark disc and noise: every tone and colour, edges, and rows that PNG filters each
// way.
QImage Scene(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    std::mt19937 random(3);
    std::uniform_int_distribution<int> noise(-30, 30);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto byte = [&](int value) { return std::clamp(value + noise(random), 0, 255); };
            image.setPixel(x, y, qRgba(byte(x * 255 / width), byte(y * 255 / height), byte((x + y) % 256),
                                       format == QImage::Format_ARGB32 ? (x * 3 + y) % 256 : 255));
        }
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(20, 10, 40));
    painter.drawEllipse(QPoint(width / 3, height / 2), width / 5, height / 4);
    painter.end();
    return image.convertToFormat(format);
}

class InProcessTest : public ::testing::Test {
protected:
    void TearDown() override { UseSimdLevel(BestSimdLevel()); }

    QString Path(const QString &name) const { return Dir.filePath(name); }

    QString SavePicture(const QString &name, const QImage &image)
    {
        EXPECT_TRUE(image.save(Path(name)));
        return Path(name);
    }
    QString SaveJpeg(const QString &name, TJpegKind kind, int width, int height)
    {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(WriteTestJpeg(kind, width, height, true));
        return Path(name);
    }

    // The pictures of the table: each kind the direct decoders take, large enough for their
    // reader threads, and one Qt reads.
    std::vector<QString> Pictures()
    {
        return {SavePicture("rgb.png", Scene(1200, 900, QImage::Format_RGB32)),
                SavePicture("rgba.png", Scene(301, 203, QImage::Format_ARGB32)),
                SavePicture("grey.png", Scene(257, 190, QImage::Format_Grayscale8)),
                SaveJpeg("420.jpg", TJpegKind::Ycc420, 1600, 1200),
                SaveJpeg("444.jpg", TJpegKind::Ycc444, 333, 250),
                SaveJpeg("grey.jpg", TJpegKind::Grey, 250, 333),
                SaveJpeg("rgb.jpg", TJpegKind::Rgb, 200, 150),
                SaveJpeg("progressive.jpg", TJpegKind::Progressive420, 410, 300),
                SavePicture("picture.bmp", Scene(190, 140, QImage::Format_RGB32))};
    }

    QByteArray Convert(const QString &picture, QStringList arguments, const QString &output)
    {
        arguments << "-o" << Path(output) << picture;
        EXPECT_EQ(ConvertInProcess(arguments), ExitDone) << arguments.join(' ').toStdString();
        return ReadFile(Path(output));
    }

    QTemporaryDir Dir;
};

// Every mode at the picture's own size and scaled: the classic tone table, ink placement with
// and without diffusion, shaped cells, coloured backgrounds; scaled down, a JPEG is decoded at a
// reduced size and every picture goes through the cell scaling.
const std::vector<QStringList> kModes = {
    {"--format", "txt", "--mono"},
    {"--format", "ansi", "--color"},
    {"--format", "txt", "--mono", "--match", "detail"},
    {"--format", "ansi", "--color", "--match", "detail", "--dither", "diffusion"},
    {"--format", "ansi", "--color", "--match", "shape", "--symbols", "blocks"},
    {"--format", "ansi", "--color", "--match", "shape", "--symbols", "ascii", "--cells"},
    {"--format", "ansi", "--color", "--match", "shape", "--symbols", "blocks", "--columns", "97"},
    {"--format", "txt", "--mono", "--match", "detail", "--columns", "61"},
};

TEST_F(InProcessTest, EveryLevelOfVectorKernelsGivesThePlainKernelsText)
{
    const std::vector<TSimdLevel> levels = VectorSimdLevels();
    for (const QString &picture : Pictures()) {
        for (const QStringList &mode : kModes) {
            UseSimdLevel(TSimdLevel::Plain);
            const QByteArray plain = Convert(picture, mode, "plain.out");
            ASSERT_FALSE(plain.isEmpty());
            for (TSimdLevel level : levels) {
                UseSimdLevel(level);
                EXPECT_EQ(Convert(picture, mode, "vector.out"), plain)
                    << QFileInfo(picture).fileName().toStdString() << " " << mode.join(' ').toStdString()
                    << " at level " << int(level);
            }
        }
    }
}

// The run in this process writes what the converter's own process writes, for a batch of
// pictures converted at once.
TEST_F(InProcessTest, ABatchHereWritesWhatTheConverterWrites)
{
    const QStringList pictures = {SavePicture("a.png", Scene(1200, 900, QImage::Format_RGB32)),
                                  SaveJpeg("b.jpg", TJpegKind::Ycc420, 1600, 1200),
                                  SavePicture("c.png", Scene(320, 240, QImage::Format_ARGB32)),
                                  SaveJpeg("d.jpg", TJpegKind::Ycc444, 640, 480)};
    const QStringList mode = {"--format", "ansi", "--color", "--match", "shape", "--symbols", "blocks", "-j", "4"};
    ASSERT_TRUE(QDir(Dir.path()).mkdir("here"));
    ASSERT_TRUE(QDir(Dir.path()).mkdir("there"));
    EXPECT_EQ(ConvertInProcess(QStringList(mode) << "--output-dir" << Path("here") << pictures), ExitDone);
    const TRun run = RunConverter(QStringList(mode) << "--output-dir" << Path("there") << pictures);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    for (const QString name : {"a.ans", "b.ans", "c.ans", "d.ans"}) {
        const QByteArray here = ReadFile(Path("here/" + name));
        EXPECT_FALSE(here.isEmpty()) << name.toStdString();
        EXPECT_EQ(here, ReadFile(Path("there/" + name))) << name.toStdString();
    }
}

} // namespace
