// Animated pictures of the text: palettes for GIF frames, and the rectangle each frame changes.
#include "animation_picture.h"
#include "gif_encoder.h"

#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// Takes the widest gap of the three channels, not their sum, and ignores alpha: (200, 10, 10)
// against white is 245.
int Distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Finds the nearest palette entry for each pixel and returns the largest of those distances, so
// one badly served pixel decides the result.
int WorstDistance(const QImage &picture, const std::vector<QRgb> &palette)
{
    int worst = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // No distance exceeds 255, so an empty palette scores the worst value instead of
            // passing.
            int nearest = 255;
            for (const QRgb entry : palette)
                nearest = std::min(nearest, Distance(entry, picture.pixel(x, y)));
            worst = std::max(worst, nearest);
        }
    return worst;
}

TEST(AnimationPicture, APictureOfFewColoursKeepsThemExactly)
{
    QImage picture(16, 4, QImage::Format_RGB32);
    // Red tells the 16 columns apart and blue the 4 rows, which makes 64 colours; the channels
    // stay within 0 to 255.
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 4; ++y)
            picture.setPixel(x, y, qRgb(x * 16, 255 - x * 16, y * 60));
    const std::vector<QRgb> palette = PaletteOf(picture);
    EXPECT_EQ(palette.size(), 64u);
    EXPECT_EQ(WorstDistance(picture, palette), 0);
}

TEST(AnimationPicture, APictureOfManyColoursGetsTwoHundredAndFiftySixNearOnes)
{
    // 4096 colours, evenly spread: boxes of 16 would leave each channel within about 16 levels.
    QImage picture(64, 64, QImage::Format_RGB32);
    // Red and green alone make each pixel's colour unique, and the largest blue is (63 + 63) * 2 =
    // 252.
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 64; ++y)
            picture.setPixel(x, y, qRgb(x * 4, y * 4, (x + y) * 2));
    const std::vector<QRgb> palette = PaletteOf(picture);
    EXPECT_EQ(palette.size(), 256u);
    // The set drops duplicates, so a palette padded with repeated entries fails here.
    EXPECT_EQ(std::set<QRgb>(palette.begin(), palette.end()).size(), 256u);
    EXPECT_LE(WorstDistance(picture, palette), 24);
}

TEST(AnimationPicture, TheChangedRectangleHoldsEveryChangedPixelAndNoMore)
{
    // In the third case neither corner of the rectangle is itself a changed pixel: columns 1 to 6
    // and rows 1 to 5 come from different points.
    const struct {
        std::vector<QPoint> Changed;
        QRect Rect;
    } cases[] = {
        {{}, QRect()},
        {{{3, 2}}, QRect(3, 2, 1, 1)},
        {{{1, 5}, {6, 1}}, QRect(QPoint(1, 1), QPoint(6, 5))},
        {{{0, 0}, {7, 7}}, QRect(0, 0, 8, 8)},
    };
    QImage before(8, 8, QImage::Format_RGB32);
    before.fill(Qt::white);
    for (const auto &c : cases) {
        // Each case starts from a fresh copy, so pixels changed by one do not widen the next one's
        // rectangle.
        QImage after = before.copy();
        for (const QPoint p : c.Changed)
            after.setPixel(p, qRgb(0, 0, 0));
        EXPECT_EQ(ChangedRect(before, after), c.Rect) << c.Changed.size();
    }
}

TEST(AnimationPicture, AGifOfFramesReadsBackWithTheirPicturesDelaysAndLoops)
{
    QImage first(10, 6, QImage::Format_RGB32), second(10, 6, QImage::Format_RGB32);
    first.fill(Qt::white);
    second.fill(Qt::white);
    second.setPixel(4, 3, qRgb(200, 10, 10));
    const std::unique_ptr<TAnimationEncoder> encoder = NewAnimationEncoder(TAnimationFormat::Gif, 0);
    encoder->Add(first, 120);
    encoder->Add(second, 250);
    // Repeats the picture before it: nothing changes, yet it must still count as a frame with its
    // own delay.
    encoder->Add(second, 40);
    QByteArray bytes = encoder->Finish();
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "gif");
    EXPECT_EQ(reader.imageCount(), 3);
    // Qt reports -1 for endless looping, which is what the encoder's loop count of 0 must produce.
    EXPECT_EQ(reader.loopCount(), -1);
    const struct {
        const QImage &Picture;
        int DelayMs;
    } expected[] = {{first, 120}, {second, 250}, {second, 40}};
    for (const auto &e : expected) {
        const QImage frame = reader.read();
        ASSERT_FALSE(frame.isNull()) << reader.errorString().toStdString();
        // Images of different formats compare unequal, so the frame is converted first.
        EXPECT_EQ(frame.convertToFormat(QImage::Format_RGB32), e.Picture);
        EXPECT_EQ(reader.nextImageDelay(), e.DelayMs);
    }
}

} // namespace
