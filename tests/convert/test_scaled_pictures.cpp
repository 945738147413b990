// A picture scaled while it is decoded, a JPEG decoded at a smaller size first, against the same
// picture decoded whole and scaled with the same filter, for each kind of JPEG file.
#include "cell_scaling.h"
#include "decoded_picture.h"
#include "picture_lines.h"
#include "test_jpeg.h"
#include "tile_scaling.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <jpeglib.h>
#include <gtest/gtest.h>

namespace {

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
const TKindCase kKinds[] = {{TJpegKind::Ycc420, "4:2:0"},
                            {TJpegKind::Ycc444, "4:4:4"},
                            {TJpegKind::Grey, "grey"},
                            {TJpegKind::Progressive420, "progressive"}};

QString WriteJpegFile(const QTemporaryDir &dir, TJpegKind kind)
{
    const QString file = dir.filePath(QStringLiteral("%1.jpg").arg(int(kind)));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(WriteTestJpeg(kind, 1001, 747)) <= 0)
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
