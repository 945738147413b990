// A picture scaled while it is decoded, a JPEG decoded at a smaller size first, against the same
// picture decoded whole and scaled with the same filter, for each kind of JPEG file.
#include "cell_scaling.h"
#include "decoded_picture.h"
#include "picture_lines.h"
#include "tile_scaling.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <jpeglib.h>
#include <gtest/gtest.h>

namespace {

enum class TJpegKind { Baseline420, Baseline444, Grey, Progressive420 };

// Soft shading with a sharp-edged disc on it, so that both smooth parts and edges are compared.
std::vector<uchar> Samples(int width, int height, int components)
{
    std::vector<uchar> samples;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = x - width * 0.4, dy = y - height * 0.55;
            const bool disc = dx * dx + dy * dy < 0.09 * width * width;
            const int red = disc ? 230 : x * 255 / width;
            const int green = disc ? 30 : y * 255 / height;
            const int blue = int(128 + 100 * std::sin(x * 0.02 + y * 0.03));
            if (components == 1)
                samples.push_back(uchar((red + green + blue) / 3));
            else
                samples.insert(samples.end(), {uchar(red), uchar(green), uchar(blue)});
        }
    }
    return samples;
}

QByteArray WriteJpeg(TJpegKind kind, int width, int height)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &bytes, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    const bool grey = kind == TJpegKind::Grey;
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    if (kind == TJpegKind::Baseline444)
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    if (kind == TJpegKind::Progressive420)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const std::vector<uchar> samples = Samples(width, height, info.input_components);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uchar *>(samples.data()) + size_t(info.next_scanline) * width * info.input_components;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray file(reinterpret_cast<const char *>(bytes), qsizetype(size));
    std::free(bytes);
    return file;
}

int Channel(quint32 pixel, int channel)
{
    return int(pixel >> (8 * channel)) & 0xff;
}

TRgbPicture Scaled(const QString &file, QSize cells, QSize cellSize, bool reduce, QSize &decoded)
{
    std::unique_ptr<TPictureLines> lines = TPictureLines::Open(file);
    if (!lines)
        return {};
    const QSizeF area = lines->Size();
    const double scale = reduce ? lines->ReduceTo(ScaledPictureSize(cells, cellSize)) : 1;
    decoded = lines->Size();
    TDecodedPicture picture(*lines);
    TRgbPicture scaled = ScaleToCells(*picture.Bands(), area * scale, cells, cellSize);
    EXPECT_TRUE(lines->Finish());
    return scaled;
}

struct TKindCase {
    TJpegKind Kind;
    const char *Name;
};
const TKindCase kKinds[] = {{TJpegKind::Baseline420, "4:2:0"},
                            {TJpegKind::Baseline444, "4:4:4"},
                            {TJpegKind::Grey, "grey"},
                            {TJpegKind::Progressive420, "progressive"}};

QString WriteJpegFile(const QTemporaryDir &dir, TJpegKind kind)
{
    const QString file = dir.filePath(QStringLiteral("%1.jpg").arg(int(kind)));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(WriteJpeg(kind, 1001, 747)) <= 0)
        return {};
    return file;
}

TEST(ScaledPicturesTest, EachKindOfJpegDecodedSmallerScalesAsTheWholePictureDoes)
{
    QTemporaryDir dir;
    const QSize cellSize(8, 13);
    for (const TKindCase &kind : kKinds) {
        SCOPED_TRACE(kind.Name);
        const QString file = WriteJpegFile(dir, kind.Kind);
        ASSERT_FALSE(file.isEmpty());
        // 25 x 11 characters: 225 x 154 pixels, a quarter of the picture's 1001 x 747 at least.
        const QSize cells = CellCount(QSize(1001, 747), 25, 0, QSizeF(8, 13));
        ASSERT_EQ(cells, QSize(25, 11));
        QSize whole, reduced;
        const TRgbPicture expected = Scaled(file, cells, cellSize, false, whole);
        const TRgbPicture actual = Scaled(file, cells, cellSize, true, reduced);
        EXPECT_EQ(whole, QSize(1001, 747));
        EXPECT_EQ(reduced, QSize(251, 187)) << "decoded at a quarter of its size";
        ASSERT_EQ(actual.Size(), QSize(225, 154));
        ASSERT_EQ(expected.Size(), actual.Size());
        double total = 0;
        int worst = 0;
        for (int y = 0; y < 154; ++y) {
            for (int x = 0; x < 225; ++x) {
                for (int channel = 0; channel < 3; ++channel) {
                    const int difference = std::abs(Channel(actual.Pixels().Line(y)[x], channel) -
                                                    Channel(expected.Pixels().Line(y)[x], channel));
                    total += difference;
                    worst = std::max(worst, difference);
                }
            }
        }
        // Decoded smaller, a sharp edge is softened by the transform rather than averaged: single
        // pixels there differ, while a picture shifted by a pixel of the reduced size would differ
        // by more than 1 on average.
        EXPECT_LT(total / (225 * 154 * 3), 1.0);
        EXPECT_LE(worst, 64);
    }
}

// A classic run reads only each tile's mean, so the picture is decoded as small as still gives
// eight pixels a cell: each tile's mean stays within a few levels of the whole picture's.
TEST(ScaledPicturesTest, EachKindOfJpegDecodedForTileMeansKeepsTheMeans)
{
    QTemporaryDir dir;
    const QSize cellSize(8, 13);
    const QSize cells(25, 11);
    const TTileScaling &means = TileScalingFor({}, nullptr);
    for (const TKindCase &kind : kKinds) {
        SCOPED_TRACE(kind.Name);
        const QString file = WriteJpegFile(dir, kind.Kind);
        ASSERT_FALSE(file.isEmpty());
        QSize whole, reduced;
        const TRgbPicture expected = Scaled(file, cells, QSize(0, 0), false, whole);
        std::unique_ptr<TPictureLines> lines = TPictureLines::Open(file);
        ASSERT_TRUE(lines);
        const QSizeF area = lines->Size();
        const double scale = lines->ReduceTo(means.LeastSize(cells, cellSize));
        EXPECT_EQ(lines->Size(), QSize(251, 187)) << "decoded at a quarter of its size";
        TDecodedPicture picture(*lines);
        const TRgbPicture actual = means.Scale(*picture.Bands(), area * scale, cells, cellSize)->Pixels();
        EXPECT_TRUE(lines->Finish());
        ASSERT_EQ(actual.Size(), QSize(25 * 9, 11 * 14));
        double total = 0;
        int worst = 0;
        for (int row = 0; row < cells.height(); ++row) {
            for (int column = 0; column < cells.width(); ++column) {
                const quint32 mean = expected.Pixels().Line(row)[column];
                for (int y = row * 14; y < row * 14 + 14; ++y) {
                    for (int x = column * 9; x < column * 9 + 9; ++x) {
                        for (int channel = 0; channel < 3; ++channel) {
                            const int difference =
                                std::abs(Channel(actual.Pixels().Line(y)[x], channel) - Channel(mean, channel));
                            total += difference;
                            worst = std::max(worst, difference);
                        }
                    }
                }
            }
        }
        EXPECT_LT(total / (225 * 154 * 3), 0.2);
        EXPECT_LE(worst, 3);
    }
}

} // namespace
