// Pictures as people have them, in the program: phone photos turned upright whether opened or
// pasted, damaged files refused, and the open dialog's preview read away from the window.
#include "error.h"
#include "picture_files.h"
#include "picture_preview.h"
#include "qt_dialogs.h"
#include "ui_fixture.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QImageReader>
#include <QMimeData>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {

TEST(PictureSourcesTest, EveryOrientationOpensUpright)
{
    const QTemporaryDir dir;
    const QByteArray jpeg = EncodeWithQt(TestPhoto(QSize(45, 30)), "jpeg", 90);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        TImageBMP image;
        image.LoadFromFile(SavePictureFile(dir.path(), QStringLiteral("o%1.jpg").arg(orientation), JpegWithOrientation(jpeg, orientation)));
        EXPECT_TRUE(image.Bitmap() == TurnedAsTagged(StoredPixels(jpeg), orientation)) << orientation;
    }
}

// A cut JPEG, WebP or HEIC is refused as a cut PNG is, and the picture shown stays.
TEST(PictureSourcesTest, ACutPictureIsRefusedAndThePictureShownStays)
{
    const QTemporaryDir dir;
    const QImage photo = TestPhoto(QSize(120, 80));
    TImageBMP image;
    image.LoadFromFile(SavePictureFile(dir.path(), "whole.png", EncodeWithQt(photo, "png")));
    for (const auto &[name, bytes] : {std::pair{"cut.jpg", EncodeWithQt(photo, "jpeg", 90)},
                                      std::pair{"cut.webp", EncodeWithQt(photo, "webp", 90)},
                                      std::pair{"cut.heic", EncodeHeic(photo)},
                                      std::pair{"cut.png", EncodeWithQt(photo, "png")}}) {
        const QString path = SavePictureFile(dir.path(), name, bytes.left(bytes.size() / 2));
        try {
            image.LoadFromFile(path);
            ADD_FAILURE() << name << " loaded";
        } catch (const TError &error) {
            EXPECT_EQ(error.Message(), "Cannot load picture " + path + ": The picture file is cut short");
        }
        EXPECT_TRUE(image.Bitmap() == photo) << name;
    }
}

// A photo copied from another program comes as its file; pasted, it is turned as an opened one.
TEST_F(ProgramTest, APastedPhotoIsTurnedUpright)
{
    Start();
    const QByteArray jpeg = EncodeWithQt(TestPhoto(QSize(45, 30)), "jpeg", 90);
    auto *data = new QMimeData;
    data->setData("image/jpeg", JpegWithOrientation(jpeg, 6));
    QGuiApplication::clipboard()->setMimeData(data);
    Mdi().mmPasteBMP->trigger();
    EXPECT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join('\n').toStdString();
    EXPECT_TRUE(Image().Bitmap() == TurnedAsTagged(StoredPixels(jpeg), 6));

    auto *cut = new QMimeData;
    cut->setData("image/jpeg", jpeg.left(jpeg.size() / 2));
    QGuiApplication::clipboard()->setMimeData(cut);
    Mdi().mmPasteBMP->trigger();
    ASSERT_EQ(Dialogs.Errors.size(), 1);
    EXPECT_EQ(Dialogs.Errors[0], "Cannot paste the picture: The picture file is cut short");
    EXPECT_EQ(Image().Bitmap().size(), QSize(30, 45));
}

// The preview's reading runs on another thread: the window's thread goes on while it lasts,
// however long it takes, and the thumbnail is shown once it ends.
TEST(PicturePreviewTest, ReadsThePictureAwayFromTheWindowsThread)
{
    const QTemporaryDir dir;
    const QString path = SavePictureFile(dir.path(), "photo.png", EncodeWithQt(TestPhoto(QSize(300, 200)), "png"));
    QSemaphore release;
    std::atomic<QThread *> readOn = nullptr;
    TPicturePreview preview(nullptr, [&](const QString &file) {
        readOn = QThread::currentThread();
        release.acquire();
        return TPicturePreview::ReadPreview(file);
    });
    preview.ShowFile(path);
    // Here the window's thread is free, the reading still held.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readOn != nullptr; }, 5000));
    EXPECT_NE(readOn.load(), QThread::currentThread());
    EXPECT_TRUE(preview.pixmap().isNull());
    QSignalSpy shown(&preview, &TPicturePreview::PreviewShown);
    release.release();
    ASSERT_TRUE(shown.wait(5000));
    EXPECT_EQ(preview.pixmap().size(), QSize(160, 106));
    EXPECT_EQ(preview.toolTip(), "300 x 200");
}

// A file under the cursor replaced by the next one before its reading ends is never shown, and
// one passed over while another is read is never read.
TEST(PicturePreviewTest, OnlyTheLastFileIsShown)
{
    const QTemporaryDir dir;
    const QString first = SavePictureFile(dir.path(), "first.png", EncodeWithQt(TestPhoto(QSize(40, 40)), "png"));
    const QString passed = SavePictureFile(dir.path(), "passed.png", EncodeWithQt(TestPhoto(QSize(60, 60)), "png"));
    const QString last = SavePictureFile(dir.path(), "last.png", EncodeWithQt(TestPhoto(QSize(80, 20)), "png"));
    QSemaphore firstRelease;
    std::atomic<bool> firstStarted = false, passedRead = false;
    TPicturePreview preview(nullptr, [&](const QString &file) {
        if (file == first) {
            firstStarted = true;
            firstRelease.acquire();
        }
        if (file == passed)
            passedRead = true;
        return TPicturePreview::ReadPreview(file);
    });
    QSignalSpy shown(&preview, &TPicturePreview::PreviewShown);
    preview.ShowFile(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstStarted.load(); }, 5000));
    preview.ShowFile(passed);
    preview.ShowFile(last);
    firstRelease.release();
    ASSERT_TRUE(shown.wait(5000));
    EXPECT_EQ(preview.toolTip(), "80 x 20");
    QTest::qWait(50);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_FALSE(passedRead);
}

// A 16000 x 16000 PNG would take seconds and a gigabyte to read whole; the preview names its
// size and says it is too large, reading its header alone. Formats that read small (JPEG) and
// those Qt has no reader for (HEIC) are shown.
TEST(PicturePreviewTest, SaysAPictureIsTooLargeToPreview)
{
    const QTemporaryDir dir;
    const TPreview tooLarge = TPicturePreview::ReadPreview(SavePictureFile(dir.path(), "huge.png", PngClaiming(QSize(16000, 16000))));
    EXPECT_TRUE(tooLarge.Thumbnail.isNull());
    EXPECT_EQ(tooLarge.Note, "(too large to preview)");
    EXPECT_EQ(tooLarge.PictureSize, QSize(16000, 16000));

    const TPreview jpeg =
        TPicturePreview::ReadPreview(SavePictureFile(dir.path(), "big.jpg", EncodeWithQt(TestPhoto(QSize(4800, 3200)), "jpeg", 80)));
    EXPECT_EQ(jpeg.Thumbnail.size(), QSize(160, 106));
    const TPreview heic = TPicturePreview::ReadPreview(SavePictureFile(dir.path(), "photo.heic", EncodeHeic(TestPhoto(QSize(320, 160)))));
    EXPECT_EQ(heic.Thumbnail.size(), QSize(160, 80));
    EXPECT_EQ(heic.PictureSize, QSize(320, 160));
}

} // namespace

namespace {

// The open dialog offers the bitmaps, as always, and then every format read; the photo opened
// last is shown under "Pictures". It answers at once with a 16000 x 16000 PNG under the cursor,
// whose preview is read on the side and says it is too large.
TEST(OpenPictureDialogTest, OffersEveryFormatAndAnswersWhileItPreviews)
{
    const QTemporaryDir dir;
    const QString huge = SavePictureFile(dir.path(), "huge.png", PngClaiming(QSize(16000, 16000)));
    QStringList filters;
    QString selected, note;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        filters = dialog->nameFilters();
        selected = dialog->selectedNameFilter();
        auto *preview = dialog->findChild<TPicturePreview *>();
        ASSERT_TRUE(preview);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !preview->text().isEmpty(); }, 5000));
        note = preview->text();
        dialog->reject();
    });
    TQtDialogs dialogs;
    EXPECT_FALSE(dialogs.OpenPicture(nullptr, huge));
    ASSERT_EQ(filters.size(), 2);
    EXPECT_EQ(filters[0], "Bitmaps (*.bmp)");
    EXPECT_TRUE(filters[1].startsWith("Pictures (")) << filters[1].toStdString();
    for (const char *pattern : {"*.bmp", "*.png", "*.jpg", "*.webp", "*.tiff", "*.heic", "*.avif", "*.jxl", "*.svg"})
        EXPECT_TRUE(filters[1].contains(pattern)) << pattern;
    EXPECT_EQ(selected, filters[1]);
    EXPECT_EQ(note, "(too large to preview)");

    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        selected = dialog->selectedNameFilter();
        dialog->reject();
    });
    EXPECT_FALSE(dialogs.OpenPicture(nullptr, QString()));
    EXPECT_EQ(selected, "Bitmaps (*.bmp)");
}

} // namespace
