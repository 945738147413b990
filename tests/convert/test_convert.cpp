// The converter is tested as its users run it: the real executable, in a process of its own,
// without a display. What it writes is compared byte for byte with what the desktop program's
// engine and save operations write in this process for the same picture and settings.

#include "bitmap_bytes.h"
#include "char_list.h"
#include "config.h"
#include "converter_run.h"
#include "grey_ramp.h"
#include "cell_scaling.h"
#include "picture_converter.h"
#include "picture_reader.h"
#include "rich_document.h"
#include "symbol_sets.h"
#include "terminal_report.h"
#include "version.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <pty.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

void WriteFile(const QString &fileName, const QByteArray &content)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The one line of a page that records when it was written.
QByteArray WithoutCreationLine(QByteArray page)
{
    const qsizetype start = page.indexOf("<!-- Created on ");
    if (start >= 0)
        page.remove(start, page.indexOf("\r\n", start) + 2 - start);
    return page;
}

// A colourful picture with a dark disc, so that every weight and colour of the set turns up;
// the seed makes each picture of a batch different.
QImage MakePicture(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 255 / width + seed * 37) % 256, (y * 255 / height + seed * 91) % 256,
                                      ((x + y) * 7 + seed * 13) % 256));
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(20, 10, 40));
    painter.drawEllipse(QPoint(width / 3 + seed % 7, height / 2), width / 5, height / 4);
    return image;
}

struct TDesktopResult {
    QByteArray Html;
    QByteArray Text;
    QByteArray Rtf;
    QByteArray Png;
    QByteArray Svg;
    QByteArray TerminalCopy; // all of the text window's text, copied as terminal text in 24-bit colour
};

// What the desktop program saves after "Generate Text" on this picture with these settings:
// the generate command's steps on a fresh engine with the text window's document attached,
// then the save command's three writers.
TDesktopResult DesktopSave(const QString &pictureFile, const TConfig &config, const QString &dir)
{
    TCharList charList;
    TRichDocument reText;
    reText.SetBackgroundColor(config.HtmlBgColor);
    reText.SetDefaultFont(config.GetFont());
    charList.SetOutput(&reText);
    TImagePicture picture{QImage(pictureFile)};
    charList.SetPicture(&picture);

    charList.ClearChars();
    charList.SetFont(config.GetFont());
    charList.UseColor = config.AllowColor;
    charList.Rendering = config.Rendering;
    for (char32_t ch : config.GetCharSet(config.CharSetIndex).toUcs4())
        charList.AddChar(ch, TCellStyle());
    charList.Convert();

    const QString base = dir + "/desktop";
    charList.SaveAsHtml(config.HtmlTitle, config.HtmlBgColor, config.HtmlBackground, base + ".htm");
    charList.SaveAsText(base + ".txt");
    charList.SaveAsRichText(base + ".rtf");
    charList.SaveAsPicture(TPictureFormat::Png, reText.BackgroundColor(), reText.DefaultFont(), base + ".png");
    charList.SaveAsPicture(TPictureFormat::Svg, reText.BackgroundColor(), reText.DefaultFont(), base + ".svg");
    reText.SelectAll();
    TBackgroundRows backgrounds;
    const QByteArray terminalCopy = AnsiText(reText.SelectedRows(backgrounds), TAnsiColors::TrueColor);
    return {ReadFile(base + ".htm"), ReadFile(base + ".txt"), ReadFile(base + ".rtf"), ReadFile(base + ".png"),
            ReadFile(base + ".svg"), terminalCopy};
}

class ConvertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(MakePicture(64, 48, 0).save(Path("pic.png")));
    }

    QString Path(const QString &name) const { return Dir.filePath(name); }

    QTemporaryDir Dir;
};

enum class TKind { Html, Rtf, Text, Png, Svg };

struct TFormatCase {
    QStringList Arguments;
    QString Output; // empty: standard output
    TKind Kind;
};

TEST_F(ConvertTest, FormatFollowsTheOptionElseTheOutputNameAndMatchesTheDesktopSave)
{
    const TDesktopResult desktop = DesktopSave(Path("pic.png"), TConfig(), Dir.path());
    const std::vector<TFormatCase> cases = {
        {{"-o", "a.htm"}, "a.htm", TKind::Html},
        {{"-o", "b.HTML"}, "b.HTML", TKind::Html},
        {{"-o", "c.rtf"}, "c.rtf", TKind::Rtf},
        {{"-o", "d.txt"}, "d.txt", TKind::Text},
        {{"-o", "e.dat"}, "e.dat", TKind::Text},
        {{"--format", "html", "-o", "f.txt"}, "f.txt", TKind::Html},
        {{"--format", "txt", "-o", "g.rtf"}, "g.rtf", TKind::Text},
        {{"--format", "rtf", "--output-dir", "out"}, "out/pic.rtf", TKind::Rtf},
        {{"--format", "html", "--output-dir", "out"}, "out/pic.htm", TKind::Html},
        {{"-o", "h.PNG"}, "h.PNG", TKind::Png},
        {{"-o", "i.svg"}, "i.svg", TKind::Svg},
        {{"--format", "png", "-o", "j.txt"}, "j.txt", TKind::Png},
        {{"--format", "svg", "--output-dir", "out"}, "out/pic.svg", TKind::Svg},
        {{"--format", "png", "-o", "-"}, {}, TKind::Png},
        {{"--output-dir", "out"}, "out/pic.txt", TKind::Text},
        {{}, {}, TKind::Text},
        {{"-o", "-"}, {}, TKind::Text},
        {{"--format", "html"}, {}, TKind::Html},
        {{"--format", "rtf", "-o", "-"}, {}, TKind::Rtf},
        // Options for terminals leave every other kind of result as it was.
        {{"--colors", "16", "--format", "html"}, {}, TKind::Html},
    };
    for (const TFormatCase &c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        QStringList arguments;
        for (const QString &a : c.Arguments)
            arguments << (a == "out" || a.contains('.') ? Path(a) : a);
        const TRun run = RunConverter(arguments << Path("pic.png"));
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        EXPECT_EQ(run.Err, "");
        const QByteArray written = c.Output.isEmpty() ? run.Out : ReadFile(Path(c.Output));
        if (!c.Output.isEmpty()) {
            EXPECT_EQ(run.Out, "");
        }
        switch (c.Kind) {
        case TKind::Html:
            EXPECT_EQ(WithoutCreationLine(written), WithoutCreationLine(desktop.Html));
            EXPECT_NE(WithoutCreationLine(written), written);
            break;
        case TKind::Rtf:
            EXPECT_TRUE(written.startsWith("{\\rtf"));
            EXPECT_EQ(written, desktop.Rtf);
            break;
        case TKind::Text:
            EXPECT_EQ(written, desktop.Text);
            break;
        case TKind::Png:
            EXPECT_TRUE(written.startsWith("\x89PNG"));
            EXPECT_EQ(written, desktop.Png);
            break;
        case TKind::Svg:
            EXPECT_TRUE(written.startsWith("<?xml"));
            EXPECT_EQ(written, desktop.Svg);
            break;
        }
    }
}

TEST_F(ConvertTest, TerminalTextInFullColourIsWhatTheDesktopCopiesForATerminal)
{
    TConfig config;
    config.AllowColor = true;
    const TDesktopResult desktop = DesktopSave(Path("pic.png"), config, Dir.path());
    const TRun run = RunConverter({"--format", "ansi", "--colors", "truecolor", Path("pic.png")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.startsWith("\x1b[38;2;")) << run.Out.left(40).toStdString();
    EXPECT_EQ(run.Out, desktop.TerminalCopy);
}

// A picture of the text is as wide as its columns of the font's advance, whatever size the
// picture it was made from.
TEST_F(ConvertTest, PictureOfTheTextIsItsColumnsOfTheFontsAdvanceWide)
{
    const TRun run = RunConverter({"--columns", "100", "--color", "--cells", "--font", "Courier New", "--size", "9",
                                   "-o", Path("wide.png"), Path("pic.png")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    TFontDesc font;
    font.Name = "Courier New";
    font.Size = 9;
    const QImage picture(Path("wide.png"));
    EXPECT_EQ(picture.width(), int(std::ceil(100 * ScreenCell(font).width() - 1e-6)));
    EXPECT_EQ(picture.height() % int(std::ceil(ScreenCell(font).height())), 0);
}

TEST_F(ConvertTest, SettingsFileGivesFontSlotColourAndPageAndIsNeverWritten)
{
    const QByteArray cfg = "[MAIN]\r\nUSINGCHARSET=6\r\nALLOWCOLOR=1\r\n"
                           "[HTML]\r\nTITLE=Pond & <Frogs>\r\nBGCOLOR=255\r\nBACKGROUND=tile.gif\r\n"
                           "[FONT]\r\nNAME=Liberation Mono\r\nSIZE=8\r\nCOLOR=32768\r\n"
                           "[USER CHARSET0]\r\nCHARS=.o\r\n[USER CHARSET1]\r\nCHARS= .:#@\r\n";
    WriteFile(Path("Skribly.cfg"), cfg);
    TConfig config;
    config.FileName = Path("Skribly.cfg");
    config.Load();
    const TDesktopResult desktop = DesktopSave(Path("pic.png"), config, Dir.path());

    const TRun run = RunConverter({"--settings", Path("Skribly.cfg"), "--format", "html", Path("pic.png")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(WithoutCreationLine(run.Out), WithoutCreationLine(desktop.Html));
    EXPECT_TRUE(run.Out.contains("<TITLE> Pond &amp; &lt;Frogs&gt;</TITLE>"));
    EXPECT_TRUE(run.Out.contains("BGCOLOR =\"#FF0000\""));
    EXPECT_TRUE(run.Out.contains("<FONT COLOR=\"#")) << "colour mode from the settings file";

    // Slot 6 holds " .:#@": nothing else may appear in the text.
    const TRun text = RunConverter({"--settings", Path("Skribly.cfg"), Path("pic.png")});
    ASSERT_EQ(text.ExitCode, 0);
    EXPECT_EQ(text.Out, desktop.Text);
    QByteArray characters = text.Out;
    characters.replace("\r\n", "");
    for (char ch : characters)
        EXPECT_TRUE(QByteArray(" .:#@").contains(ch)) << ch;

    // The command line overrides the file: another slot, and monochrome in the font's colour.
    config.SetCharSetIndex(5);
    config.SetAllowColor(false);
    const TDesktopResult slot5 = DesktopSave(Path("pic.png"), config, Dir.path());
    const TRun mono =
        RunConverter({"--settings", Path("Skribly.cfg"), "--slot", "5", "--mono", "-o", Path("m.htm"), Path("pic.png")});
    ASSERT_EQ(mono.ExitCode, 0) << mono.Err.toStdString();
    const QByteArray page = ReadFile(Path("m.htm"));
    EXPECT_EQ(WithoutCreationLine(page), WithoutCreationLine(slot5.Html));
    EXPECT_EQ(page.count("<FONT COLOR="), 1) << "every cell in the font's one colour";

    EXPECT_EQ(ReadFile(Path("Skribly.cfg")), cfg);
}

// A photograph-sized JPEG: large pictures are decoded into memory of their own, which must not
// change a single pixel.
TEST_F(ConvertTest, CommandLineSettingsMatchTheDesktopWithThoseSettings)
{
    ASSERT_TRUE(MakePicture(1100, 700, 9).save(Path("photo.jpg"), "JPEG", 90));
    TConfig config;
    TFontDesc font = config.GetFont();
    font.Name = "Liberation Mono";
    font.Size = 7;
    config.SetFont(font);
    config.CharSets[0] = "@%#*+=-:. ";
    config.SetAllowColor(true);
    config.HtmlTitle = "T";
    config.HtmlBgColor = MakeColor(0x12, 0x34, 0x56);
    config.HtmlBackground = "b.png";
    const TDesktopResult desktop = DesktopSave(Path("photo.jpg"), config, Dir.path());

    const QStringList settings = {"--font", "Liberation Mono", "--size", "7", "--chars", "@%#*+=-:. ", "--color",
                                  "--title", "T", "--bgcolor", "#123456", "--background", "b.png"};
    const TRun html = RunConverter(QStringList(settings) << "-o" << Path("s.htm") << Path("photo.jpg"));
    const TRun rtf = RunConverter(QStringList(settings) << "-o" << Path("s.rtf") << Path("photo.jpg"));
    ASSERT_EQ(html.ExitCode, 0) << html.Err.toStdString();
    ASSERT_EQ(rtf.ExitCode, 0) << rtf.Err.toStdString();
    EXPECT_EQ(WithoutCreationLine(ReadFile(Path("s.htm"))), WithoutCreationLine(desktop.Html));
    EXPECT_EQ(ReadFile(Path("s.rtf")), desktop.Rtf);
}

// Each choice reaches the engine as the desktop program's Rendering settings do, in every format;
// coloured cells put each tile's colour behind its character in the page and the rich text.
// The ink and background of each coloured cell of a page, in order.
using TCellColours = std::vector<std::pair<QColor, QColor>>;

TCellColours CellColoursOfHtml(const QString &page)
{
    TCellColours cells;
    static const QRegularExpression font(R"re(<FONT COLOR="(#\w{6})" STYLE="background-color:(#\w{6})">)re");
    for (const QRegularExpressionMatch &m : font.globalMatch(page))
        cells.push_back({QColor(m.captured(1)), QColor(m.captured(2))});
    return cells;
}

TCellColours CellColoursOfRtf(const QString &document)
{
    std::vector<QColor> table = {QColor()}; // entry 0 is the reader's default colour
    static const QRegularExpression entry(R"(\\red(\d+)\\green(\d+)\\blue(\d+);)");
    for (const QRegularExpressionMatch &m : entry.globalMatch(document))
        table.push_back(QColor(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()));
    TCellColours cells;
    static const QRegularExpression run(R"(\\cf(\d+)\\chcbpat(\d+))");
    for (const QRegularExpressionMatch &m : run.globalMatch(document))
        cells.push_back({table.at(size_t(m.captured(1).toInt())), table.at(size_t(m.captured(2).toInt()))});
    return cells;
}

// A coloured cell carries its tile's colour as a mix of its background and its ink: in every
// channel the tile lies between the two, and the ink differs from the background so it shows.
void ExpectCellsMixToTheTiles(const TCellColours &cells, const std::vector<QColor> &tiles)
{
    ASSERT_EQ(cells.size(), tiles.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        const auto [ink, background] = cells[i];
        SCOPED_TRACE(tiles[i].name().toStdString());
        EXPECT_NE(ink, background);
        for (const auto channel : {&QColor::red, &QColor::green, &QColor::blue}) {
            const int tile = (tiles[i].*channel)();
            EXPECT_GE(tile, std::min((ink.*channel)(), (background.*channel)()));
            EXPECT_LE(tile, std::max((ink.*channel)(), (background.*channel)()));
        }
    }
}

TEST_F(ConvertTest, RenderingOptionsGiveTheDesktopResultWithThoseSettings)
{
    struct TCase {
        QStringList Arguments;
        TRenderOptions Rendering;
    };
    const std::vector<TCase> cases = {
        {{"--match", "detail"}, {TMatching::Detail, TDithering::None, false}},
        {{"--dither", "diffusion", "--match", "classic"}, {TMatching::Classic, TDithering::Diffusion, false}},
        {{"--cells", "--match", "detail", "--dither", "diffusion"}, {TMatching::Detail, TDithering::Diffusion, true}},
        {{"--match", "shape", "--dither", "diffusion"}, {TMatching::Shape, TDithering::Diffusion, false}},
        {{"--match", "shape"}, {TMatching::Shape, TDithering::None, false}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        TConfig config;
        config.SetAllowColor(true);
        config.Rendering = c.Rendering;
        const TDesktopResult desktop = DesktopSave(Path("pic.png"), config, Dir.path());
        for (const QString &name : {QStringLiteral("r.htm"), QStringLiteral("r.rtf"), QStringLiteral("r.txt")}) {
            const TRun run = RunConverter(QStringList(c.Arguments) << "--color" << "-o" << Path(name) << Path("pic.png"));
            ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        }
        EXPECT_EQ(WithoutCreationLine(ReadFile(Path("r.htm"))), WithoutCreationLine(desktop.Html));
        EXPECT_EQ(ReadFile(Path("r.rtf")), desktop.Rtf);
        EXPECT_EQ(ReadFile(Path("r.txt")), desktop.Text);
    }
    EXPECT_NE(ReadFile(Path("r.txt")), DesktopSave(Path("pic.png"), TConfig(), Dir.path()).Text);

    QImage halves(18, 14, QImage::Format_RGB32);
    halves.fill(QColor(200, 30, 40));
    QPainter(&halves).fillRect(9, 0, 9, 14, QColor(20, 40, 160));
    ASSERT_TRUE(halves.save(Path("halves.png")));
    const std::vector<QColor> tiles = {QColor(200, 30, 40), QColor(20, 40, 160)};
    const TRun html = RunConverter({"--cells", "--color", "--format", "html", Path("halves.png")});
    ExpectCellsMixToTheTiles(CellColoursOfHtml(html.Out), tiles);
    const TRun rtf = RunConverter({"--cells", "--color", "--format", "rtf", Path("halves.png")});
    ExpectCellsMixToTheTiles(CellColoursOfRtf(rtf.Out), tiles);
    EXPECT_EQ(rtf.Out.count("\\chcbpat"), 2);
}

// A PNG is converted band by band as it is decoded and a bitmap is read whole; the adjustments
// reach both alike, and change the text.
TEST_F(ConvertTest, AdjustmentsReachAPictureReadByBandsAsOneReadWhole)
{
    ASSERT_TRUE(QImage(Path("pic.png")).save(Path("pic.bmp")));
    const QStringList adjustments = {"--color", "--brightness", "20", "--contrast=-30", "--gamma", "1.6"};
    const TRun byBands = RunConverter(QStringList(adjustments) << "--format" << "html" << Path("pic.png"));
    const TRun whole = RunConverter(QStringList(adjustments) << "--format" << "html" << Path("pic.bmp"));
    ASSERT_EQ(byBands.ExitCode, 0) << byBands.Err.toStdString();
    EXPECT_EQ(WithoutCreationLine(byBands.Out), WithoutCreationLine(whole.Out));
    const TRun plain = RunConverter({"--color", "--format", "html", Path("pic.png")});
    EXPECT_NE(WithoutCreationLine(plain.Out), WithoutCreationLine(byBands.Out));
}

TEST_F(ConvertTest, FailedPicturesAreReportedAndTheOthersStillConverted)
{
    ASSERT_TRUE(MakePicture(30, 20, 3).save(Path("second.bmp")));
    WriteFile(Path("notes.png"), "these are words, not pixels\n");
    ASSERT_TRUE(QDir(Dir.path()).mkdir("other"));
    ASSERT_TRUE(MakePicture(20, 20, 5).save(Path("other/pic.png")));

    const TRun run = RunConverter({"--output-dir", Path("out"), Path("pic.png"), Path("missing.png"),
                                   Path("notes.png"), Path("second.bmp"), Path("other/pic.png")});
    EXPECT_EQ(run.ExitCode, 1);
    QStringList lines = QString::fromLocal8Bit(run.Err).split('\n', Qt::SkipEmptyParts);
    lines.sort();
    const QStringList expected = {
        "skribly-convert: " + Path("missing.png") + ": No such file",
        "skribly-convert: " + Path("notes.png") + ": The file is not a picture in any format Skribly reads (" +
            kPictureFormats + ")",
        "skribly-convert: " + Path("other/pic.png") + ": " + Path("out/pic.txt") + " is already the output of " +
            Path("pic.png"),
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(QDir(Path("out")).entryList(QDir::Files), QStringList({"pic.txt", "second.txt"}));
    EXPECT_EQ(ReadFile(Path("out/pic.txt")), DesktopSave(Path("pic.png"), TConfig(), Dir.path()).Text);
    EXPECT_FALSE(ReadFile(Path("out/second.txt")).isEmpty());

    const QByteArray picture = ReadFile(Path("pic.png"));
    const TRun overwrite = RunConverter({"-o", Path("pic.png"), Path("pic.png")});
    EXPECT_EQ(overwrite.ExitCode, 1);
    EXPECT_EQ(overwrite.Err, "skribly-convert: " + Path("pic.png").toLocal8Bit() +
                                 ": the result would overwrite the picture itself\n");
    EXPECT_EQ(ReadFile(Path("pic.png")), picture);
}

// The shell orders the names, so whichever picture comes first must not be written over by
// another's result.
TEST_F(ConvertTest, NoOrderOfNamesLetsABatchWriteOverItsOwnPictures)
{
    ASSERT_TRUE(MakePicture(30, 20, 3).save(Path("holiday.jpg")));
    ASSERT_TRUE(MakePicture(20, 20, 5).save(Path("holiday.png")));
    ASSERT_TRUE(QFile::link(Path("holiday.png"), Path("link.png")));
    const QByteArray jpg = ReadFile(Path("holiday.jpg"));
    const QByteArray png = ReadFile(Path("holiday.png"));
    const QString itself = ": the result would overwrite the picture itself";
    const struct {
        QStringList Names;
        QStringList Failures;
    } cases[] = {
        {{"holiday.jpg", "holiday.png"},
         {"holiday.jpg: the result would overwrite the picture " + Path("holiday.png"), "holiday.png" + itself}},
        {{"holiday.png", "holiday.jpg"},
         {"holiday.jpg: the result would overwrite the picture " + Path("holiday.png"), "holiday.png" + itself}},
        {{"link.png", "holiday.png"}, {"holiday.png" + itself, "link.png" + itself}},
    };
    for (const auto &c : cases) {
        QStringList args = {"--format", "png", "--columns", "10", "--output-dir", Dir.path()};
        for (const QString &name : c.Names)
            args << Path(name);
        const TRun run = RunConverter(args);
        EXPECT_EQ(run.ExitCode, 1) << c.Names.join(' ').toStdString();
        QStringList lines = QString::fromLocal8Bit(run.Err).split('\n', Qt::SkipEmptyParts);
        lines.sort();
        QStringList expected;
        for (const QString &failure : c.Failures)
            expected << "skribly-convert: " + Path(failure);
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(ReadFile(Path("holiday.jpg")), jpg);
        EXPECT_EQ(ReadFile(Path("holiday.png")), png);
    }
    const TRun throughLink = RunConverter({"--format", "png", "-o", Path("link.png"), Path("holiday.png")});
    EXPECT_EQ(throughLink.ExitCode, 1);
    EXPECT_EQ(ReadFile(Path("holiday.png")), png);
}

// Qt's PNG reader leaves libpng to print its own errors; the converter's line must be the only one.
TEST_F(ConvertTest, ADamagedPngThatQtReadsGivesOneLine)
{
    QImage deep(40, 30, QImage::Format_RGBA64);
    deep.fill(Qt::red);
    ASSERT_TRUE(deep.save(Path("deep.png")));
    QByteArray bytes = ReadFile(Path("deep.png"));
    bytes[20] = char(~bytes[20]); // inside the header chunk, so its checksum fails
    WriteFile(Path("deep.png"), bytes);
    const TRun run = RunConverter({Path("deep.png")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err.count('\n'), 1) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.startsWith("skribly-convert: " + Path("deep.png").toLocal8Bit() + ": ")) << run.Err.toStdString();
}

// A named pipe given as the picture would hold the open until a writer came.
TEST_F(ConvertTest, ANamedPipeAsThePictureIsRefusedAtOnce)
{
    ASSERT_EQ(mkfifo(QFile::encodeName(Path("pipe.png")).constData(), 0600), 0);
    for (const QStringList &mode : {QStringList{}, QStringList{"--columns", "20"}}) {
        const TRun run = RunConverter(QStringList(mode) << Path("pipe.png"));
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, "skribly-convert: " + Path("pipe.png").toLocal8Bit() +
                               ": It is a named pipe, not a picture file\n");
    }
}

// Where the system can start no thread (every new thread's stack is larger than the address
// space left), each conversion runs on the one thread it has and gives the same text.
TEST_F(ConvertTest, WithoutThreadsEveryPictureIsConvertedAllTheSame)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's shadow memory needs the address space this limit takes away";
#endif
    const QStringList pictures = {"a.png", "b.jpg", "c.png"};
    for (int i = 0; i < pictures.size(); ++i)
        ASSERT_TRUE(MakePicture(1600, 1200, i + 1).save(Path(pictures[i])));
    const auto noThreads = [] {
        const rlimit stack{rlim_t(64) << 30, RLIM_INFINITY};
        const rlimit space{rlim_t(32) << 30, rlim_t(32) << 30};
        setrlimit(RLIMIT_STACK, &stack);
        setrlimit(RLIMIT_AS, &space);
    };
    for (const QStringList &mode :
         {QStringList{"--format", "txt"}, QStringList{"--color", "--match", "shape", "--columns", "300"},
          QStringList{"--match", "detail", "--dither", "diffusion", "--format", "txt"}}) {
        SCOPED_TRACE(mode.join(' ').toStdString());
        QStringList args = QStringList(mode) << "-j" << "3" << "--output-dir";
        QStringList normal = args, limited = args;
        normal << Path("normal");
        limited << Path("limited");
        for (const QString &picture : pictures) {
            normal << Path(picture);
            limited << Path(picture);
        }
        const TRun withThreads = RunConverter(normal);
        const TRun without = RunConverter(limited, {}, noThreads);
        ASSERT_EQ(withThreads.ExitCode, 0) << withThreads.Err.toStdString();
        EXPECT_EQ(without.ExitCode, 0) << without.Err.toStdString();
        EXPECT_EQ(without.Err, "");
        for (const QString &name : QDir(Path("normal")).entryList(QDir::Files))
            EXPECT_EQ(ReadFile(Path("limited/" + name)), ReadFile(Path("normal/" + name))) << name.toStdString();
        EXPECT_EQ(QDir(Path("limited")).entryList(QDir::Files).size(), pictures.size());
        QDir(Path("normal")).removeRecursively();
        QDir(Path("limited")).removeRecursively();
    }
}

// Past the file size limit the write fails with its reason, instead of the signal ending the
// whole batch.
TEST_F(ConvertTest, FileSizeLimitFailsThatPictureAndTheBatchGoesOn)
{
    ASSERT_TRUE(MakePicture(900, 700, 1).save(Path("large.png")));
    ASSERT_TRUE(MakePicture(20, 14, 2).save(Path("small.png")));
    ASSERT_TRUE(QDir(Dir.path()).mkdir("out"));

    const TRun run = RunConverter({"-j", "1", "--output-dir", Path("out"), Path("large.png"), Path("small.png")}, {}, [] {
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
    });

    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err.toStdString(), ("skribly-convert: " + Path("large.png") + ": Cannot create file " +
                                      Path("out/large.txt") + ": File too large\n")
                                         .toStdString());
    EXPECT_EQ(QDir(Path("out")).entryList(QDir::Files), QStringList({"small.txt"}));
}

TEST_F(ConvertTest, BadUsageExitsWithTwoAndAShortUsageText)
{
    const QString pic = Path("pic.png");
    const std::vector<QStringList> cases = {
        {},
        {"--format", "pdf", pic},
        {"--slot", "11", pic},
        {"--slot", "-1", pic},
        {"--chars", "ab", "--slot", "3", pic},
        {"--chars", "", pic},
        {"--color", "--mono", pic},
        {"--size", "0", pic},
        {"--size", "ten", pic},
        {"--columns", "0", pic},
        {"--rows", "0", pic},
        {"--columns", "5", "--rows", "5", pic},
        {"--fit", "10x", pic},
        {"--fit", "0x10", pic},
        {"--fit", "10x10", "--columns", "5", pic},
        {"--colors", "8", pic},
        {"--format", "ans", pic},
        {"--jobs", "0", pic},
        {"--bgcolor", "red", pic},
        {"--bgcolor", "#12345", pic},
        {"--no-such-option", pic},
        {"--font"},
        {"-o", Path("x.txt"), "--output-dir", Path("d"), pic},
        {pic, pic},
        {"-o", Path("x.txt"), pic, pic},
        {"--settings", Path("no-such.cfg"), pic},
        {"--match", "best", pic},
        {"--dither", "ordered", pic},
        {"--symbols", "emoji", pic},
        {"--symbols", "blocks", "--chars", "ab", pic},
        {"--symbols", "ascii", "--slot", "5", pic},
        {"--brightness", "101", pic},
        {"--contrast", "-101", pic},
        {"--contrast", "much", pic},
        {"--gamma", "0.05", pic},
        {"--gamma", "11", pic},
        {"--gamma", "nan", pic},
    };
    for (const QStringList &arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const TRun run = RunConverter(arguments);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_TRUE(run.Err.startsWith("skribly-convert: ")) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains("\nUsage: skribly-convert [options] PICTURE...\n")) << run.Err.toStdString();
        EXPECT_LE(run.Err.count('\n'), 3);
    }
    EXPECT_FALSE(QFile::exists(Path("x.txt")));
}

// Bytes that are not UTF-8 would turn into replacement characters one could not see coming.
TEST_F(ConvertTest, CharsThatAreNotUtf8AreRefused)
{
    for (const char *chars : {"--chars \"$(printf 'a\\377b')\"", "\"--chars=$(printf '\\303')\""}) {
        SCOPED_TRACE(chars);
        const TRun run = RunConverter({"-c", QStringLiteral("exec \"$0\" %1 \"$1\"").arg(QLatin1StringView(chars)),
                                       SKRIBLY_CONVERT_EXE, Path("pic.png")},
                                      {}, {}, "/bin/sh");
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_TRUE(run.Err.startsWith("skribly-convert: --chars is not valid UTF-8 text\n")) << run.Err.toStdString();
    }
    const TRun accented = RunConverter({"--chars", "\u00e9\u00e8 ", Path("pic.png")});
    EXPECT_EQ(accented.ExitCode, 0) << accented.Err.toStdString();
}

// A symbol set is a character set like any other: the same text as --chars with its characters.
// A set with a character that no installed font has converts nothing and names the character.
TEST_F(ConvertTest, SymbolSetsAreCharacterSetsAndACharacterNoFontHasIsNamed)
{
    for (TSymbolSet set : kSymbolSets) {
        SCOPED_TRACE(SymbolSetName(set).toStdString());
        const TRun symbols = RunConverter({"--symbols", SymbolSetName(set), "--color", "--format", "html", Path("pic.png")});
        const TRun chars = RunConverter({"--chars", SymbolSetChars(set), "--color", "--format", "html", Path("pic.png")});
        ASSERT_EQ(symbols.ExitCode, 0) << symbols.Err.toStdString();
        EXPECT_EQ(WithoutCreationLine(symbols.Out), WithoutCreationLine(chars.Out));
    }

    const TRun missing = RunConverter({"--chars", QString::fromUcs4(U" .:\u0378"), Path("pic.png")});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_EQ(missing.Out, "");
    EXPECT_EQ(missing.Err, "skribly-convert: Courier 10 pt: No installed font has a glyph for U+0378. Install a font "
                           "that has it, or leave it out of the character set.\n");
}

TEST_F(ConvertTest, HelpAndVersion)
{
    const TRun version = RunConverter({"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_EQ(version.Out, QStringLiteral("skribly-convert %1\n").arg(QLatin1String(kSkriblyVersion)));
    for (const QString &help : QStringList{"--help", "-h"}) {
        const TRun run = RunConverter({help});
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_TRUE(run.Out.startsWith("Usage: skribly-convert [options] PICTURE...\n"));
        EXPECT_TRUE(run.Out.contains("--columns N"));
        EXPECT_EQ(run.Err, "");
    }
}

TEST_F(ConvertTest, ParallelResultsEqualOneAtATime)
{
    QStringList pictures;
    for (int seed = 1; seed <= 7; ++seed) {
        const QString name = Path(QStringLiteral("p%1.png").arg(seed));
        ASSERT_TRUE(MakePicture(300 + seed * 57, 200 + seed * 31, seed).save(name));
        pictures << name;
    }
    for (const QString &format : QStringList{"txt", "html", "rtf"}) {
        SCOPED_TRACE(format.toStdString());
        const QString one = Path("one-" + format), many = Path("many-" + format);
        const QStringList common = QStringList{"--color", "--format", format} + pictures;
        const TRun serial = RunConverter(QStringList{"-j", "1", "--output-dir", one} + common);
        const TRun parallel = RunConverter(QStringList{"--jobs", "4", "--output-dir", many} + common);
        ASSERT_EQ(serial.ExitCode, 0) << serial.Err.toStdString();
        ASSERT_EQ(parallel.ExitCode, 0) << parallel.Err.toStdString();
        const QStringList files = QDir(one).entryList(QDir::Files);
        ASSERT_EQ(files.size(), pictures.size());
        EXPECT_EQ(QDir(many).entryList(QDir::Files), files);
        for (const QString &file : files)
            EXPECT_EQ(WithoutCreationLine(ReadFile(one + "/" + file)), WithoutCreationLine(ReadFile(many + "/" + file)))
                << file.toStdString();
    }
    TConfig colour;
    colour.SetAllowColor(true);
    EXPECT_EQ(ReadFile(Path("many-txt/p7.txt")), DesktopSave(pictures.last(), colour, Dir.path()).Text);
}

// The glyph tables a run measures are kept for the next: each page is the same from a cold
// cache, from a warm one, and from the desktop program.
TEST_F(ConvertTest, PagesAreTheSameWithTheGlyphCacheColdAndWarm)
{
    TConfig colour;
    colour.SetAllowColor(true);
    TConfig detail = colour;
    detail.Rendering = {TMatching::Detail, TDithering::None, true};
    TConfig monoDiffusion;
    monoDiffusion.Rendering = {TMatching::Detail, TDithering::Diffusion, false};
    TConfig shape = colour;
    shape.Rendering = {TMatching::Shape, TDithering::None, false};
    struct TCase {
        QStringList Arguments;
        TConfig Config;
        TKind Kind;
    };
    const std::vector<TCase> cases = {
        {{"--format", "txt"}, TConfig(), TKind::Text},
        {{"--color", "--format", "html"}, colour, TKind::Html},
        {{"--color", "--format", "rtf"}, colour, TKind::Rtf},
        {{"--match", "detail", "--cells", "--color", "--format", "html"}, detail, TKind::Html},
        {{"--match", "detail", "--dither", "diffusion", "--format", "txt"}, monoDiffusion, TKind::Text},
        {{"--match", "shape", "--color", "--format", "html"}, shape, TKind::Html},
        {{"--match", "detail", "--cells", "--color", "--format", "png", "-o", "-"}, detail, TKind::Png},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase &c = cases[i];
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        const QString cacheHome = Path(QStringLiteral("cache%1").arg(i));
        const QStringList arguments = QStringList(c.Arguments) << Path("pic.png");
        const TRun cold = RunConverter(arguments, {{"XDG_CACHE_HOME", cacheHome}});
        ASSERT_EQ(cold.ExitCode, 0) << cold.Err.toStdString();
        EXPECT_EQ(QDir(cacheHome + "/skribly").entryList(QDir::Files).size(), 1);
        const TRun warm = RunConverter(arguments, {{"XDG_CACHE_HOME", cacheHome}});
        ASSERT_EQ(warm.ExitCode, 0) << warm.Err.toStdString();
        EXPECT_EQ(WithoutCreationLine(warm.Out), WithoutCreationLine(cold.Out));

        const TDesktopResult desktop = DesktopSave(Path("pic.png"), c.Config, Dir.path());
        switch (c.Kind) {
        case TKind::Html:
            EXPECT_EQ(WithoutCreationLine(warm.Out), WithoutCreationLine(desktop.Html));
            break;
        case TKind::Rtf:
            EXPECT_EQ(warm.Out, desktop.Rtf);
            break;
        case TKind::Text:
            EXPECT_EQ(warm.Out, desktop.Text);
            break;
        case TKind::Png:
            EXPECT_EQ(warm.Out, desktop.Png);
            break;
        case TKind::Svg:
            EXPECT_EQ(warm.Out, desktop.Svg);
            break;
        }
    }
}

// Qt draws an SVG's text with the font system, which a warm glyph cache leaves unstarted: the
// converter starts it before its threads read such a picture, whatever the file is named.
TEST_F(ConvertTest, AnSvgWithTextIsReadWithTheGlyphCacheColdOrWarm)
{
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"96\" height=\"48\">"
                           "<rect width=\"96\" height=\"48\" fill=\"white\"/>"
                           "<text x=\"4\" y=\"40\" font-size=\"40\">Hi</text></svg>\n";
    WriteFile(Path("words.svg"), svg);
    WriteFile(Path("drawing.data"), svg);
    const QString cacheHome = Path("cache");
    for (const char *run : {"cold", "warm"}) {
        SCOPED_TRACE(run);
        const TRun result = RunConverter({"-j", "2", "--output-dir", Path(run), Path("words.svg"), Path("drawing.data")},
                                         {{"XDG_CACHE_HOME", cacheHome}});
        ASSERT_EQ(result.ExitCode, 0) << result.Err.toStdString();
        EXPECT_EQ(result.Err, QString());
        EXPECT_EQ(ReadFile(Path(run) + "/words.txt"), ReadFile(Path("cold/words.txt")));
        EXPECT_EQ(ReadFile(Path(run) + "/drawing.txt"), ReadFile(Path("cold/words.txt")));
    }
    EXPECT_NE(ReadFile(Path("warm/words.txt")).trimmed(), QByteArray()) << "the text is drawn, not left blank";
}

// The file fontconfig itself picks for a family on this machine.
QString SystemFontFile(const char *family)
{
    FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>(family));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    QString file;
    FcChar8 *name = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch)
        file = QString::fromUtf8(reinterpret_cast<const char *>(name));
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return file;
}

// A font name fontconfig knows neither as a family nor as an alias draws with another font: the
// run says which, in one line, and converts, whether it measures its glyphs or recalls them from
// the cache. An alias or an installed family says nothing.
TEST_F(ConvertTest, AnUnknownFontSaysWhichFontIsUsedInstead)
{
    const auto warnings = [&](const QString &font) {
        QByteArrayList both;
        for (const char *start : {"cold", "warm"}) {
            const TRun run = RunConverter({"--font", font, "--columns", "20", Path("pic.png")},
                                          {{"XDG_CACHE_HOME", Path("cache-" + font)}});
            EXPECT_EQ(run.ExitCode, 0) << start << ": " << run.Err.toStdString();
            EXPECT_FALSE(run.Out.isEmpty()) << start;
            both << run.Err;
        }
        EXPECT_EQ(both[0], both[1]) << "a warm start says what the cold one said";
        return both[0];
    };
    const QByteArray unknown = warnings("Skribly No Such Font");
    EXPECT_TRUE(unknown.startsWith("skribly-convert: no font named 'Skribly No Such Font'; using '"))
        << unknown.toStdString();
    EXPECT_TRUE(unknown.endsWith("'\n") && unknown.count('\n') == 1) << unknown.toStdString();
    for (const QString &known : {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace"),
                                 QStringLiteral("Courier"), QStringLiteral("serif")})
        EXPECT_EQ(warnings(known), QByteArray()) << known.toStdString();
}

// Under a font setup of the test's own, fontconfig sees one font file and keeps its own cache
// in a folder that only its start-up writes: whether that folder comes back after it is removed
// tells whether a run started the font system.
TEST_F(ConvertTest, AChangedFontFileIsMeasuredAgainAndAWarmStartStartsNoFontSystem)
{
    const QString liberation = SystemFontFile("Liberation Mono:style=Regular");
    const QString dejavu = SystemFontFile("DejaVu Sans Mono:style=Book");
    ASSERT_TRUE(liberation.endsWith("LiberationMono-Regular.ttf")) << liberation.toStdString();
    ASSERT_TRUE(dejavu.endsWith("DejaVuSansMono.ttf")) << dejavu.toStdString();
    ASSERT_TRUE(QDir(Dir.path()).mkdir("fonts"));
    const QString font = Path("fonts/mono.ttf");
    ASSERT_TRUE(QFile::copy(liberation, font));
    WriteFile(Path("fonts.conf"), QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                                 "<fontconfig><dir>%1</dir><cachedir>%2</cachedir></fontconfig>\n")
                                      .arg(Path("fonts"), Path("fc-cache"))
                                      .toUtf8());
    const auto convert = [&](const QString &cacheHome) {
        const TRun run = RunConverter({"--font", "Liberation Mono", "--format", "html", Path("pic.png")},
                                      {{"FONTCONFIG_FILE", Path("fonts.conf")}, {"XDG_CACHE_HOME", cacheHome}});
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        return WithoutCreationLine(run.Out);
    };
    // Since the last call.
    const auto fontSystemWasStarted = [&] {
        const bool started = QDir(Path("fc-cache")).exists();
        QDir(Path("fc-cache")).removeRecursively();
        return started;
    };

    const QByteArray cold = convert(Path("cache"));
    EXPECT_TRUE(fontSystemWasStarted());
    EXPECT_EQ(convert(Path("cache")), cold);
    EXPECT_FALSE(fontSystemWasStarted()) << "a warm start draws no glyph and starts no font system";

    // Another font under the same file name: measured anew, as a run that never had a cache does.
    ASSERT_TRUE(QFile::remove(font));
    ASSERT_TRUE(QFile::copy(dejavu, font));
    const QByteArray changed = convert(Path("cache"));
    EXPECT_TRUE(fontSystemWasStarted());
    EXPECT_NE(changed, cold);
    EXPECT_EQ(changed, convert(Path("fresh-cache")));
    fontSystemWasStarted();

    // A file touched is measured again too; the table it gives is kept.
    QFile file(font);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QFileInfo(font).lastModified().addSecs(10), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(convert(Path("cache")), changed);
    EXPECT_TRUE(fontSystemWasStarted());
    EXPECT_EQ(convert(Path("cache")), changed);
    EXPECT_FALSE(fontSystemWasStarted());
}

// A platform that the environment names but that cannot start here (no display, no compositor,
// no plugin) gives the page of the offscreen platform instead of ending the program, and not a
// word on standard error, whether Qt's Wayland plugin is installed or not.
TEST_F(ConvertTest, APlatformThatCannotStartGivesWayToOffscreen)
{
    const TRun offscreen = RunConverter({"--format", "txt", Path("pic.png")});
    ASSERT_EQ(offscreen.ExitCode, 0) << offscreen.Err.toStdString();
    const QTemporaryDir emptyRuntimeDir;
    const QString noRuntimeDir;
    for (const char *platform : {"xcb", "wayland", "wayland-egl;xcb", "no-such-platform"})
        for (const QString &runtimeDir : {noRuntimeDir, emptyRuntimeDir.path()}) {
            SCOPED_TRACE(std::string(platform) + " with XDG_RUNTIME_DIR=" + runtimeDir.toStdString());
            const TRun run = RunConverter({"--format", "txt", Path("pic.png")},
                                          {{"QT_QPA_PLATFORM", platform}, {"XDG_RUNTIME_DIR", runtimeDir}});
            EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
            EXPECT_EQ(run.Out, offscreen.Out);
            EXPECT_EQ(run.Err, "");
        }
}

// A screen at 200% must not change the characters: Qt draws unhinted glyphs there, and a table
// measured so would differ from every unscaled machine's. Each run measures in a cache of its own.
TEST_F(ConvertTest, AScaledScreenChoosesTheSameCharacters)
{
    QImage gradient(200, 120, QImage::Format_RGB32);
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x)
            gradient.setPixel(x, y, qRgb(x * 255 / 199, x * 255 / 199, y * 255 / 119));
    ASSERT_TRUE(gradient.save(Path("gradient.png")));
    const QStringList arguments{"--format", "txt", "--columns", "40", Path("gradient.png")};
    auto run = [&](const QString &scale) {
        const QTemporaryDir cache;
        return RunConverter(arguments, {{"XDG_CACHE_HOME", cache.path()}, {"QT_SCALE_FACTOR", scale}});
    };
    const TRun unscaled = run("1");
    ASSERT_EQ(unscaled.ExitCode, 0) << unscaled.Err.toStdString();
    for (const char *scale : {"2", "1.5"}) {
        SCOPED_TRACE(scale);
        const TRun scaled = run(scale);
        EXPECT_EQ(scaled.ExitCode, 0) << scaled.Err.toStdString();
        EXPECT_EQ(scaled.Out, unscaled.Out);
    }
}

// What the dynamic loader loaded for a run, as it reports it.
QByteArray LoadedBy(const TRun &run, const QString &reportDir)
{
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    QByteArray report;
    for (const QFileInfo &file : QDir(reportDir).entryInfoList(QDir::Files))
        report += ReadFile(file.filePath());
    QDir(reportDir).removeRecursively();
    return report;
}

// Qt's drawing library and the forty it needs take most of a short run's time. A run that recalls
// its glyph table and reads a PNG or JPEG with the converter's own decoders, at its own size or
// scaled, loads none of them; a run that measures or reads another kind loads the converter's Qt
// parts.
TEST_F(ConvertTest, OnlyARunThatNeedsQtsDrawingLibraryLoadsIt)
{
    ASSERT_TRUE(MakePicture(64, 48, 0).save(Path("pic.jpg")));
    ASSERT_TRUE(MakePicture(64, 48, 0).save(Path("pic.bmp")));
    const QString reports = Path("loader");
    const auto loaded = [&](const QStringList &arguments) {
        EXPECT_TRUE(QDir().mkpath(reports));
        const TRun run = RunConverter(QStringList{"--format", "html"} << arguments,
                                      {{"XDG_CACHE_HOME", Path("cache")},
                                       {"LD_DEBUG", "files"},
                                       {"LD_DEBUG_OUTPUT", reports + "/run"}});
        return LoadedBy(run, reports);
    };
    const auto loadsQtParts = [](const QByteArray &report) {
        return report.contains("libQt6Gui.so") && report.contains("skribly-convert-qt.so");
    };

    EXPECT_TRUE(loadsQtParts(loaded({Path("pic.png")}))) << "a cold start measures its glyphs";
    const QByteArray warmPng = loaded({Path("pic.png")});
    ASSERT_TRUE(warmPng.contains("libQt6Core.so")) << "the loader reports what it loads";
    EXPECT_FALSE(warmPng.contains("libQt6Gui.so")) << warmPng.toStdString();
    EXPECT_FALSE(warmPng.contains("skribly-convert-qt.so"));
    const QByteArray warmJpeg = loaded({Path("pic.jpg")});
    EXPECT_FALSE(warmJpeg.contains("libQt6Gui.so")) << warmJpeg.toStdString();
    EXPECT_TRUE(loadsQtParts(loaded({Path("pic.bmp")})));
    for (const QString &picture : {Path("pic.png"), Path("pic.jpg")}) {
        const QByteArray scaled = loaded({"--columns", "20", picture});
        EXPECT_FALSE(scaled.contains("libQt6Gui.so")) << "scaled " << picture.toStdString();
    }
}

// Without its Qt parts the converter still converts what needs none of them, and says what is
// missing for the pictures that do.
TEST_F(ConvertTest, WithoutItsQtPartsOnlyThePicturesThatNeedThemFail)
{
#if SKRIBLY_TESTS_EMULATED
    GTEST_SKIP() << "the converter copied alone would be the script that starts it in the emulator";
#endif
    ASSERT_TRUE(MakePicture(64, 48, 0).save(Path("bitmap.bmp")));
    ASSERT_TRUE(QDir(Dir.path()).mkdir("bin"));
    const QString program = Path("bin/skribly-convert");
    ASSERT_TRUE(QFile::copy(SKRIBLY_CONVERT_EXE, program));
    const QStringList arguments = {"--format", "txt", "--output-dir", Path("out"), Path("pic.png"), Path("bitmap.bmp")};
    const QList<std::pair<QString, QString>> cache = {{"XDG_CACHE_HOME", Path("cache")}};
    ASSERT_EQ(RunConverter(arguments, cache).ExitCode, 0) << "the installed converter fills the cache";
    const QByteArray expected = ReadFile(Path("out/pic.txt"));
    ASSERT_TRUE(QDir(Path("out")).removeRecursively());

    const TRun run = RunConverter(arguments, cache, {}, program);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(ReadFile(Path("out/pic.txt")), expected);
    EXPECT_FALSE(QFile::exists(Path("out/bitmap.txt")));
    EXPECT_TRUE(run.Err.startsWith(("skribly-convert: " + Path("bitmap.bmp") + ": skribly-convert-qt.so is missing from "
                                    "the installation: ")
                                       .toLocal8Bit()))
        << run.Err.toStdString();
}

// The cells of the plain-text result: rows of characters, each line ending in CR LF, and the
// empty row a complete run leaves at the end.
QList<QByteArray> TextRows(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    if (lines.size() >= 2 && lines.last().isEmpty() && lines[lines.size() - 2] == "\r") {
        lines.removeLast();
        lines.removeLast();
    }
    return lines;
}

const QByteArray kLimit = "Skribly converts pictures of at most 268435456 pixels (16384 x 16384)";

// A 48-megapixel photo, as phones take them, converts at its own size; a picture past the limit
// fails alone, with its size named, before it takes any memory.
TEST_F(ConvertTest, PhotoSizedPicturesConvertAndOnesPastTheLimitFailAlone)
{
    ASSERT_TRUE(GreyRamp(8000, 6000).save(Path("photo.jpg")));
    WriteFile(Path("huge.bmp"), bitmap_bytes::Rle8Bitmap(20000, 20000, QByteArray(2 * 20000, '\0') + '\0' + '\1'));

    const TRun run = RunConverter({"--output-dir", Path("out"), Path("huge.bmp"), Path("photo.jpg")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "skribly-convert: " + Path("huge.bmp").toLocal8Bit() + ": The picture is 20000 x 20000 pixels; " +
                           kLimit + "\n");
    TCharList measure;
    measure.SetFont(TConfig().GetFont());
    const QList<QByteArray> rows = TextRows(ReadFile(Path("out/photo.txt")));
    ASSERT_EQ(rows.size(), (6000 + measure.CellHeight) / (measure.CellHeight + 1));
    EXPECT_EQ(rows.first().size(), (8000 + measure.CellWidth) / (measure.CellWidth + 1) + 1);
    EXPECT_NE(rows.first(), rows.last()) << "black at the top, white at the bottom";
}

// --columns scales the picture first; a scale past the limit fails that picture only.
TEST_F(ConvertTest, ColumnsThatWouldPassTheLimitFailThatPictureAlone)
{
    ASSERT_TRUE(MakePicture(1, 1, 0).save(Path("dot.png")));
    ASSERT_TRUE(MakePicture(4000, 1, 0).save(Path("wide.png")));
    TCharList measure;
    measure.SetFont(TConfig().GetFont());
    const int dotRows = CellCount(QSize(1, 1), 5000, 0, ScreenCell(TConfig().GetFont())).height();
    const QByteArray size = QByteArray::number(5000 * (measure.CellWidth + 1)) + " x " +
                            QByteArray::number(dotRows * (measure.CellHeight + 1));

    const TRun run =
        RunConverter({"--columns", "5000", "--output-dir", Path("out"), Path("dot.png"), Path("wide.png")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "skribly-convert: " + Path("dot.png").toLocal8Bit() + ": Scaled to 5000 x " +
                           QByteArray::number(dotRows) + " characters the picture would be " + size + " pixels; " +
                           kLimit + "\n");
    const QList<QByteArray> rows = TextRows(ReadFile(Path("out/wide.txt")));
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first().size(), 5001);
}

// A damaged bitmap is refused the same way whatever the memory it would have been decoded into
// held, and a run-length bitmap that sets only some pixels always gives the same text.
TEST_F(ConvertTest, DamagedBitmapsGiveTheSameResultWhateverMemoryHeld)
{
    const QString endsEarly = Path("rle8-ends-early.bmp");
    WriteFile(endsEarly, bitmap_bytes::Rle8Bitmap(40, 40, QByteArray("\x28\x01\x00\x01", 4)));
    QStringList pictures{Path("pic.png"), endsEarly};
    QByteArray expectedErr;
    for (const char *name : {"offset-inside-header.bmp", "offset-past-end.bmp", "pixels-cut-short.bmp",
                             "rle4-cut-in-run.bmp", "rle8-without-end.bmp", "truncated-header.bmp"}) {
        const QString fixture = QDir(SKRIBLY_TEST_DATA "/pictures").filePath(name);
        pictures << fixture;
        expectedErr += "skribly-convert: " + fixture.toLocal8Bit() + ": The picture file is cut short\n";
    }
    for (const char *pattern : {"0", "165"}) {
        SCOPED_TRACE(pattern);
        const QString out = Path(QStringLiteral("out-%1").arg(pattern));
        const TRun run =
            RunConverter(QStringList{"-j", "1", "--output-dir", out} + pictures, {{"MALLOC_PERTURB_", pattern}});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, expectedErr);
        EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList({"pic.txt", "rle8-ends-early.txt"}));
    }
    for (const char *name : {"/pic.txt", "/rle8-ends-early.txt"})
        EXPECT_EQ(ReadFile(Path("out-0") + name), ReadFile(Path("out-165") + name)) << name;
}


// Runs `run` with this process, and so the converters it starts, pinned to one core.
TRun OnOneCore(const std::function<TRun()> &run)
{
    cpu_set_t all, one;
    EXPECT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    EXPECT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const TRun result = run();
    EXPECT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    return result;
}

// A large JPEG alone in a batch is converted in two parts at once, by two engines, and the cells
// of shaped, detail and diffused runs are chosen by every core's thread; the result is the one a
// single run over the whole picture on one core gives.
TEST_F(ConvertTest, AJpegConvertedInTwoPartsEqualsOneRun)
{
    ASSERT_TRUE(MakePicture(1203, 1001, 5).save(Path("photo.jpg"), "jpeg", 80));
    ASSERT_TRUE(MakePicture(1203, 1001, 5).save(Path("photo.png"), "png"));
    // Damaged near its end, the file is found so part-way, by whichever thread reads the band,
    // and refused.
    QByteArray jpeg = ReadFile(Path("photo.jpg"));
    jpeg.replace(jpeg.size() * 3 / 4, 2, "\xff\xd6");
    WriteFile(Path("cut.jpg"), jpeg);
    const struct {
        QStringList Mode;
        const char *Picture;
    } cases[] = {
        {{"--format", "txt"}, "photo.jpg"},
        {{"--color", "--format", "html"}, "photo.jpg"},
        {{"--invert", "--format", "ansi", "--colors", "256"}, "photo.jpg"},
        {{"--color", "--match", "shape", "--format", "html"}, "photo.jpg"},
        {{"--color", "--match", "shape", "--symbols", "blocks", "--format", "rtf"}, "photo.png"},
        {{"--match", "shape", "--invert", "--format", "txt"}, "photo.png"},
        {{"--color", "--match", "shape", "--format", "ansi"}, "cut.jpg"},
        {{"--color", "--match", "shape", "--dither", "diffusion", "--format", "ansi"}, "photo.jpg"},
        {{"--match", "detail", "--dither", "diffusion", "--format", "txt"}, "photo.png"},
        {{"--color", "--match", "detail", "--cells", "--format", "ansi"}, "photo.jpg"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.Mode.join(' ') + ' ' + c.Picture).toStdString());
        const QStringList arguments = c.Mode + QStringList{Path(c.Picture)};
        const TRun two = RunConverter(QStringList{"-j", "2"} + arguments);
        const TRun one = OnOneCore([&] { return RunConverter(QStringList{"-j", "1"} + arguments); });
        ASSERT_EQ(two.ExitCode, QString(c.Picture) == "cut.jpg" ? 1 : 0) << two.Err.toStdString();
        EXPECT_EQ(one.ExitCode, two.ExitCode);
        EXPECT_EQ(one.Err, two.Err);
        EXPECT_EQ(WithoutCreationLine(two.Out), WithoutCreationLine(one.Out));
    }
    const TRun text = RunConverter({"-j", "2", "--format", "txt", Path("photo.jpg")});
    EXPECT_EQ(text.Out, DesktopSave(Path("photo.jpg"), TConfig(), Dir.path()).Text);
}

// PNG and JPEG files are converted while they are decoded; one found damaged part-way is read
// again whole, so it gives exactly what it always gave: Qt's reading of it, or Qt's refusal.
TEST_F(ConvertTest, PicturesDamagedPartWayGiveWhatTheWholePictureGives)
{
    const QImage picture = MakePicture(300, 400, 3);
    QByteArray png, jpeg;
    {
        QBuffer buffer(&png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "png"));
        QBuffer jpegBuffer(&jpeg);
        ASSERT_TRUE(jpegBuffer.open(QIODevice::WriteOnly) && picture.save(&jpegBuffer, "jpeg"));
    }
    png[png.size() - 40] = char(png[png.size() - 40] ^ 0x10); // in the last image data, past its check
    WriteFile(Path("damaged.png"), png);
    WriteFile(Path("cut.jpg"), jpeg.left(jpeg.size() * 3 / 4));

    QString pngFault;
    try {
        ReadPictureFile(Path("damaged.png"));
    } catch (const TError &e) {
        pngFault = e.Message();
    }
    ASSERT_FALSE(pngFault.isEmpty());
    for (const QStringList &size : {QStringList(), QStringList{"--columns", "20"}}) {
        SCOPED_TRACE(size.join(' ').toStdString());
        const QString out = Path(QStringLiteral("out%1").arg(size.size()));
        const TRun run = RunConverter(size + QStringList{"--output-dir", out, Path("damaged.png"), Path("cut.jpg")});
        EXPECT_EQ(run.ExitCode, 1);
        // The PNG library may say more before it; the two pictures fail in either order.
        EXPECT_TRUE(run.Err.contains("skribly-convert: " + Path("damaged.png").toLocal8Bit() + ": " +
                                     pngFault.toLocal8Bit() + "\n"))
            << run.Err.toStdString();
        // The cut file is refused, as a cut PNG is, and nothing is written for it.
        EXPECT_TRUE(run.Err.contains("skribly-convert: " + Path("cut.jpg").toLocal8Bit() +
                                     ": The picture file is cut short\n"))
            << run.Err.toStdString();
        EXPECT_FALSE(QFile::exists(out + "/cut.txt"));
    }
}

// Everything written to a terminal whose other end is closed. A terminal hands its output out
// in pieces, so one read may return only part of it; the end shows as an error or nothing.
QByteArray DrainTerminal(int master)
{
    QByteArray shown;
    char piece[4096];
    for (ssize_t count; (count = read(master, piece, sizeof piece)) > 0;)
        shown.append(piece, count);
    close(master);
    return shown;
}

// The progress line is for people watching a terminal; scripts reading standard error get the
// failure lines alone.
TEST(TerminalReportTest, ProgressLineOnATerminalAfterAMomentOnly)
{
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios settings{};
    tcgetattr(slave, &settings);
    cfmakeraw(&settings);
    tcsetattr(slave, TCSANOW, &settings);
    std::FILE *terminal = fdopen(slave, "w");
    std::FILE *file = std::tmpfile();
    ASSERT_TRUE(terminal && file);
    {
        TTerminalReport onTerminal(terminal), onFile(file);
        onTerminal.Progress(0, 3, 0); // too early: nothing yet
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        for (TTerminalReport *report : {&onTerminal, &onFile}) {
            report->Progress(1, 3, 40);
            report->Failed("b.png", "no such file");
            report->Progress(2, 3, 70);
            report->Finished();
        }
    }
    std::fclose(terminal);
    const QByteArray shown = DrainTerminal(master);
    EXPECT_EQ(shown, "\rskribly-convert: 1 of 3 pictures, 40%\x1b[K\r\x1b[Kskribly-convert: b.png: no such file\n"
                     "\rskribly-convert: 2 of 3 pictures, 70%\x1b[K\r\x1b[K");
    std::rewind(file);
    char line[256] = {};
    ASSERT_TRUE(std::fgets(line, sizeof line, file));
    EXPECT_STREQ(line, "skribly-convert: b.png: no such file\n");
    EXPECT_EQ(std::fgetc(file), EOF);
    std::fclose(file);
}

} // namespace
