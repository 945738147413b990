// The reduced JPEG decoder against libjpeg's full-size pixels averaged over what each reduced pixel
// stands for; its two threads against one; and damaged files.
#include "jpeg_reduced.h"
#include "test_jpeg.h"

#include <QByteArray>
#include <cmath>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>
#include <gtest/gtest.h>

namespace {

// libjpeg's pixels at full size, as 32-bit RGB, colour sampled more coarsely than brightness
// repeated rather than smoothed: a reduced picture stands for each sample's area alone.
std::vector<quint32> FullSize(const QByteArray &file, int &width, int &height)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const uchar *>(file.constData()), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRX;
    info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&info);
    width = int(info.output_width);
    height = int(info.output_height);
    std::vector<quint32> pixels(size_t(width) * size_t(height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = reinterpret_cast<uchar *>(pixels.data() + size_t(info.output_scanline) * size_t(width));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return pixels;
}

struct TDecoded {
    bool Read = false;
    bool Finished = false;
    qint64 Ahead = 0;
    int Width = 0, Height = 0;
    std::vector<quint32> Pixels;
};

// `secondFrom`, where the second thread starts as a share of the codes; the decoder's own choice
// where negative.
TDecoded Decode(const QByteArray &file, int eighths, bool split, double secondFrom = -1)
{
    TDecoded decoded;
    std::unique_ptr<TReducedJpeg> decoder =
        TReducedJpeg::Open(reinterpret_cast<const uchar *>(file.constData()), file.size(), eighths);
    if (!decoder)
        return decoded;
    decoded.Width = decoder->Width();
    decoded.Height = decoder->Height();
    decoded.Pixels.resize(size_t(decoded.Width) * size_t(decoded.Height));
    if (secondFrom >= 0)
        decoder->StartSecondReaderAt(secondFrom);
    decoder->Start(split);
    decoded.Read = true;
    // In bands of 5 lines, as a run asks for them.
    for (int top = 0; top < decoded.Height && decoded.Read; top += 5)
        decoded.Read = decoder->ReadLines(reinterpret_cast<uchar *>(decoded.Pixels.data() + size_t(top) * size_t(decoded.Width)),
                                          qsizetype(decoded.Width) * 4, std::min(5, decoded.Height - top));
    decoded.Finished = decoded.Read && decoder->Finish();
    decoded.Ahead = decoder->McusReadAhead();
    return decoded;
}

int Channel(quint32 pixel, int channel)
{
    return int(pixel >> (8 * channel)) & 0xff;
}

struct TKindCase {
    TJpegKind Kind;
    const char *Name;
};
const TKindCase kKinds[] = {{TJpegKind::Ycc420, "4:2:0"}, {TJpegKind::Ycc422, "4:2:2"}, {TJpegKind::Ycc444, "4:4:4"},
                            {TJpegKind::Grey, "grey"},    {TJpegKind::Rgb, "RGB"}};

// Each reduced pixel is the mean of the full-size pixels it stands for, worked out from the
// coefficients before libjpeg rounds and clamps each pixel: within a few levels of libjpeg's
// pixels averaged, on average far closer. Coarsely sampled colour rings more at the disc's edge,
// where single full-size pixels clamp at 0 or 255 and their mean strays further.
TEST(ReducedJpegTest, EachKindAtEachScaleGivesTheMeansOfTheFullSizePixels)
{
    for (const TKindCase &kind : kKinds) {
        const QByteArray file = WriteTestJpeg(kind.Kind, 203, 150);
        int width = 0, height = 0;
        const std::vector<quint32> full = FullSize(file, width, height);
        for (const int eighths : {1, 2, 4}) {
            SCOPED_TRACE(std::string(kind.Name) + " at " + std::to_string(eighths) + "/8");
            const TDecoded reduced = Decode(file, eighths, false);
            ASSERT_TRUE(reduced.Finished);
            const int span = 8 / eighths;
            EXPECT_EQ(reduced.Width, (width + span - 1) / span);
            EXPECT_EQ(reduced.Height, (height + span - 1) / span);
            double total = 0;
            int worst = 0;
            // Whole spans only: the last column and row stand for the picture's edge.
            for (int y = 0; y + 1 < reduced.Height; ++y) {
                for (int x = 0; x + 1 < reduced.Width; ++x) {
                    for (int channel = 0; channel < 3; ++channel) {
                        int sum = 0;
                        for (int v = 0; v < span; ++v)
                            for (int u = 0; u < span; ++u)
                                sum += Channel(full[size_t(y * span + v) * size_t(width) + size_t(x * span + u)], channel);
                        const double mean = double(sum) / (span * span);
                        const double difference =
                            std::abs(Channel(reduced.Pixels[size_t(y) * size_t(reduced.Width) + size_t(x)], channel) - mean);
                        total += difference;
                        worst = std::max(worst, int(std::lround(difference)));
                    }
                }
            }
            const double average = total / ((reduced.Width - 1) * (reduced.Height - 1) * 3);
            const bool coarseColour = kind.Kind == TJpegKind::Ycc420 || kind.Kind == TJpegKind::Ycc422;
            EXPECT_LT(average, 0.6);
            EXPECT_LE(worst, coarseColour ? 12 : 3);
        }
    }
}

// Restart markers and progressive scans code the same coefficients in another way: the reduced
// pixels are those of the file coded in one scan, to the bit, whatever the scale.
TEST(ReducedJpegTest, ProgressiveAndRestartMarkedFilesGiveTheBaselinePixels)
{
    struct TCodingCase {
        TJpegCoding Coding;
        const char *Name;
    };
    const TCodingCase codings[] = {{{true, 0}, "progressive"},
                                   {{false, 1}, "a restart after every group"},
                                   {{false, 7}, "a restart after every 7 groups"},
                                   {{true, 5}, "progressive, a restart after every 5 groups"}};
    for (const TKindCase &kind : kKinds) {
        for (const bool grain : {false, true}) {
            const QByteArray baseline = WriteTestJpeg(kind.Kind, 203, 150, grain);
            for (const TCodingCase &coding : codings) {
                const QByteArray file = WriteTestJpeg(kind.Kind, 203, 150, grain, coding.Coding);
                for (const int eighths : {1, 2, 4}) {
                    SCOPED_TRACE(std::string(kind.Name) + (grain ? " with grain, " : ", ") + coding.Name + ", at " +
                                 std::to_string(eighths) + "/8");
                    const TDecoded expected = Decode(baseline, eighths, false);
                    const TDecoded decoded = Decode(file, eighths, false);
                    ASSERT_TRUE(expected.Finished);
                    ASSERT_TRUE(decoded.Finished);
                    EXPECT_EQ(decoded.Width, expected.Width);
                    EXPECT_EQ(decoded.Height, expected.Height);
                    EXPECT_TRUE(decoded.Pixels == expected.Pixels);
                }
            }
        }
    }
}

// A picture dense with codes, as a photo is, so that the second thread has codes to fall into
// step with: both threads give the picture one thread gives, and the second one's reading is used,
// wherever it starts and however late it is scheduled (the first waits for it where it is behind).
TEST(ReducedJpegTest, TwoThreadsGiveWhatOneGives)
{
    for (const TJpegKind kind : {TJpegKind::Ycc420, TJpegKind::Ycc444, TJpegKind::Grey}) {
        const QByteArray file = WriteTestJpeg(kind, 1203, 901, true);
        for (const int eighths : {1, 4}) {
            const TDecoded alone = Decode(file, eighths, false);
            ASSERT_TRUE(alone.Finished);
            EXPECT_EQ(alone.Ahead, 0);
            for (const double secondFrom : {0.2, 0.44, 0.8}) {
                SCOPED_TRACE(std::to_string(eighths) + "/8, the second thread from " + std::to_string(secondFrom));
                const TDecoded split = Decode(file, eighths, true, secondFrom);
                ASSERT_TRUE(split.Finished);
                EXPECT_GT(split.Ahead, 0) << "the second thread's reading was of no use";
                EXPECT_TRUE(split.Pixels == alone.Pixels);
            }
        }
    }
    // A progressive file's scans shared out between the threads, with restart markers or without.
    for (const TJpegCoding coding : {TJpegCoding{true, 0}, TJpegCoding{true, 3}}) {
        const QByteArray file = WriteTestJpeg(TJpegKind::Ycc420, 1203, 901, true, coding);
        for (const int eighths : {1, 4}) {
            SCOPED_TRACE("progressive at " + std::to_string(eighths) + "/8");
            const TDecoded alone = Decode(file, eighths, false);
            const TDecoded split = Decode(file, eighths, true);
            ASSERT_TRUE(alone.Finished);
            ASSERT_TRUE(split.Finished);
            EXPECT_TRUE(split.Pixels == alone.Pixels);
        }
    }
}

// What libjpeg would warn about fails the lines or their end, as its warnings do, with one thread
// or two; files of a kind not taken here are left to libjpeg.
TEST(ReducedJpegTest, DamagedFilesFailAndOtherKindsAreLeftToLibjpeg)
{
    const QByteArray file = WriteTestJpeg(TJpegKind::Ycc444, 1203, 901, true);
    const qsizetype end = file.size() - 2; // the end-of-picture marker
    const qsizetype middle = file.size() * 3 / 4;

    QByteArray ones = file; // all-one bits, which no code is
    for (qsizetype i = middle; i < middle + 64; i += 2) {
        ones[i] = char(0xff);
        ones[i + 1] = 0;
    }
    QByteArray extra = file; // a byte of data past the last block
    extra.insert(end, char(0x55));
    QByteArray shortened = file.left(end); // no end-of-picture marker
    QByteArray restart = file;             // a restart marker the header did not announce
    restart[middle] = char(0xff);
    restart[middle + 1] = char(0xd3);
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split ? "two threads" : "one thread");
        EXPECT_TRUE(Decode(file, 2, split).Finished);
        EXPECT_FALSE(Decode(ones, 2, split).Finished);
        EXPECT_FALSE(Decode(extra, 2, split).Finished);
    }
    const auto taken = [](const QByteArray &bytes) {
        return TReducedJpeg::Open(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size(), 2) != nullptr;
    };
    EXPECT_FALSE(taken(shortened));
    EXPECT_FALSE(taken(restart));
    EXPECT_FALSE(taken(file.left(300)));
}

// Where the n-th marker with this code starts, or -1.
qsizetype MarkerAt(const QByteArray &file, uchar code, int n)
{
    qsizetype at = -1;
    for (int i = 0; i <= n; ++i)
        if ((at = file.indexOf(QByteArray("\xff") + char(code), at + 1)) < 0)
            return -1;
    return at;
}

// A progressive file, or one with restart markers, damaged in its codes fails on one thread and on
// two; one whose scans libjpeg would refuse or warn about, or that ends before its last, is left
// to libjpeg.
TEST(ReducedJpegTest, DamagedProgressiveAndRestartMarkedFilesFail)
{
    const QByteArray progressive = WriteTestJpeg(TJpegKind::Ycc420, 1203, 901, true, {true, 0});
    const qsizetype lastScan = MarkerAt(progressive, 0xda, 9);
    ASSERT_GT(lastScan, 0);
    QByteArray ones = progressive; // all-one bits in the last scan, which no code is
    for (qsizetype i = lastScan + 200; i < lastScan + 264; i += 2) {
        ones[i] = char(0xff);
        ones[i + 1] = 0;
    }
    QByteArray extra = progressive; // a byte of data past the codes of the last scan
    extra.insert(progressive.size() - 2, char(0x55));
    QByteArray restart = progressive; // a restart marker the header did not announce
    restart[lastScan + 400] = char(0xff);
    restart[lastScan + 401] = char(0xd0);

    const QByteArray marked = WriteTestJpeg(TJpegKind::Ycc444, 1203, 901, true, {false, 5});
    QByteArray misnumbered = marked; // the fourth restart marker numbered as the fifth
    misnumbered[MarkerAt(marked, 0xd3, 0) + 1] = char(0xd4);
    QByteArray missing = marked; // an interval's marker turned into data
    missing[MarkerAt(marked, 0xd2, 0) + 1] = 0;
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split ? "two threads" : "one thread");
        EXPECT_TRUE(Decode(progressive, 1, split).Finished);
        EXPECT_TRUE(Decode(marked, 1, split).Finished);
        const std::pair<const char *, const QByteArray &> damaged[] = {
            {"all-one bits", ones},          {"extra data", extra},          {"an unannounced restart", restart},
            {"a misnumbered restart", misnumbered}, {"a missing restart", missing}};
        for (const auto &[name, bytes] : damaged)
            for (const int eighths : {1, 4}) {
                const TDecoded decoded = Decode(bytes, eighths, split);
                EXPECT_TRUE(decoded.Width > 0 && !decoded.Finished) << name << " at " << eighths << "/8";
            }
    }

    QByteArray bogus = progressive; // a refining scan that refines no bit coded before
    const qsizetype header = MarkerAt(progressive, 0xda, 5);
    bogus[header + 2 + (uchar(bogus[header + 2]) << 8 | uchar(bogus[header + 3])) - 1] = char(0x43);
    QByteArray between = progressive; // a byte that is no marker between two scans' markers
    between.insert(MarkerAt(progressive, 0xda, 3), char(0x55));
    QByteArray tables = progressive; // new quantisation tables between the scans
    const qsizetype quant = MarkerAt(progressive, 0xdb, 0);
    tables.insert(MarkerAt(progressive, 0xda, 4),
                  progressive.mid(quant, 2 + (uchar(progressive[quant + 2]) << 8 | uchar(progressive[quant + 3]))));
    const auto taken = [](const QByteArray &bytes) {
        return TReducedJpeg::Open(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size(), 2) != nullptr;
    };
    EXPECT_TRUE(taken(progressive));
    EXPECT_FALSE(taken(bogus));
    EXPECT_FALSE(taken(tables));
    EXPECT_FALSE(taken(between));
    EXPECT_FALSE(taken(progressive.left(progressive.size() * 3 / 4)));
    EXPECT_FALSE(taken(progressive.left(progressive.size() - 2)));
}

} // namespace
