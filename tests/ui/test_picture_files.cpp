// The picture loader against the bitmaps in tests/data/pictures: each bad file is named after
// what it breaks, and none of them may replace the picture already shown.
#include "error.h"
#include "grey_ramp.h"
#include "image_bmp.h"
#include "translations.h"
#include "ui_fixture.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <sys/resource.h>
#include <gtest/gtest.h>

namespace {

// The folder comes from a macro set at build time, so the tests don't depend on the directory they
// are started in.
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
    // The picture is split down the middle: columns 0 to 9 are black and 10 to 19 white. Pixels on
    // both sides of the edge show a shift by even one column.
    EXPECT_EQ(picture.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(9, 13), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(10, 0), qRgb(255, 255, 255));
    EXPECT_EQ(picture.format(), QImage::Format_RGB32);
}

// The box that says so speaks the system's language, the file's name and the reason within it.
TEST(PictureFilesTest, AFileThatCannotBeLoadedIsReportedInTheSystemsLanguage)
{
    InstallTranslations(*qApp, QLocale(QLocale::German, QLocale::Germany));
    const auto english = qScopeGuard([] { RemoveTranslations(*qApp); });
    TImageBMP image;
    const QString path = Fixture("does-not-exist.bmp");
    try {
        image.LoadFromFile(path);
        FAIL() << "loading a missing file did not fail";
    } catch (const TError &error) {
        EXPECT_TRUE(error.Message().startsWith("Das Bild " + path + " lässt sich nicht laden: ")) << error.what();
    }
}

class BadPictureFileTest : public ::testing::TestWithParam<const char *> {};

// A good picture is loaded first so that a failed load has something to spoil. Both the bitmap and
// the widget's size are checked afterwards, since either could change without the other.
TEST_P(BadPictureFileTest, IsReportedAndLeavesThePictureAsItWas)
{
    TImageBMP image;
    image.LoadFromFile(Fixture("split-20x14.bmp"));
    const QString path = Fixture(GetParam());
    try {
        image.LoadFromFile(path);
        // FAIL() records the failure and returns from the test, so the catch below sees only what
        // the loader throws.
        FAIL() << "loading " << GetParam() << " did not fail";
    } catch (const TError &error) {
        EXPECT_TRUE(error.Message().startsWith("Cannot load picture " + path + ": ")) << error.what();
    }
    EXPECT_EQ(image.Bitmap().size(), QSize(20, 14));
    EXPECT_EQ(image.size(), QSize(20, 14));
}

// No name generator is given, so the tests are numbered 0 to 8 in this order; a file inserted in
// the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Fixtures, BadPictureFileTest,
                         ::testing::Values("truncated-header.bmp", "zero-width.bmp", "huge-dimensions.bmp",
                                           "bad-bit-depth.bmp", "not-a-picture.bmp", "does-not-exist.bmp",
                                           "pixels-cut-short.bmp", "offset-past-end.bmp", "rle8-without-end.bmp"));

TEST(PictureFilesTest, TheMessageSaysWhy)
{
    TImageBMP image;
    const QString path = Fixture("pixels-cut-short.bmp");
    try {
        image.LoadFromFile(path);
        FAIL() << "a bitmap cut short loaded";
    } catch (const TError &error) {
        EXPECT_EQ(error.Message(), "Cannot load picture " + path + ": The picture file is cut short");
    }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The address space this process has mapped, in bytes.
qint64 MappedBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

// A picture whose pixels cannot be had for memory is refused with a message that says so and how
// much it needs, and the picture shown stays. The memory is held short by a limit on the address
// space, which a sanitizer's own mappings would not leave room under.
TEST(PictureFilesTest, APictureThatCannotBeHadForMemorySaysHowMuchItNeeds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("large.png");
    {
        QImage large(8000, 8000, QImage::Format_RGB32);
        large.fill(Qt::darkCyan);
        ASSERT_TRUE(large.save(path));
    }
    TImageBMP image;
    image.LoadFromFile(Fixture("split-20x14.bmp"));
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
    const qint64 mapped = MappedBytes();
    ASSERT_GT(mapped, 0);
    rlimit tight = before;
    tight.rlim_cur = rlim_t(mapped + 64 * 1024 * 1024);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    rlimit held{};
    if (getrlimit(RLIMIT_AS, &held) != 0 || held.rlim_cur != tight.rlim_cur) {
        setrlimit(RLIMIT_AS, &before);
        GTEST_SKIP() << "the address space is not bounded here (an emulator keeps it for itself)";
    }
    QString message;
    try {
        image.LoadFromFile(path);
    } catch (const TError &error) {
        message = error.Message();
    }
    setrlimit(RLIMIT_AS, &before);
    EXPECT_EQ(message, "Cannot load picture " + path +
                           ": There is not enough memory for the picture: its 8000 x 8000 pixels need 245 MB");
    EXPECT_EQ(image.Bitmap().size(), QSize(20, 14));
}
#endif

} // namespace

// A 48-megapixel photo, as phones take them, goes the whole way in the program: loaded through
// the picture dialog, generated and saved.
TEST_F(ProgramTest, APhotoSizedPictureLoadsGeneratesAndSaves)
{
    const QString picture = Dir.filePath("photo.jpg");
    // The format follows from the file name's extension, so this goes through the JPEG reader and
    // not the bitmap one.
    ASSERT_TRUE(GreyRamp(8000, 6000).save(picture));
    Start();

    Dialogs.Pictures.push_back(picture);
    Mdi().mmLoadBMP->trigger();
    Mdi().mmEditGenerateText->trigger();
    Dialogs.Saves.push_back({Dir.filePath("photo.txt"), 3});
    Mdi().mmSaveText->trigger();
    ASSERT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join("\n").toStdString();

    EXPECT_EQ(Image().Bitmap().size(), QSize(8000, 6000));
    // Each cell takes one pixel more than its own size, and a partly covered cell at the edge
    // counts, so this is a division rounded up. With a cell height of 16, (6000 + 16) / 17 gives
    // 353, where plain division would give 352.
    const int rows = (6000 + Chars().CellHeight) / (Chars().CellHeight + 1);
    const int columns = (8000 + Chars().CellWidth) / (Chars().CellWidth + 1);
    EXPECT_EQ(CellsInRows(), rows * columns);
    QFile saved(Dir.filePath("photo.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The text ends with one line end more than the picture has rows.
    EXPECT_EQ(saved.readAll().count('\n'), rows + 1);
}
