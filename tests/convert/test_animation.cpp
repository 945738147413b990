// Animations: frames read as a browser shows them, played on a terminal, recorded as casts.
#include "converter_run.h"
#include "error.h"
#include "picture_frames.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs a program that writes an animation (ImageMagick's convert, img2webp), the file last.
QString MadeAnimation(const QTemporaryDir &dir, const QString &name, const QStringList &arguments,
                      const QString &program = QStringLiteral("convert"))
{
    const QString file = dir.filePath(name);
    QStringList all = arguments;
    // img2webp takes its output file after -o, while convert takes the last argument as output, so
    // the file name can be appended last for both.
    if (program == "img2webp")
        all << "-o";
    QProcess writer;
    writer.start(program, all << file);
    // A helper that returns a value cannot use the ASSERT_ macros, which return nothing. After a
    // failure here the path is still returned, and the test goes on to fail where it opens the
    // file.
    EXPECT_TRUE(writer.waitForFinished(60000)) << program.toStdString() << " did not finish";
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    return file;
}

// A bitwise CRC-32, as PNG chunks carry it.
quint32 Crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // The cast matters where char is signed: a byte of 0x89 would otherwise be widened with
        // ones and upset the upper 24 bits as well.
        crc ^= quint8(byte);
        // The low bit makes the mask: 0u - 1u is all ones and lets the polynomial through, 0u - 0u
        // is zero and leaves only the shift.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray Big32(quint32 value)
{
    // PNG stores its numbers with the highest byte first, so 300 becomes 00 00 01 2C on any
    // machine.
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray Chunk(const QByteArray &type, const QByteArray &data)
{
    // The length counts the data alone, while the checksum covers type and data. An empty chunk
    // such as IEND is therefore 12 bytes long: 4 of length, 4 of type and 4 of checksum.
    return Big32(quint32(data.size())) + type + data + Big32(Crc32(type + data));
}

// The IHDR data and the joined IDAT data of a picture saved as PNG by Qt.
std::pair<QByteArray, QByteArray> PngParts(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    QByteArray header, data;
    // The walk starts behind the 8 bytes of signature and steps over whole chunks. An IHDR with 13
    // bytes of data at 8 puts the next chunk at 8 + 12 + 13 = 33. The condition keeps the length
    // and type readable before they are read.
    for (qsizetype at = 8; at + 8 <= png.size();) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        const QByteArray type = png.mid(at + 4, 4);
        if (type == "IHDR")
            header = png.mid(at + 8, length);
        else if (type == "IDAT")
            data += png.mid(at + 8, length);
        // IDAT may be split into several chunks, whose data are one compressed stream, so the
        // pieces are joined in file order without their lengths and checksums.
        at += 12 + length;
    }
    return {header, data};
}

// One frame of an animated PNG: its picture, where it lies, its delay in hundredths of a second,
// its disposal and its blending.
struct TApngFrame {
    QImage Image;
    // The offset counts from the canvas's top left corner, and the picture has to lie wholly on
    // the canvas.
    QPoint At;
    // Written as a single byte by MadeApng, so it has to stay below 256, that is 2.55 seconds.
    int DelayCs;
    // With 1 the frame's rectangle is cleared to transparent before the next frame is drawn; with
    // 0 it stays.
    int Dispose;
    // With 1 the frame is blended over what is there; with 0 it replaces it, its alpha included.
    int Blend;
};

// An animated PNG written chunk by chunk; the first frame is the default image.
QString MadeApng(const QTemporaryDir &dir, const QString &name, QSize size, const std::vector<TApngFrame> &frames)
{
    // One header serves every frame, its bit depth and colour type taken from the first picture as
    // it stands. That picture must therefore already be ARGB32, as Filled makes it, to agree with
    // the data, which are converted to that format below.
    QByteArray header = PngParts(frames.front().Image).first;
    // The first eight bytes of the header are width and height. They are overwritten with the
    // canvas's size, which a reader uses for the whole animation.
    qToBigEndian(quint32(size.width()), header.data());
    qToBigEndian(quint32(size.height()), header.data() + 4);
    QByteArray file = QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) +
                      Chunk("acTL", Big32(quint32(frames.size())) + Big32(0));
    // Control and later data chunks share one numbering without gaps. Three frames give fcTL 0,
    // then fcTL 1 and fdAT 2, then fcTL 3 and fdAT 4; the first frame's IDAT carries no number.
    quint32 sequence = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const TApngFrame &f = frames[i];
        // The delay is a fraction of two 16-bit numbers, each written as a zero byte and a low
        // byte: a DelayCs of 20 becomes 20/100 of a second. The zero bytes need their explicit
        // length, since a QByteArray made from the bare literal would be empty.
        const QByteArray control = Big32(sequence++) + Big32(quint32(f.Image.width())) +
                                   Big32(quint32(f.Image.height())) + Big32(quint32(f.At.x())) +
                                   Big32(quint32(f.At.y())) + QByteArray("\0", 1) + char(f.DelayCs) +
                                   QByteArray("\0", 1) + char(100) + char(f.Dispose) + char(f.Blend);
        file += Chunk("fcTL", control);
        const QByteArray data = PngParts(f.Image.convertToFormat(QImage::Format_ARGB32)).second;
        file += i == 0 ? Chunk("IDAT", data) : Chunk("fdAT", Big32(sequence++) + data);
    }
    file += Chunk("IEND", {});
    const QString path = dir.filePath(name);
    // The file is flushed and closed when this object goes out of scope, so the caller can open
    // the path as soon as it has it.
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file);
    return path;
}

QImage Filled(QSize size, QColor colour)
{
    // A format with alpha, so that transparent and half transparent fills survive in the picture.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Three frames of one colour each, shown a tenth, a fifth and three tenths of a second: a GIF
// from ImageMagick, a WebP from img2webp (ImageMagick 6 writes WebP durations a frame late).
QString ThreeColours(const QTemporaryDir &dir, const QString &name)
{
    // The three stills are written whatever animation is asked for, and stay in the folder as
    // ff0000.png, 00ff00.png and 0000ff.png. Other tests convert them by these names to compare
    // with the frames.
    QStringList colours;
    for (const QColor colour : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(colour);
        colours << dir.filePath(colour.name().mid(1) + ".png");
        EXPECT_TRUE(image.save(colours.back()));
    }
    // A name ending in .png asks for the animated PNG, whose delays are given in hundredths of a
    // second.
    if (name.endsWith(".png"))
        return MadeApng(dir, name, {8, 8},
                        {{Filled({8, 8}, Qt::red), {}, 10, 0, 0},
                         {Filled({8, 8}, Qt::green), {}, 20, 0, 0},
                         {Filled({8, 8}, Qt::blue), {}, 30, 0, 0}});
    // img2webp counts its delays in milliseconds and convert in hundredths of a second, so 100
    // here and 10 below are the same tenth of a second.
    if (name.endsWith(".webp"))
        return MadeAnimation(dir, name,
                             {"-lossless", "-d", "100", colours[0], "-d", "200", colours[1], "-d", "300", colours[2]},
                             "img2webp");
    return MadeAnimation(dir, name,
                         {"-delay", "10", colours[0], "-delay", "20", colours[1], "-delay", "30", colours[2], "-loop", "0"});
}

class AnimationTest : public testing::TestWithParam<const char *> {
protected:
    // Each test and each format gets a fixture of its own, and with it a fresh folder removed
    // afterwards.
    QTemporaryDir Dir;
};

TEST_P(AnimationTest, FramesComeWithTheirDelays)
{
    // The parameter is the file's extension, by which ThreeColours chooses the writer.
    const std::unique_ptr<TPictureFrames> frames =
        TPictureFrames::Open(ThreeColours(Dir, QStringLiteral("three.") + GetParam()));
    ASSERT_TRUE(frames);
    EXPECT_EQ(frames->Size(), QSize(8, 8));
    const struct {
        QRgb Color;
        int DelayMs;
    } expected[] = {{qRgb(255, 0, 0), 100}, {qRgb(0, 255, 0), 200}, {qRgb(0, 0, 255), 300}};
    for (const auto &e : expected) {
        const std::optional<TPictureFrame> frame = frames->Next();
        ASSERT_TRUE(frame);
        // The alpha bits are set before comparing, as qRgb sets them, so only the colour is
        // tested, whatever format the frame has.
        EXPECT_EQ(frame->Image.pixel(4, 4) | 0xFF000000u, e.Color);
        EXPECT_EQ(frame->DelayMs, e.DelayMs);
    }
    // After the last frame reading ends, even though the file itself loops.
    EXPECT_FALSE(frames->Next());
}

INSTANTIATE_TEST_SUITE_P(Formats, AnimationTest, testing::Values("gif", "webp", "png"));

TEST(Animation, DisposalAndTransparencyComposeAsABrowserShowsThem)
{
    const QTemporaryDir dir;
    // A red frame; a green square over it, kept; then cleared to nothing where it was, before a
    // blue pixel in the corner.
    const QString file = MadeAnimation(
        dir, "composed.gif",
        {"-dispose", "none", "-size", "4x4", "xc:red", "-dispose", "background", "(", "-size", "2x2", "xc:lime",
         "-repage", "4x4+1+1", ")", "-dispose", "none", "(", "-size", "1x1", "xc:blue", "-repage", "4x4+0+0", ")",
         "-delay", "10"});
    const std::unique_ptr<TPictureFrames> frames = TPictureFrames::Open(file);
    ASSERT_TRUE(frames);
    std::vector<QImage> images;
    // Converted so that pixel() yields alpha too, which the check of the cleared square needs.
    while (std::optional<TPictureFrame> frame = frames->Next())
        images.push_back(frame->Image.convertToFormat(QImage::Format_ARGB32));
    ASSERT_EQ(images.size(), 3u);
    // The green square covers columns and rows 1 and 2. In the second image (0, 0) still shows the
    // red frame; in the third the square is transparent, the blue pixel lies at (0, 0), and (3,
    // 3), never covered, is still red.
    EXPECT_EQ(images[1].pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(images[1].pixel(1, 1), qRgb(0, 255, 0));
    EXPECT_EQ(images[2].pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(qAlpha(images[2].pixel(1, 1)), 0);
    EXPECT_EQ(images[2].pixel(3, 3), qRgb(255, 0, 0));
}

// Every frame of the file with its delay and the loops known after it, or, where reading
// stopped, the message it stopped with.
struct TReadFrames {
    std::vector<QImage> Images;
    std::vector<int> Delays;
    // Taken anew after each frame, so a comparison also shows whether the loop count becomes known
    // at the same frame.
    std::vector<int> Plays;
    // Empty when the file was read to its end. The frames read before a failure stay in the lists
    // beside it.
    QString Failure;
    bool operator==(const TReadFrames &) const = default;
};

// A rewindAfter of 5 takes frames 0 to 4, reads the sixth, then rewinds and starts over with an
// empty result, so a correct rewind gives the same as no rewind at all. With -1, or with fewer
// frames than that, nothing is rewound.
TReadFrames ReadAllFrames(const QString &file, int threads, int rewindAfter = -1)
{
    TReadFrames read;
    try {
        const std::unique_ptr<TPictureFrames> frames = TPictureFrames::Open(file);
        // A file that is not opened as an animation gives an empty result, which still compares
        // equal between thread counts.
        if (!frames)
            return read;
        frames->DecodeAhead(threads);
        for (int i = 0; std::optional<TPictureFrame> frame = frames->Next(); ++i) {
            if (i == rewindAfter) {
                frames->Rewind();
                read = TReadFrames{};
                // Cleared so that the second pass runs to the end; otherwise it would rewind at
                // the same frame for ever. The index goes to -1 because the loop's increment still
                // follows the continue.
                rewindAfter = -1;
                i = -1;
                continue;
            }
            read.Images.push_back(frame->Image);
            read.Delays.push_back(frame->DelayMs);
            read.Plays.push_back(frames->Plays());
        }
    } catch (const TError &error) {
        read.Failure = error.Message();
    }
    return read;
}

TEST(Animation, AGifDecodedOnThreadsGivesTheFramesAndFaultsOfOneThread)
{
    const QTemporaryDir dir;
    // Every disposal, a transparent colour, interlaced rows, frames smaller than the canvas and
    // each with colours of its own; made by ImageMagick beforehand (convert -loop 3 -interlace GIF
    // -size 24x16 gradient:red-blue, then seven 9x7 plasma frames with white transparent, each
    // moved along), since a program started here would hide the threads' locking from
    // ThreadSanitizer.
    const QString file = QDir(SKRIBLY_TEST_DATA "/pictures").filePath("varied-frames.gif");
    // Reading without threads is the measure; the threaded readings are compared with it in
    // pictures, delays, loops and failure together.
    const TReadFrames alone = ReadAllFrames(file, 0);
    ASSERT_EQ(alone.Images.size(), 8u) << alone.Failure.toStdString();
    // The file was made to loop, so a count of 1 would mean that its loop setting went unread.
    EXPECT_NE(alone.Plays.back(), 1);
    // Nine threads are more than the file's eight frames, so some of them find no frame to decode.
    for (int threads : {2, 3, 4, 9}) {
        EXPECT_TRUE(ReadAllFrames(file, threads) == alone) << threads;
        EXPECT_TRUE(ReadAllFrames(file, threads, 5) == alone) << "rewound on " << threads;
    }
    // Cut anywhere, or with bytes spoilt, the file stops at the same frame with the same message.
    const QByteArray whole = ReadFile(file);
    // The step is a fraction of the size, which spreads about 23 places of damage over the file
    // whatever its length. The file has to be at least 23 bytes long, or the step would be 0.
    for (qsizetype at = 40; at < whole.size(); at += whole.size() / 23) {
        for (const bool spoilt : {false, true}) {
            QByteArray bytes = whole.left(at);
            // Seven bytes are overwritten rather than inserted, so everything behind them keeps
            // its place. Near the end mid() gives nothing and the file may grow by a few bytes.
            if (spoilt)
                bytes = whole.left(at) + QByteArray(7, '\xff') + whole.mid(at + 7);
            const QString damaged = dir.filePath("damaged.gif");
            QFile out(damaged);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes);
            // Closed before it is read, since bytes still buffered would make the damage differ
            // from the one meant.
            out.close();
            const TReadFrames one = ReadAllFrames(damaged, 0);
            for (int threads : {2, 4})
                EXPECT_TRUE(ReadAllFrames(damaged, threads) == one)
                    << "at " << at << (spoilt ? " spoilt" : " cut") << " on " << threads << ": "
                    << one.Failure.toStdString() << " frames " << one.Images.size();
        }
    }
}

TEST(Animation, AnimatedPngFramesBlendAndDisposeAsABrowserShowsThem)
{
    const QTemporaryDir dir;
    // Only the top left of the four pixels is green. Laid at (1, 1) it colours that canvas pixel,
    // while (2, 2) gets a transparent one and has to go on showing the red below.
    QImage half = Filled({2, 2}, Qt::transparent);
    half.setPixelColor(0, 0, Qt::green);
    // Red; a square blended over it, half of it transparent, then cleared; a blue pixel
    // replacing whatever lay under it.
    const QString file = MadeApng(dir, "composed.png", {4, 4},
                                  {{Filled({4, 4}, Qt::red), {}, 10, 0, 0},
                                   {half, {1, 1}, 10, 1, 1},
                                   {Filled({1, 1}, QColor(0, 0, 255, 128)), {3, 3}, 10, 0, 0}});
    const std::unique_ptr<TPictureFrames> frames = TPictureFrames::Open(file);
    ASSERT_TRUE(frames);
    std::vector<QImage> images;
    while (std::optional<TPictureFrame> frame = frames->Next())
        images.push_back(frame->Image.convertToFormat(QImage::Format_ARGB32));
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[1].pixel(1, 1), qRgb(0, 255, 0));
    EXPECT_EQ(images[1].pixel(2, 2), qRgb(255, 0, 0));
    // The square's disposal clears its rectangle before the third frame, so the green is gone and
    // not even red is left there.
    EXPECT_EQ(qAlpha(images[2].pixel(1, 1)), 0);
    EXPECT_EQ(images[2].pixel(0, 0), qRgb(255, 0, 0));
    // The last pixel lies on opaque red outside the cleared square. Blended over it the alpha
    // would be 255; the 128 shows that it replaced the red.
    EXPECT_EQ(qAlpha(images[2].pixel(3, 3)), 128);
    EXPECT_EQ(qBlue(images[2].pixel(3, 3)), 255);
}

TEST(Animation, CastHasAHeaderAndEachFrameAtItsTime)
{
    const QTemporaryDir dir;
    const QString file = ThreeColours(dir, "three.gif");
    const QString cast = dir.filePath("three.cast");
    const TRun run = RunConverter({"--columns", "6", file, "-o", cast});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QList<QByteArray> lines = ReadFile(cast).split('\n');
    // At least the header, three frames and a closing event. A newline after the last event makes
    // split() add an empty sixth item, which the last check allows.
    ASSERT_GE(lines.size(), 5);
    const QJsonObject header = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(header["version"].toInt(), 2);
    EXPECT_EQ(header["width"].toInt(), 6);
    EXPECT_GT(header["height"].toInt(), 1);
    // Each event stands at the sum of the delays before it: 0, 0.1, 0.1 + 0.2 and 0.1 + 0.2 + 0.3.
    // The fourth event keeps the last frame on show for its own delay.
    const double times[] = {0, 0.1, 0.3, 0.6};
    for (int i = 0; i < 4; ++i) {
        const QJsonArray event = QJsonDocument::fromJson(lines[i + 1]).array();
        ASSERT_EQ(event.size(), 3) << lines[i + 1].toStdString();
        EXPECT_DOUBLE_EQ(event[0].toDouble(), times[i]);
        EXPECT_EQ(event[1].toString(), "o");
        EXPECT_FALSE(event[2].toString().isEmpty());
    }
    // The cursor is hidden with the first frame and shown again by the closing event, which holds
    // nothing else.
    EXPECT_TRUE(QJsonDocument::fromJson(lines[1]).array()[2].toString().startsWith("\x1b[?25l"));
    EXPECT_EQ(QJsonDocument::fromJson(lines[4]).array()[2].toString(), "\x1b[?25h");
    EXPECT_TRUE(lines.size() == 5 || lines[5].isEmpty());
}

struct TReadBack {
    std::vector<QImage> Frames;
    std::vector<int> DelaysMs;
    // Stays -1 when the file could not be opened, which no expected count matches, as 0 already
    // means for ever.
    int Plays = -1;
};

// A GIF read by Qt's reader, an animated PNG by the program's own.
TReadBack ReadAnimation(const QString &file, const QString &format)
{
    TReadBack back;
    if (format == "gif") {
        QImageReader reader(file, "gif");
        // Qt counts repeats after the first showing, with -1 for endless ones, while Plays counts
        // showings: a loopCount of 2 is 3 plays, and -1 becomes 0.
        back.Plays = reader.loopCount() < 0 ? 0 : reader.loopCount() + 1;
        for (QImage frame; reader.read(&frame);) {
            back.Frames.push_back(frame.convertToFormat(QImage::Format_RGB32));
            back.DelaysMs.push_back(reader.nextImageDelay());
        }
        return back;
    }
    const std::unique_ptr<TPictureFrames> frames = TPictureFrames::Open(file);
    if (!frames)
        return back;
    while (const std::optional<TPictureFrame> frame = frames->Next()) {
        back.Frames.push_back(frame->Image.convertToFormat(QImage::Format_RGB32));
        back.DelaysMs.push_back(frame->DelayMs);
    }
    // Asked only after the last frame, when whatever the file says about its loops has been
    // passed.
    back.Plays = frames->Plays();
    return back;
}

class AnimatedPictureTest : public testing::TestWithParam<const char *> {
protected:
    QTemporaryDir Dir;
};

TEST_P(AnimatedPictureTest, EachFrameIsThePngPictureOfItsStillWithItsDelayLoopingAsTheFileDoes)
{
    const QString format = GetParam();
    const QString file = ThreeColours(Dir, "three.gif");
    const QString out = Dir.filePath("out." + format);
    // The animation and the stills are converted with the same options, so a difference between
    // them can come only from the way the frames are written.
    const QStringList look = {"--columns", "6", "--color"};
    const TRun run = RunConverter(look + QStringList{"--format", format, file, "-o", out});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const TReadBack back = ReadAnimation(out, format);
    ASSERT_EQ(back.Frames.size(), 3u);
    EXPECT_EQ(back.DelaysMs, (std::vector<int>{100, 200, 300}));
    // The source was made with a loop setting of 0, for ever, and the output has to carry it on.
    EXPECT_EQ(back.Plays, 0);
    const QStringList stills = {"ff0000.png", "00ff00.png", "0000ff.png"};
    for (int i = 0; i < 3; ++i) {
        const QString png = Dir.filePath(QStringLiteral("still%1.png").arg(i));
        ASSERT_EQ(RunConverter(look + QStringList{"--format", "png", Dir.filePath(stills[i]), "-o", png}).ExitCode, 0);
        // Both sides are brought to RGB32, so alpha and palette do not count, only the colours
        // seen.
        EXPECT_EQ(back.Frames[size_t(i)], QImage(png).convertToFormat(QImage::Format_RGB32)) << i;
    }
}

TEST_P(AnimatedPictureTest, AStillIsOneFramePlayedOnceAndLoopsCanBeAskedFor)
{
    const QString format = GetParam();
    const QString still = Dir.filePath("still.png");
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(still));
    const QString out = Dir.filePath("out." + format);
    ASSERT_EQ(RunConverter({"--columns", "6", "--format", format, still, "-o", out}).ExitCode, 0);
    const TReadBack once = ReadAnimation(out, format);
    EXPECT_EQ(once.Frames.size(), 1u);
    EXPECT_EQ(once.Plays, 1);
    // The source loops for ever, so the 3 read back can come only from the option, which overrides
    // the file's own count.
    const TRun looped = RunConverter(
        {"--columns", "6", "--loops", "3", "--format", format, ThreeColours(Dir, "three.gif"), "-o", out});
    ASSERT_EQ(looped.ExitCode, 0) << looped.Err.toStdString();
    EXPECT_EQ(ReadAnimation(out, format).Plays, 3);
}

// Here the values are the converter's format names, where an animated PNG is "apng"; the suite
// above uses file extensions.
INSTANTIATE_TEST_SUITE_P(Formats, AnimatedPictureTest, testing::Values("gif", "apng"));

TEST(Animation, ADamagedFrameIsRefusedAndNothingWritten)
{
    for (const char *kind : {"gif", "png"}) {
        const QTemporaryDir dir;
        const QByteArray whole = ReadFile(ThreeColours(dir, QStringLiteral("three.") + kind));
        const QString cut = dir.filePath(QStringLiteral("cut.") + kind);
        QFile file(cut);
        // In the animated PNG the 20 bytes dropped are the 12 of IEND, the 4 of the last fdAT's
        // checksum and 4 of its data, so the first two frames are still whole.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Into the last frame's image data.
        file.write(whole.left(whole.size() - 20));
        file.close();
        for (const char *format : {"cast", "gif", "apng", "html"}) {
            const QString out = dir.filePath(QStringLiteral("cut-out.") + format);
            const TRun run = RunConverter({"--columns", "6", "--format", format, cut, "-o", out});
            EXPECT_EQ(run.ExitCode, 1) << kind << format;
            EXPECT_TRUE(run.Err.contains("Frame 3 of the animation is cut short")) << run.Err.toStdString();
            // Two good frames come before the damaged one, so output written along the way would
            // leave a partial file behind.
            EXPECT_FALSE(QFile::exists(out)) << kind << format;
        }
    }
}

TEST(Animation, EachFrameToAFileOfItsOwnIsTheFrameConvertedAsAStill)
{
    const QTemporaryDir dir;
    const QString file = ThreeColours(dir, "three.gif");
    const TRun run = RunConverter({"--frames", "--columns", "6", "--output-dir", dir.filePath("out"), file});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // entryList sorts by name, and numbers padded to four digits keep that the order of the
    // frames.
    EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::Files),
              QStringList({"three-0001.txt", "three-0002.txt", "three-0003.txt"}));
    const QStringList stills = {"ff0000.png", "00ff00.png", "0000ff.png"};
    for (int i = 0; i < 3; ++i) {
        // Without -o the text goes to standard output, which has to equal the frame's file byte
        // for byte.
        const TRun still = RunConverter({"--columns", "6", dir.filePath(stills[i])});
        EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("out/three-000%1.txt").arg(i + 1))), still.Out) << i;
    }
}

TEST(Animation, AGifWithoutItsTrailerIsWholeAsBrowsersShowIt)
{
    const QTemporaryDir dir;
    const QByteArray whole = ReadFile(ThreeColours(dir, "three.gif"));
    // The last byte has to be the trailer, or chopping one byte would cut into a frame and test
    // something else.
    ASSERT_TRUE(whole.endsWith(';'));
    const QString open = dir.filePath("open.gif");
    QFile file(open);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(whole.chopped(1));
    file.close();
    const std::unique_ptr<TPictureFrames> frames = TPictureFrames::Open(open);
    ASSERT_TRUE(frames);
    int count = 0;
    while (frames->Next())
        ++count;
    EXPECT_EQ(count, 3);
}

TEST(Animation, ThroughAPipeTheFirstFrameIsTheStillItAlwaysWas)
{
    const QTemporaryDir dir;
    const QString animation = ThreeColours(dir, "three.gif");
    // A single red picture, equal to the animation's first frame, gives the output to expect.
    // Standard output is a pipe in both runs, so nothing is played.
    const QString still = MadeAnimation(dir, "red.gif", {"-size", "8x8", "xc:red"});
    const TRun animated = RunConverter({"--format", "ansi", "--columns", "6", animation});
    const TRun first = RunConverter({"--format", "ansi", "--columns", "6", still});
    ASSERT_EQ(animated.ExitCode, 0);
    EXPECT_EQ(animated.Out, first.Out);
}

// A square crossing a gradient, large enough at 48 columns for its rows of tiles to be cut into
// several stripes, with a still background and a moving part.
QString CrossingSquare(const QTemporaryDir &dir)
{
    QStringList arguments;
    for (int i = 0; i < 12; ++i) {
        const QString frame = dir.filePath(QStringLiteral("crossing%1.png").arg(i));
        QImage image(160, 160, QImage::Format_RGB32);
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 160; ++x)
                image.setPixel(x, y, qRgb(x, y, 255 - (x + y) / 2));
        // The square is 40 pixels wide and moves 10 to the right in each frame. In the last, with
        // i at 11, it covers columns 120 to 159 and just touches the edge, so setPixel never
        // leaves the picture.
        for (int y = 50; y < 90; ++y)
            for (int x = 10 + i * 10; x < 50 + i * 10; ++x)
                image.setPixel(x, y, qRgb(250, 240, 20));
        EXPECT_TRUE(image.save(frame));
        arguments << "-delay" << "10" << frame;
    }
    return MadeAnimation(dir, "crossing.gif", arguments << "-loop" << "0");
}

TEST(Animation, EveryModeGivesTheSameFramesOnAnyNumberOfThreads)
{
    const QTemporaryDir dir;
    const QString file = CrossingSquare(dir);
    const QStringList modes[] = {{"--symbols", "blocks", "--match", "shape", "--color"},
                                 {"--match", "shape"},
                                 {"--match", "shape", "--symbols", "braille", "--mono"},
                                 {"--color"},
                                 {"--cells", "--color"},
                                 {"--match", "detail", "--color"},
                                 {"--dither", "diffusion", "--match", "shape", "--color"}};
    for (const QStringList &mode : modes) {
        const QStringList look = mode + QStringList{"--columns", "48", "--format", "cast", file};
        // No output file is named, so the cast arrives on standard output and the runs can be
        // compared byte by byte, escape sequences and times included.
        const TRun one = RunConverter(look + QStringList{"--jobs", "1"});
        ASSERT_EQ(one.ExitCode, 0) << one.Err.toStdString();
        for (const char *jobs : {"2", "5"}) {
            const TRun many = RunConverter(look + QStringList{"--jobs", jobs});
            EXPECT_EQ(many.Out, one.Out) << mode.join(' ').toStdString() << " on " << jobs;
        }
    }
}

// The script's data of an animation's page: the frames as the page plays them.
QJsonArray PageFrames(const QByteArray &page)
{
    // Adding 4 skips the line break and "F=" and lands on the opening bracket; the 1 added to the
    // end takes in the closing one. What lies between is parsed as JSON, and a page without it
    // gives an empty array.
    const qsizetype start = page.indexOf("\r\nF=[") + 4;
    const qsizetype end = page.indexOf("],\r\nP=", start) + 1;
    return QJsonDocument::fromJson(page.mid(start, end - start)).array();
}

// The page without the lines that tell when it was made, or what plays it.
QByteArray WithoutDateOrScript(QByteArray page)
{
    const qsizetype created = page.indexOf("<!-- Created on");
    page.remove(created, page.indexOf('\n', created) + 1 - created);
    const qsizetype script = page.indexOf("    <SCRIPT>");
    // The still's page has no script and passes unchanged. The 11 is the length of the closing tag
    // with its line break, so the whole element goes.
    if (script >= 0)
        page.remove(script, page.indexOf("</SCRIPT>\r\n", script) + 11 - script);
    return page;
}

TEST(Animation, AnAnimationsPageHasEveryFrameWithItsDelayAndShowsTheFirstAsItsStill)
{
    const QTemporaryDir dir;
    const QString file = ThreeColours(dir, "three.gif");
    const QStringList look = {"--columns", "6", "--color", "--format", "html"};
    const TRun run = RunConverter(look + QStringList{file, "-o", dir.filePath("three.htm")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QByteArray page = ReadFile(dir.filePath("three.htm"));
    // Each entry is an array with the delay in milliseconds first and the frame's changes after
    // it.
    const QJsonArray frames = PageFrames(page);
    ASSERT_EQ(frames.size(), 3) << page.toStdString();
    const int delays[] = {100, 200, 300};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(frames[i].toArray()[0].toInt(), delays[i]) << i;
        // Each frame of one colour changes every cell of the one before.
        EXPECT_GT(frames[i].toArray().size(), 2) << i;
    }
    EXPECT_TRUE(page.contains("\r\nP=0;"));
    const TRun still = RunConverter(look + QStringList{dir.filePath("ff0000.png")});
    // Apart from date and script the page has to equal that of the first colour's still, so it
    // shows the first frame even where no script runs.
    EXPECT_EQ(WithoutDateOrScript(page), WithoutDateOrScript(still.Out));
    // A still GIF among animations has the page it always had.
    const QString red = MadeAnimation(dir, "red.gif", {"-size", "8x8", "xc:red"});
    // One run with two files: the loops asked for reach the animation's page, while the
    // single-frame GIF must get neither a script nor a loop count.
    const TRun both = RunConverter(look + QStringList{"--loops", "2", file, red, "--output-dir", dir.filePath("out")});
    ASSERT_EQ(both.ExitCode, 0) << both.Err.toStdString();
    EXPECT_TRUE(ReadFile(dir.filePath("out/three.htm")).contains("\r\nP=2;"));
    const QByteArray redPage = ReadFile(dir.filePath("out/red.htm"));
    EXPECT_FALSE(redPage.contains("<SCRIPT>"));
    EXPECT_EQ(WithoutDateOrScript(redPage), WithoutDateOrScript(RunConverter(look + QStringList{red}).Out));
}

struct TPlayed {
    QByteArray Shown;
    // The raw status from waitpid, to be taken apart with WIFEXITED, WIFSIGNALED and the macros
    // that go with them.
    int Status = 0;
};

// Plays the animation on a terminal of 40 columns and 20 rows and, once a few frames are shown,
// does `act` to the process and its terminal.
TPlayed PlayInTerminal(const QStringList &arguments, const std::function<void(pid_t, int)> &act)
{
    std::vector<QByteArray> strings{SKRIBLY_CONVERT_EXE};
    for (const QString &a : arguments)
        strings.push_back(a.toLocal8Bit());
    // The array holds bare pointers into the strings, so the strings are completed first and not
    // touched again before execve. It ends with a null pointer, as execve demands; the environment
    // is built alike.
    std::vector<char *> argv;
    for (QByteArray &s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    // Terminal type and colour support are fixed here, so the result does not depend on the
    // terminal the tests are started from.
    QProcessEnvironment env = ConverterEnvironment({{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}});
    std::vector<QByteArray> variables;
    for (const QString &e : env.toStringList())
        variables.push_back(e.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    termios raw{};
    // Raw mode keeps the terminal from echoing and from turning line feeds into CR LF, so what is
    // read is exactly what the converter wrote.
    cfmakeraw(&raw);
    winsize size{};
    size.ws_col = 40;
    size.ws_row = 20;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, &raw, &size);
    // Between fork and exec the child makes only plain system calls, its arguments and environment
    // having been prepared before. Errors go to /dev/null to keep them out of the picture, and
    // _exit leaves without running the test program's own cleanup.
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    TPlayed played;
    // Without an action there is nothing to wait for, and the loop only collects output until the
    // process ends.
    bool sent = !act;
    char piece[4096];
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        // Half a minute without output ends the reading, so a converter that hangs does not block
        // here.
        if (poll(&ready, 1, 30000) <= 0)
            break;
        const ssize_t count = read(master, piece, sizeof piece);
        // On Linux reading fails with an error, not with 0, once the process has closed its side
        // of the terminal, so both count as the normal end.
        if (count <= 0)
            break;
        // The search below looks at everything shown so far, since a sequence may be split between
        // two reads.
        played.Shown.append(piece, count);
        // The second frame's changes begin with the move back to the picture's top.
        if (!sent && played.Shown.count("\x1b[?25l") == 1 && played.Shown.indexOf("A\r") > 0) {
            act(pid, master);
            sent = true;
        }
    }
    // Closing this side hangs up the terminal, so a process still running gets SIGHUP before it is
    // waited for. Waiting also keeps it from staying behind as a zombie.
    close(master);
    waitpid(pid, &played.Status, 0);
    return played;
}

// Sends the process `signal` once a few frames are shown (none: lets it end by itself).
TPlayed PlayInTerminal(const QStringList &arguments, int signal)
{
    // An empty function tells the other overload that there is nothing to do.
    if (signal == 0)
        return PlayInTerminal(arguments, std::function<void(pid_t, int)>());
    return PlayInTerminal(arguments, [signal](pid_t pid, int) { kill(pid, signal); });
}

// The width in characters of the first line drawn from `from` on.
int LineWidth(const QByteArray &shown, qsizetype from)
{
    QString line = QString::fromUtf8(shown.mid(from));
    // Without a newline indexOf gives -1, and left(-1) keeps the whole string.
    line = line.left(line.indexOf('\n'));
    // Colour and cursor sequences take no room on the screen and are removed before counting: a
    // red "AB" followed by a reset is 2 wide.
    line.remove(QRegularExpression("\x1b\\[[0-9;?]*[A-Za-z]"));
    // Counted in code points, because a character beyond the 16-bit range takes two units in a
    // QString.
    return int(line.toUcs4().size());
}

// The width of the first line drawn after the screen was last cleared.
int WidthAfterLastClear(const QByteArray &shown)
{
    const qsizetype clear = shown.lastIndexOf("\x1b[2J");
    // The clear sequence is 4 bytes long, and the line starts behind it. The -1 for a screen never
    // cleared fails the callers' checks.
    return clear < 0 ? -1 : LineWidth(shown, clear + 4);
}

TEST(Animation, AfterTheTerminalChangesSizeThePictureIsDrawnWholeFittingItWhereItFitTheTerminal)
{
    const QTemporaryDir dir;
    const QString file = ThreeColours(dir, "three.gif");
    // Setting the size from the master side makes the kernel send SIGWINCH to the program in the
    // terminal, as when a user drags a window smaller.
    const auto narrower = [](pid_t, int master) {
        winsize size{};
        size.ws_col = 24;
        size.ws_row = 14;
        ioctl(master, TIOCSWINSZ, &size);
    };
    // Three plays of 0.6 seconds leave time to draw again after the change and then end by
    // themselves, giving exit status 0.
    const TPlayed fitted = PlayInTerminal({"--loops", "3", file}, narrower);
    EXPECT_TRUE(WIFEXITED(fitted.Status) && WEXITSTATUS(fitted.Status) == 0);
    // The first drawing has to be wider than 24 columns, or the fit checked below would prove
    // nothing.
    EXPECT_GT(LineWidth(fitted.Shown, 0), 24);
    const int width = WidthAfterLastClear(fitted.Shown);
    EXPECT_GT(width, 0);
    EXPECT_LE(width, 24);
    EXPECT_TRUE(fitted.Shown.endsWith("\x1b[0m\x1b[?25h"));
    // Columns asked for stay; the screen is still drawn again whole.
    const TPlayed fixed = PlayInTerminal({"--loops", "3", "--columns", "30", file}, narrower);
    // The 30 columns asked for are kept although the terminal now has only 24.
    EXPECT_EQ(WidthAfterLastClear(fixed.Shown), 30);
    EXPECT_TRUE(fixed.Shown.endsWith("\x1b[0m\x1b[?25h"));
}

TEST(Animation, ATerminalIsLeftAsItWasWhenThePlayingStopsOrEnds)
{
    const QTemporaryDir dir;
    const QString file = ThreeColours(dir, "three.gif");
    for (const int signal : {SIGINT, SIGTERM, 0}) {
        // The GIF loops for ever, so with a signal only that signal can end the playing; without
        // one the loops are limited to 2 so that it ends.
        const QStringList arguments = signal ? QStringList{file} : QStringList{"--loops", "2", file};
        const TPlayed played = PlayInTerminal(arguments, signal);
        EXPECT_TRUE(played.Shown.startsWith("\x1b[?25l")) << signal;
        // The last bytes reset the colours and show the cursor again, whichever way the playing
        // ended.
        EXPECT_TRUE(played.Shown.endsWith("\x1b[0m\x1b[?25h")) << signal;
        if (signal) {
            // After tidying up the process has to die of the signal itself rather than exit with a
            // code, so that a shell that started it sees the interruption.
            EXPECT_TRUE(WIFSIGNALED(played.Status) && WTERMSIG(played.Status) == signal) << signal;
        } else {
            EXPECT_TRUE(WIFEXITED(played.Status) && WEXITSTATUS(played.Status) == 0);
        }
    }
}

TEST(Animation, OnATerminalWithAnimateOffTheFirstFrameIsAStill)
{
    const QTemporaryDir dir;
    const QString file = ThreeColours(dir, "three.gif");
    const TPlayed played = PlayInTerminal({"--animate", "off", file}, 0);
    // Playing begins by hiding the cursor, so the absence of that sequence shows that nothing was
    // played. The process has to end by itself, although the file loops for ever.
    EXPECT_FALSE(played.Shown.contains("\x1b[?25l"));
    EXPECT_TRUE(WIFEXITED(played.Status) && WEXITSTATUS(played.Status) == 0);
}

} // namespace
