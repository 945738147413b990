/*
 * Checks how a picture reaches the program from outside its own dialogs: as a path given at start,
 * as a drop on one of its windows, and through the types its desktop entry lists. The start tests
 * write a settings file, build the program, arm two timers and only then show the start windows.
 * The drop tests send a widget the drag and drop events directly. Both then compare the picture,
 * the history and the collected errors, for good files and bad.
 */
#include "ui_fixture.h"
#include "picture_reader.h"

#include <QImageReader>
#include <QMdiArea>
#include <QMimeData>
#include <QTextBrowser>
#include <QUrl>

namespace {

// The about window closes well before the start-up timer reads the settings, so the picture must
// wait for them.
void CloseAboutBeforeTheSettingsAreRead(TProgram &program)
{
    program.formMDI->InitTimer->start(300);
    TformAbout &about = *program.formAbout;
    // Fires only once events are processed, about 280 ms ahead of the timer above. As the context
    // object, the window cancels the shot if it is destroyed first.
    QTimer::singleShot(20, &about, [&about] { QTest::mouseClick(about.reAbout->viewport(), Qt::LeftButton, {}, QPoint(20, 20)); });
}

// A drag that enters the widget at its centre and is dropped there, as the window system delivers
// it; whether the drop is taken is the answer to the drag's entry.
bool DropOn(QWidget *widget, const QList<QUrl> &urls)
{
    // Both events keep only a pointer to this, so it has to outlive the two sends.
    QMimeData data;
    data.setUrls(urls);
    const QPoint centre = widget->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    // False therefore means that either the entry or the drop itself was refused.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    return drop.isAccepted();
}

QString WriteBytes(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    // Closed when the function returns, so the bytes are written out before the caller uses the
    // path.
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

} // namespace

TEST_F(ProgramTest, PictureOnTheCommandLineLoadsAfterTheAboutWindowIntoTheHistory)
{
    WriteSettings("[FILE HISTORY]\r\nFile1=/pictures/first.bmp\r\n");
    const QString picture = WritePicture("start.bmp", Filled(40, 30, Qt::black));
    Program = std::make_unique<TProgram>(Dialogs, Dir.filePath("skribly"), 0);
    CloseAboutBeforeTheSettingsAreRead(*Program);
    Program->ShowStartWindows(picture);

    EXPECT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join("\n").toStdString();
    EXPECT_EQ(Image().size(), QSize(40, 30));
    EXPECT_EQ(Settings().GetHistory(0), picture);
    EXPECT_EQ(Settings().GetHistory(1), "/pictures/first.bmp");
    // The history counts from 0 and the menu from 1, so entry 0 is labelled "1 - ".
    EXPECT_EQ(Mdi().mmFileMRU[0]->text(), "1 - " + picture);
    EXPECT_EQ(Mdi().MdiArea->activeSubWindow(), Program->formBMP.get());
    EXPECT_EQ(Dialogs.PictureDialogs, 0);
}

TEST_F(ProgramTest, UnreadablePictureOnTheCommandLineShowsTheLoadersErrorAndChangesNothing)
{
    WriteSettings("[FILE HISTORY]\r\nFile1=/pictures/first.bmp\r\n");
    // The conversion to QByteArray stops at the zero byte, so the file holds three bytes: B, M and
    // 0x10.
    const QString bad = WriteBytes(Dir, "truncated.bmp", "BM\x10\x00");
    Program = std::make_unique<TProgram>(Dialogs, Dir.filePath("skribly"), 0);
    CloseAboutBeforeTheSettingsAreRead(*Program);
    Program->ShowStartWindows(bad);

    // Stops the test here if the list is empty, as its first entry is read next.
    ASSERT_EQ(Dialogs.Errors.size(), 1);
    EXPECT_TRUE(Dialogs.Errors[0].startsWith("Cannot load picture " + bad + ": ")) << Dialogs.Errors[0].toStdString();
    EXPECT_FALSE(Image().HasPicture());
    EXPECT_EQ(Settings().GetHistory(0), "/pictures/first.bmp");
    EXPECT_TRUE(Mdi().isVisible());
}

TEST_F(ProgramTest, PictureDroppedAnywhereOnTheMainWindowLoadsLikeLoadPicture)
{
    Start();
    const struct {
        const char *Name;
        QWidget *Target;
        // Differs in each case, so a picture left from the round before cannot pass the size
        // check.
        QSize PictureSize;
    } cases[] = {
        {"empty frame", Mdi().MdiArea->viewport(), QSize(31, 17)},
        {"picture window", Program->formBMP.get(), QSize(23, 11)},
        {"text window", &Text(), QSize(12, 9)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString picture =
            WritePicture(QString(c.Name) + ".bmp", Filled(c.PictureSize.width(), c.PictureSize.height(), Qt::gray));
        Program->formText->raise();
        // The web address comes first and has to be passed over for the local file behind it.
        EXPECT_TRUE(DropOn(c.Target, {QUrl("https://example.org/a.png"), QUrl::fromLocalFile(picture)}));
        EXPECT_EQ(Image().size(), c.PictureSize);
        EXPECT_EQ(Settings().GetHistory(0), picture);
        EXPECT_EQ(Mdi().MdiArea->activeSubWindow(), Program->formBMP.get());
    }
    EXPECT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join("\n").toStdString();
    EXPECT_EQ(Dialogs.PictureDialogs, 0);
}

TEST_F(ProgramTest, DropsThatHoldNoReadablePictureLeavePictureAndHistoryAlone)
{
    Start();
    const QString good = WritePicture("good.bmp", Filled(30, 20, Qt::black));
    // Gives the refused drops below a picture and a history entry that they could spoil.
    ASSERT_TRUE(DropOn(&Mdi(), {QUrl::fromLocalFile(good)}));
    const QString bad = WriteBytes(Dir, "truncated.bmp", "BM\x10\x00");

    EXPECT_FALSE(DropOn(&Mdi(), {QUrl("https://example.org/a.png")})) << "only local files are taken";
    EXPECT_TRUE(Dialogs.Errors.isEmpty());
    // A local file is taken before it is known to be readable; the failure shows as an error, not
    // as a refused drop.
    EXPECT_TRUE(DropOn(&Mdi(), {QUrl::fromLocalFile(bad)}));
    ASSERT_EQ(Dialogs.Errors.size(), 1);
    EXPECT_TRUE(Dialogs.Errors[0].startsWith("Cannot load picture " + bad + ": ")) << Dialogs.Errors[0].toStdString();
    EXPECT_EQ(Image().size(), QSize(30, 20));
    // The history has five places, the unused ones empty; neither the web address nor the bad path
    // has entered it.
    EXPECT_EQ(Settings().History, QStringList({good, "", "", "", ""}));
}

// A file manager offers the program for every type the desktop entry names and hands the file over
// on the command line; a type the loader cannot read would end in an error.
TEST(DesktopEntryTest, OpensEachOfItsPictureTypesWithTheFileOnTheCommandLine)
{
    QFile entry(SKRIBLY_TEST_DATA "/../../src/ui/skribly.desktop");
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList exec, types;
    for (const QString &line : QString::fromUtf8(entry.readAll()).split('\n')) {
        // Collects each Exec line, so a second one would fail the comparison below too.
        if (line.startsWith("Exec="))
            exec << line.mid(5);
        if (line.startsWith("MimeType="))
            types = line.mid(9).split(';', Qt::SkipEmptyParts);
    }
    EXPECT_EQ(exec, QStringList{"skribly %f"});
    // Also keeps the last loop from passing on an empty list.
    for (const char *common : {"image/bmp", "image/png", "image/jpeg", "image/gif"})
        EXPECT_TRUE(types.contains(common)) << common;
    // Checked one way only: a readable type that the entry leaves out is no failure.
    const QList<QByteArray> readable = PictureMimeTypes();
    for (const QString &type : types)
        EXPECT_TRUE(readable.contains(type.toLatin1())) << type.toStdString();
}
