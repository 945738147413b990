/*
 * Runs the text window's commands (save, copy, zoom, print) through the main form's actions and
 * key presses, then checks the files, the clipboard and the reported errors. Answers are queued in
 * the fake dialogs before an action is triggered, and Save() then waits until the form has
 * finished saving. The types are 1 HTML, 2 RTF, 3 plain text, 4 PNG and 5 SVG. Start() comes first
 * in each test, because the fixture's accessors dereference the program it creates.
 */
#include "ui_fixture.h"

#include "ansi_writer.h"

#include <QClipboard>
#include <QDir>
#include <QMimeData>

namespace {

// A file that cannot be opened reads as empty, so a caller cannot tell it from an empty one.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

class SaveTest : public ProgramTest {
protected:
    // The trigger returns when the conversion is over, so callers can read the rows straight away.
    // A failed ASSERT leaves only this helper, and the test itself goes on.
    void Generate()
    {
        Image().SetPicture(Stripes(60, 40));
        Mdi().mmEditGenerateText->trigger();
        ASSERT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join("\n").toStdString();
    }
    // The answer has to be queued before the trigger, since the action asks for it while it runs.
    // The path comes back whether or not a file was written.
    QString Save(const QString &name, int type)
    {
        const QString path = Dir.filePath(name);
        Dialogs.Saves.push_back({path, type});
        Mdi().mmSaveText->trigger();
        // A PNG picture is written away from the window; it is whole once the writing has ended.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !Mdi().Saving(); }, 30000));
        return path;
    }
};

TEST_F(SaveTest, TheFileTypeAloneChoosesTheWriter)
{
    Start();
    Generate();
    // Each name here carries another type's extension, so a writer chosen by name would give the
    // wrong content.
    const QByteArray html = ReadAll(Save("page.txt", 1));
    EXPECT_TRUE(html.startsWith("<!DOCTYPE HTML")) << html.left(80).toStdString();
    EXPECT_TRUE(html.contains("<PRE><TT>"));

    const QByteArray rtf = ReadAll(Save("rich.htm", 2));
    EXPECT_TRUE(rtf.startsWith("{\\rtf")) << rtf.left(80).toStdString();

    const QByteArray text = ReadAll(Save("plain.rtf", 3));
    const QStringList lines = QString::fromUtf8(text).split("\r\n");
    // Every row ends in a line break, so splitting gives one piece more than there are rows: 3
    // rows make 4 pieces, the last one empty.
    EXPECT_EQ(lines.size(), int(Chars().Data.Rows.size()) + 1);
    EXPECT_EQ(lines[0].size(), int(Chars().Data.Rows[0].size()));
    // The last row is empty, so its line break directly follows that of the row before.
    EXPECT_TRUE(text.endsWith("\r\n\r\n"));
    EXPECT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join("\n").toStdString();
}

TEST_F(SaveTest, PicturesShowTheTextAsTheWindowDoesAtItsOwnSize)
{
    Start();
    Settings().AllowColor = true;
    Generate();
    const TRows &rows = Chars().Data.Rows;
    const int shownRows = int(rows.size()) - 1; // the run's closing empty row
    const QImage png = QImage(Save("art.svg", 4));
    ASSERT_FALSE(png.isNull()) << "the PNG type writes a PNG picture whatever the name";
    // Rounding up keeps a fractional last column in the picture. Taking off 1e-6 first absorbs
    // floating point noise: 480.0000001 gives 480, not 481.
    EXPECT_EQ(png.width(), int(std::ceil(Text().ContentWidth() - 1e-6)));
    EXPECT_EQ(png.height(), shownRows * Text().LineHeight());

    const QString svg = QString::fromUtf8(ReadAll(Save("art.png", 5)));
    EXPECT_TRUE(svg.startsWith("<?xml")) << svg.left(80).toStdString();
    EXPECT_EQ(svg.count("<text "), shownRows);
    EXPECT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join("\n").toStdString();
}

TEST_F(SaveTest, TheDialogRemembersNameAndTypeForTheSession)
{
    Start();
    // No answer is queued, so this opening is cancelled, but the fake still records what it was
    // offered.
    Mdi().mmSaveText->trigger();
    EXPECT_EQ(Dialogs.LastSavePrevious.Type, 1) << "the first opening offers the HTML type";
    EXPECT_EQ(Dialogs.LastSavePrevious.FileName, "");

    const QString first = Save("first.txt", 3);
    PressKeys(QKeySequence("Ctrl+S"));
    // The three are the cancelled opening, the save of first.txt and this Ctrl+S, which again has
    // no answer and only shows what is offered.
    EXPECT_EQ(Dialogs.SaveDialogs, 3);
    EXPECT_EQ(Dialogs.LastSavePrevious.Type, 3);
    EXPECT_EQ(Dialogs.LastSavePrevious.FileName, first);
}

TEST_F(SaveTest, CancellingWritesNothing)
{
    Start();
    Generate();
    // Comparing the whole listing also catches a file written under an unexpected name.
    const QStringList before = QDir(Dir.path()).entryList(QDir::Files);
    Mdi().mmSaveText->trigger();
    EXPECT_EQ(Dialogs.SaveDialogs, 1);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), before);
}

TEST_F(SaveTest, SavingBeforeAnyRunWritesOneEmptyRow)
{
    Start();
    EXPECT_EQ(ReadAll(Save("empty.txt", 3)), QByteArray("\r\n"));
    const QByteArray html = ReadAll(Save("empty.htm", 1));
    // The first line break ends the line of the opening tags; the second is the empty row's own.
    EXPECT_TRUE(html.contains("    <PRE><TT>\r\n\r\n    </TT></PRE>")) << html.toStdString();
}

TEST_F(SaveTest, HtmlSettingsAreReadAtTheMomentOfSaving)
{
    Start();
    Generate();
    // Both settings change after the run, so they can reach the page only if they are read while
    // saving. The three colour bytes differ, so swapped channels would show in #123456.
    Settings().HtmlTitle = "Changed after the run";
    Settings().HtmlBgColor = MakeColor(0x12, 0x34, 0x56);
    const QByteArray html = ReadAll(Save("late.htm", 1));
    EXPECT_TRUE(html.contains("<TITLE> Changed after the run</TITLE>"));
    EXPECT_TRUE(html.contains("#123456"));
}

TEST_F(SaveTest, AFileThatCannotBeWrittenIsReportedAndTheProgramGoesOn)
{
    Start();
    Generate();
    // The cell count is kept to show that a failed save leaves the generated text alone.
    const int cells = CellsInRows();
    Save("no such folder/page.htm", 1);
    ASSERT_EQ(Dialogs.Errors.size(), 1);
    EXPECT_TRUE(Dialogs.Errors[0].contains("no such folder/page.htm")) << Dialogs.Errors[0].toStdString();
    EXPECT_EQ(CellsInRows(), cells);
    // A second save proves that the failure did not leave the form stuck in its saving state.
    Save("after.txt", 3);
    EXPECT_TRUE(QFile::exists(Dir.filePath("after.txt")));
}

TEST_F(ProgramTest, CopyPutsTheSelectionOnTheClipboardOnlyWhenThereIsOne)
{
    Start();
    Image().SetPicture(Stripes(60, 40));
    Mdi().mmEditGenerateText->trigger();

    // The marker text shows whether a copy without a selection overwrites or clears the clipboard.
    QGuiApplication::clipboard()->setText("untouched");
    PressKeys(QKeySequence("Ctrl+C"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "untouched");

    PressKeys(QKeySequence("Ctrl+A"));
    EXPECT_GT(Text().SelectionLength(), 0);
    PressKeys(QKeySequence("Ctrl+C"));
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text().trimmed(), Text().Document().PlainText().trimmed());
    EXPECT_TRUE(data->hasHtml());
}

// What skribly-convert --format ansi --colors truecolor writes for the same rows; text made
// without colour keeps the terminal's own colours.
TEST_F(ProgramTest, CopyAsTerminalTextPutsTheSelectionInTheConvertersAnsi)
{
    Start();
    Settings().AllowColor = true;
    Image().SetPicture(Stripes(60, 40));
    Mdi().mmEditGenerateText->trigger();

    QGuiApplication::clipboard()->setText("untouched");
    PressKeys(QKeySequence("Ctrl+Shift+C"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "untouched") << "nothing selected, nothing copied";

    PressKeys(QKeySequence("Ctrl+A"));
    PressKeys(QKeySequence("Ctrl+Shift+C"));
    // Everything is selected, so the expected text can be built from all the rows.
    const QByteArray colour = AnsiText(Chars().Data.Rows, TAnsiColors::TrueColor);
    // Without this check two texts that both lack colour would also compare equal.
    EXPECT_TRUE(colour.startsWith("\x1b[38;2;"));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toUtf8(), colour);

    // Colour is settled when the text is made, so a new run comes before the second copy.
    Settings().AllowColor = false;
    Mdi().mmEditGenerateText->trigger();
    Text().SelectAll();
    Mdi().mmEditCopyTerminalText->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toUtf8(), AnsiText(Chars().Data.Rows, TAnsiColors::None));
}

// A PNG picture that cannot be written is reported as any file is; closing the program while
// one is being written ends it only once the file is whole.
TEST_F(SaveTest, PngPicturesAreWrittenWholeAwayFromTheWindow)
{
    Start();
    Settings().AllowColor = true;
    Generate();
    Save("no such folder/art.png", 4);
    ASSERT_EQ(Dialogs.Errors.size(), 1);
    EXPECT_TRUE(Dialogs.Errors[0].startsWith("Cannot create file " + Dir.filePath("no such folder/art.png") + ": "))
        << Dialogs.Errors[0].toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy pointer goes with the save";

    const QString path = Dir.filePath("closing.png");
    // Queued by hand because Save() would wait for the writing to end, while close() has to arrive
    // with the save just started.
    Dialogs.Saves.push_back({path, 4});
    Mdi().mmSaveText->trigger();
    Mdi().close();
    // The window may stay visible after close() returns, so the test waits for it to hide and then
    // expects the file to be whole.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Mdi().isVisible(); }, 30000));
    EXPECT_FALSE(Mdi().Saving());
    const QImage png(path);
    EXPECT_EQ(png.width(), int(std::ceil(Text().ContentWidth() - 1e-6)));
    // The one error is still that of the missing folder; the save during closing added none.
    EXPECT_EQ(Dialogs.Errors.size(), 1);
}

TEST_F(SaveTest, ZoomKeysChangeOnlyTheViewNeverTheFiles)
{
    Start();
    Settings().AllowColor = true;
    Generate();
    // These files, made at 100%, are what the ones saved at 125% must match byte for byte.
    const QByteArray png = ReadAll(Save("actual.png", 4));
    const QByteArray rtf = ReadAll(Save("actual.rtf", 2));
    const QByteArray text = ReadAll(Save("actual.txt", 3));
    const int lineHeight = Text().LineHeight();

    // Ctrl++ and Ctrl+= both zoom in, and the two presses together reach 125%.
    PressKeys(QKeySequence("Ctrl++"));
    PressKeys(QKeySequence("Ctrl+="));
    EXPECT_DOUBLE_EQ(Text().Zoom(), 1.25);
    EXPECT_EQ(Program->formText->windowTitle(), "Text File (125%)");
    EXPECT_GT(Text().LineHeight(), lineHeight);
    EXPECT_EQ(ReadAll(Save("zoomed.png", 4)), png);
    EXPECT_EQ(ReadAll(Save("zoomed.rtf", 2)), rtf);
    EXPECT_EQ(ReadAll(Save("zoomed.txt", 3)), text);

    // Four steps down from 1.25 end at 0.75, on the other side of the normal size.
    for (int i = 0; i < 4; ++i)
        PressKeys(QKeySequence("Ctrl+-"));
    EXPECT_DOUBLE_EQ(Text().Zoom(), 0.75);
    PressKeys(QKeySequence("Ctrl+0"));
    EXPECT_DOUBLE_EQ(Text().Zoom(), 1);
    EXPECT_EQ(Program->formText->windowTitle(), "Text File");
    // Going back to 100% must restore the exact line height, with no rounding left over from the
    // steps.
    EXPECT_EQ(Text().LineHeight(), lineHeight);
}

TEST_F(ProgramTest, CancellingThePrintDialogPrintsNothingAndKeepsTheSelection)
{
    Start();
    // Puts some text in the document without a run, so that there is something to select.
    Text().Document().ReplaceSelection(U'a');
    Text().SelectAll();
    const int selected = Text().SelectionLength();
    Dialogs.AcceptPrint = false;
    // With a PDF path set, a print that went ahead despite the cancel would leave a file to find.
    Dialogs.PrintToPdf = Dir.filePath("never.pdf");
    Mdi().mmFilePrint->trigger();
    EXPECT_FALSE(QFile::exists(Dir.filePath("never.pdf")));
    EXPECT_EQ(Text().SelectionLength(), selected);
}
