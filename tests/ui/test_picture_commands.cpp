/*
 * Drives the picture commands of the running program: the open dialog, the history items, pasting
 * with Ctrl+V and the Edit menu. Each test calls Start(), prepares the input by queueing paths in
 * Dialogs.Pictures, writing a settings file or filling the clipboard, and then triggers the action
 * as a user would. The outcome is read from the picture window, the history captions, the settings
 * and Dialogs.Errors, which collects messages in place of message boxes. An empty queue counts as
 * a cancelled dialog, so a test must queue one path for each load it expects to happen.
 */
#include "ui_fixture.h"

#include <QClipboard>
#include <QMdiArea>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Keeps the menu order, so one comparison checks both the number and the path of every history
// item.
QStringList HistoryCaptions(TformMDI &mdi)
{
    QStringList captions;
    for (QAction *item : mdi.mmFileMRU)
        captions << item->text();
    return captions;
}

} // namespace

TEST_F(ProgramTest, PictureWindowIsWhite1024x768UntilAPictureArrives)
{
    Start();
    EXPECT_EQ(Image().size(), QSize(1024, 768));
    // Must come before Bitmap(): that call creates the white bitmap and keeps it, after which
    // HasPicture() is true.
    EXPECT_FALSE(Image().HasPicture());
    const QImage blank = Image().Bitmap();
    EXPECT_EQ(blank.size(), QSize(1024, 768));
    EXPECT_EQ(blank.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(blank.pixel(1023, 767), qRgb(255, 255, 255));
    EXPECT_TRUE(Image().HasPicture()) << "the white bitmap is kept";

    Image().SetPicture(Filled(40, 30, Qt::red));
    EXPECT_EQ(Image().size(), QSize(40, 30));
    Image().SetPicture(Filled(2000, 1500, Qt::blue));
    EXPECT_EQ(Image().size(), QSize(2000, 1500));
    // The scroll bars get their ranges when the layout events are handled; read earlier, the
    // maximum could still be that of the smaller picture.
    QApplication::processEvents();
    auto *scroll = Program->formBMP->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

TEST_F(ProgramTest, LoadingPicturesFillsTheHistoryNewestFirst)
{
    Start();
    EXPECT_EQ(HistoryCaptions(Mdi()), QStringList({"1 - ", "2 - ", "3 - ", "4 - ", "5 - "}));
    const QString a = WritePicture("a.bmp", Filled(30, 20, Qt::black));
    const QString b = WritePicture("b & c.bmp", Filled(50, 10, Qt::gray));

    // Each load takes the next path from the front. Loading the same file twice gives two entries,
    // as duplicates are not merged.
    Dialogs.Pictures = {a, a, b};
    Mdi().mmLoadBMP->trigger();
    Mdi().mmLoadBMP->trigger();
    EXPECT_EQ(HistoryCaptions(Mdi()), QStringList({"1 - " + a, "2 - " + a, "3 - ", "4 - ", "5 - "}));
    EXPECT_EQ(Image().size(), QSize(30, 20));

    // The shortcut runs the same load command, takes the third path and pushes both older entries
    // down by one.
    PressKeys(QKeySequence("Ctrl+L"));
    // A single ampersand in an action's text marks a shortcut letter, so the caption doubles it,
    // while the settings keep the path as it is on disk.
    QString shown = b;
    shown.replace("&", "&&");
    EXPECT_EQ(HistoryCaptions(Mdi()), QStringList({"1 - " + shown, "2 - " + a, "3 - " + a, "4 - ", "5 - "}));
    EXPECT_EQ(Settings().GetHistory(0), b);
    EXPECT_EQ(Image().size(), QSize(50, 10));
    EXPECT_EQ(Mdi().MdiArea->activeSubWindow(), Program->formBMP.get());
    EXPECT_EQ(Dialogs.PictureDialogs, 3);
    EXPECT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join("\n").toStdString();
}

TEST_F(ProgramTest, CancellingTheOpenDialogChangesNothing)
{
    Start();
    // Nothing is queued, so the dialog is counted but hands back no path.
    Mdi().mmLoadBMP->trigger();
    EXPECT_EQ(Dialogs.PictureDialogs, 1);
    EXPECT_FALSE(Image().HasPicture());
    EXPECT_EQ(Settings().GetHistory(0), "");
}

TEST_F(ProgramTest, AFileThatIsNoPictureLeavesPictureHistoryAndCaptionsAlone)
{
    Start();
    const QString good = WritePicture("good.bmp", Filled(30, 20, Qt::black));
    const QString bad = Dir.filePath("truncated.bmp");
    {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // write(const char *) stops at the zero byte, so three bytes reach the file: the two
        // letters a bitmap begins with and 0x10, too few for a header. The enclosing block closes
        // the file before it is loaded.
        file.write("BM\x10\x00");
    }
    Dialogs.Pictures = {good, bad, Dir.filePath("missing.bmp")};
    // The good picture goes in first, so there is a size and a history entry to lose. The text
    // window is then made active, because a failed load that still brought the picture forward
    // would otherwise go unnoticed.
    Mdi().mmLoadBMP->trigger();
    Program->formText->raise();
    Mdi().MdiArea->setActiveSubWindow(Program->formText.get());
    const QStringList captions = HistoryCaptions(Mdi());

    for (const QString &path : {bad, Dir.filePath("missing.bmp")}) {
        // Emptied on each pass, so the size of 1 below counts this file's message alone.
        Dialogs.Errors.clear();
        Mdi().mmLoadBMP->trigger();
        ASSERT_EQ(Dialogs.Errors.size(), 1);
        EXPECT_TRUE(Dialogs.Errors[0].startsWith("Cannot load picture " + path + ": ")) << Dialogs.Errors[0].toStdString();
        EXPECT_EQ(HistoryCaptions(Mdi()), captions);
        EXPECT_EQ(Image().size(), QSize(30, 20));
        EXPECT_EQ(Mdi().MdiArea->activeSubWindow(), Program->formText.get());
    }
}

TEST_F(ProgramTest, HistoryItemsLoadTheirEntryInPlace)
{
    // Written before Start(), which reads it. The numbers in the file begin at 1 and the actions
    // at 0, so File3 is mmFileMRU[2]; File4 is left out altogether.
    WriteSettings("[FILE HISTORY]\r\nFile1=\r\nFile2=\r\nFile3=" +
                  WritePicture("third.bmp", Filled(12, 34, Qt::green)).toUtf8() + "\r\nFile5=" +
                  Dir.filePath("gone.bmp").toUtf8() + "\r\n");
    Start();
    const QStringList captions = HistoryCaptions(Mdi());
    EXPECT_EQ(captions[2], "3 - " + Dir.filePath("third.bmp"));

    Mdi().mmFileMRU[2]->trigger();
    EXPECT_EQ(Image().size(), QSize(12, 34));
    // A load from the history neither moves its entry to the top nor adds a second one.
    EXPECT_EQ(HistoryCaptions(Mdi()), captions);
    EXPECT_EQ(Settings().GetHistory(2), Dir.filePath("third.bmp"));

    // An empty entry only brings the picture window forward.
    Mdi().MdiArea->setActiveSubWindow(Program->formText.get());
    Mdi().mmFileMRU[0]->trigger();
    EXPECT_EQ(Image().size(), QSize(12, 34));
    EXPECT_EQ(Mdi().MdiArea->activeSubWindow(), Program->formBMP.get());
    EXPECT_TRUE(Dialogs.Errors.isEmpty());

    // A file that has gone is reported and stays in the history.
    Mdi().mmFileMRU[4]->trigger();
    ASSERT_EQ(Dialogs.Errors.size(), 1);
    EXPECT_TRUE(Dialogs.Errors[0].startsWith("Cannot load picture " + Dir.filePath("gone.bmp")));
    EXPECT_EQ(HistoryCaptions(Mdi()), captions);
}

TEST_F(ProgramTest, CtrlVPastesAClipboardBitmapOnly)
{
    Start();
    Dialogs.Pictures = {WritePicture("big.bmp", Filled(800, 600, Qt::white))};
    Mdi().mmLoadBMP->trigger();
    ASSERT_EQ(Image().size(), QSize(800, 600));

    QGuiApplication::clipboard()->setText("no picture here");
    PressKeys(QKeySequence("Ctrl+V"));
    EXPECT_EQ(Image().size(), QSize(800, 600));
    EXPECT_FALSE(Mdi().ItemEnabled(Mdi().mmPasteBMP));

    QImage pasted = Stripes(50, 40);
    QGuiApplication::clipboard()->setImage(pasted);
    PressKeys(QKeySequence("Ctrl+V"));
    EXPECT_EQ(Image().size(), QSize(50, 40));
    // QImage's comparison also requires equal formats, so the pasted image is converted to the one
    // the picture window keeps.
    EXPECT_EQ(Image().Bitmap(), pasted.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(Settings().GetHistory(0), Dir.filePath("big.bmp")) << "pasting leaves the history alone";
    EXPECT_FALSE(Mdi().mmPasteBMP->isVisible());
    EXPECT_TRUE(Dialogs.Errors.isEmpty());
}

TEST_F(ProgramTest, OpeningTheEditMenuEnablesCopyAndPasteByState)
{
    Start();
    QGuiApplication::clipboard()->setText("text");
    // popup() returns at once, so the items can be checked while the menu is open. The state is
    // worked out at opening, which is why the menu is hidden and opened again after the changes
    // below.
    Mdi().mmEdit->popup(QPoint(0, 0));
    EXPECT_FALSE(Mdi().ItemEnabled(Mdi().mmEditCopyText));
    EXPECT_FALSE(Mdi().ItemEnabled(Mdi().mmPasteBMP));
    Mdi().mmEdit->hide();

    // Copying needs a selection, and an empty document has nothing to select, so one character is
    // put in first.
    Text().Document().ReplaceSelection(U'x');
    Text().SelectAll();
    QGuiApplication::clipboard()->setImage(Filled(5, 5, Qt::red));
    Mdi().mmEdit->popup(QPoint(0, 0));
    EXPECT_TRUE(Mdi().ItemEnabled(Mdi().mmEditCopyText));
    EXPECT_TRUE(Mdi().ItemEnabled(Mdi().mmPasteBMP));
    EXPECT_TRUE(Mdi().mmEditGenerateText->isEnabled());
    EXPECT_TRUE(Mdi().mmEditSelectAll->isEnabled());
    Mdi().mmEdit->hide();
}
