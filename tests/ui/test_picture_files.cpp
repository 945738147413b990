// The picture loader against the bitmaps in tests/data/pictures: each bad file is named after
// what it breaks, and none of them may replace the picture already shown.
#include "error.h"
#include "image_bmp.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

QString Fixture(const char *name)
{
    return QDir(SKRIBLY_TEST_DATA "/pictures").filePath(QString::fromLatin1(name));
}

TEST(PictureFilesTest, AGoodBitmapLoadsAtItsOwnSizeWithItsPixels)
{
    TImageBMP image;
    image.LoadFromFile(Fixture("split-20x14.bmp"));
    const QImage picture = image.Bitmap();
    ASSERT_EQ(picture.size(), QSize(20, 14));
    EXPECT_EQ(image.size(), QSize(20, 14));
    EXPECT_EQ(picture.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(9, 13), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(10, 0), qRgb(255, 255, 255));
    EXPECT_EQ(picture.format(), QImage::Format_RGB32);
}

class BadPictureFileTest : public ::testing::TestWithParam<const char *> {};

TEST_P(BadPictureFileTest, IsReportedAndLeavesThePictureAsItWas)
{
    TImageBMP image;
    image.LoadFromFile(Fixture("split-20x14.bmp"));
    const QString path = Fixture(GetParam());
    try {
        image.LoadFromFile(path);
        FAIL() << "loading " << GetParam() << " did not fail";
    } catch (const TError &error) {
        EXPECT_TRUE(error.Message().startsWith("Cannot load picture " + path + ": ")) << error.what();
    }
    EXPECT_EQ(image.Bitmap().size(), QSize(20, 14));
    EXPECT_EQ(image.size(), QSize(20, 14));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BadPictureFileTest,
                         ::testing::Values("truncated-header.bmp", "zero-width.bmp",
                                           "huge-dimensions.bmp", "bad-bit-depth.bmp", "not-a-picture.bmp",
                                           "does-not-exist.bmp"));

} // namespace
