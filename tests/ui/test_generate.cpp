/*
 * Drives the generate command through the program's windows and checks the glyph table, the font,
 * the reports of errors, stopping and the clean-up at the end of a run. A test starts the program,
 * puts a picture and settings straight into its objects and triggers the command, which returns
 * only when the run is over. Whatever has to happen in the middle is handed to DuringNextCall
 * beforehand and runs while the command is still under way. The outcome is then read from the
 * character list, the text view and the recorded errors.
 */
#include "ui_fixture.h"
#include "run_messages.h"

#include <QMdiArea>

namespace {

TFontDesc Courier(int size)
{
    TFontDesc font;
    font.Name = "Courier";
    font.Size = size;
    return font;
}

} // namespace

TEST_F(ProgramTest, FirstRunBuildsTheTableAndAnUnchangedSecondRunKeepsIt)
{
    Start();
    Image().SetPicture(Stripes(90, 60));
    // The two backgrounds differ before the run, so their being equal afterwards shows that the
    // run carried the colour from the settings to the text view.
    Settings().HtmlBgColor = MakeColor(10, 20, 30);
    Text().SetBackgroundColor(MakeColor(255, 255, 255));

    PressKeys(QKeySequence("Ctrl+G"));
    ASSERT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join("\n").toStdString();
    ASSERT_EQ(Chars().Count(), 17);
    EXPECT_EQ(Chars().GetChar(0)->Ch, U'.');
    EXPECT_EQ(Chars().GetChar(1)->Ch, U' ');
    EXPECT_EQ(Chars().GetChar(16)->Ch, U'W');
    // The run clears the flag once the table is built. That lets the next run keep the table, as
    // the second part of this test relies on.
    EXPECT_FALSE(Settings().Changed);
    EXPECT_TRUE(Text().isEnabled());
    EXPECT_FALSE(Mdi().PanelProgress->isVisible());
    EXPECT_EQ(Text().BackgroundColor(), MakeColor(10, 20, 30));
    EXPECT_EQ(Text().DefaultFont(), Settings().GetFont());
    EXPECT_EQ(Mdi().MdiArea->activeSubWindow(), Program->formText.get());
    const int cells = CellsInRows();
    EXPECT_GT(cells, 0);

    // A glyph added behind the settings' back survives a run that need not rebuild...
    Chars().AddChar(U'#', TCellStyle());
    Mdi().mmEditGenerateText->trigger();
    // 18 is the set's 17 characters and the one added by hand; a rebuild would have dropped the
    // extra one.
    EXPECT_EQ(Chars().Count(), 18);
    EXPECT_EQ(CellsInRows(), cells);

    // ...and a changed colour mode rebuilds the table from the character set.
    Settings().SetAllowColor(true);
    Mdi().mmEditGenerateText->trigger();
    EXPECT_EQ(Chars().Count(), 17);
    EXPECT_TRUE(Chars().UseColor);
    EXPECT_FALSE(Settings().Changed);
}

TEST_F(ProgramTest, ARepeatedCharacterIsAddedTwiceAndTheFontReachesTheEngine)
{
    Start();
    Settings().SetCharSet(6, "##");
    Settings().SetCharSetIndex(6);
    Settings().SetFont(Courier(14));
    Image().SetPicture(Filled(20, 14, Qt::black));
    Mdi().mmEditGenerateText->trigger();
    ASSERT_EQ(Chars().Count(), 2);
    EXPECT_EQ(Chars().GetChar(1)->Ch, U'#');
    EXPECT_EQ(Chars().Font, Courier(14));
}

TEST_F(ProgramTest, WithoutAPictureTheRunConvertsTheWhite1024x768Image)
{
    Start();
    Mdi().mmEditGenerateText->trigger();
    ASSERT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join("\n").toStdString();
    // A cell takes its own width and one pixel more, and the division rounds up, so a partly
    // filled strip at the edge still gets a cell. With a cell width of 8 this is (1024 + 8) / 9 =
    // 114 columns, for 113.8 cells' worth of pixels.
    const int columns = (1024 + Chars().CellWidth) / (Chars().CellWidth + 1);
    const int rows = (768 + Chars().CellHeight) / (Chars().CellHeight + 1);
    EXPECT_EQ(CellsInRows(), columns * rows);
    // Finishing a row opens the next one, so a run that reaches the end leaves an empty row last.
    // The Esc test tells a stopped run from a finished one by this.
    EXPECT_EQ(Chars().Data.Rows.back().size(), 0u);
}

TEST_F(ProgramTest, AnEmptyCharacterSetIsReportedAndTheLastResultSurvives)
{
    Start();
    Image().SetPicture(Stripes(60, 40));
    Mdi().mmEditGenerateText->trigger();
    const int cells = CellsInRows();
    ASSERT_GT(cells, 0);
    // The text is copied before the failing run, so the check at the end compares against what the
    // user last saw.
    const QString shown = Text().Document().PlainText();

    Settings().SetCharSet(5, "");
    Settings().SetCharSetIndex(5);
    Mdi().mmEditGenerateText->trigger();
    ASSERT_EQ(Dialogs.Errors.size(), 1);
    EXPECT_EQ(Dialogs.Errors[0], kEmptyCharSetError);
    // The clean-up has to happen on the error path too, or the text would stay disabled and the
    // progress panel open.
    EXPECT_TRUE(Text().isEnabled());
    EXPECT_FALSE(Mdi().PanelProgress->isVisible());
    EXPECT_EQ(CellsInRows(), cells);
    EXPECT_EQ(Text().Document().PlainText(), shown);
}

TEST_F(ProgramTest, AFontTooLargeToDrawIsReportedAndTheLastResultKeepsItsFont)
{
    Start();
    Image().SetPicture(Stripes(60, 40));
    Mdi().mmEditGenerateText->trigger();
    const QString shown = Text().Document().PlainText();
    const TFontDesc shownFont = Text().DefaultFont();

    Settings().SetFont(Courier(1610612735));
    Mdi().mmEditGenerateText->trigger();
    ASSERT_EQ(Dialogs.Errors.size(), 1);
    EXPECT_EQ(Dialogs.Errors[0], kHugeCellError);
    EXPECT_EQ(Text().Document().PlainText(), shown);
    // The settings already hold the huge font, but the view takes a font only from a run that
    // succeeds, so the old text keeps the font it was made with.
    EXPECT_EQ(Text().DefaultFont(), shownFont);
}

TEST_F(ProgramTest, DuringARunTheTextIsDisabledAndTheProgressPanelShown)
{
    Start();
    Image().SetPicture(Stripes(400, 300));
    // Each flag starts with the value that fails its check, so the test cannot pass if the code
    // inside the run never ran.
    bool seen = false, textEnabled = true, panelVisible = false;
    DuringNextCall([&] {
        seen = Mdi().Running();
        textEnabled = Text().isEnabled();
        panelVisible = Mdi().PanelProgress->isVisible();
    });
    Mdi().mmEditGenerateText->trigger();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(textEnabled);
    EXPECT_TRUE(panelVisible);
    EXPECT_FALSE(Mdi().Running());
}

struct EscCase {
    const char *Window;
    Qt::KeyboardModifiers Modifiers;
};

class EscTest : public ProgramTest, public ::testing::WithParamInterface<EscCase> {};

TEST_P(EscTest, EscInAChildWindowStopsTheRunAfterTheTileUnderWay)
{
    Start();
    Image().SetPicture(Stripes(1200, 900));
    // Any name but "text" means the picture window, where the key goes to the inner widget and not
    // to the window's frame.
    QWidget *target = std::string(GetParam().Window) == "text"
                          ? static_cast<QWidget *>(Program->formText.get())
                          : static_cast<QWidget *>(Program->formBMP->widget());
    DuringNextCall([&] { QTest::keyClick(target, Qt::Key_Escape, GetParam().Modifiers); });
    Mdi().mmEditGenerateText->trigger();

    EXPECT_TRUE(Chars().Cancelled);
    const int columns = (1200 + Chars().CellWidth) / (Chars().CellWidth + 1);
    EXPECT_GT(CellsInRows(), 0);
    // Four rows are the upper limit. With a cell width of 8 there would be (1200 + 8) / 9 = 134
    // columns, so the run must stop before 536 cells.
    EXPECT_LT(CellsInRows(), columns * 4) << "the run stops within its first rows";
    EXPECT_FALSE(Chars().Data.Rows.back().empty()) << "the unfinished row gets no row end";
    EXPECT_TRUE(Text().isEnabled());
    EXPECT_FALSE(Mdi().PanelProgress->isVisible());

    // Esc outside a run leaves the next run alone.
    QTest::keyClick(target, Qt::Key_Escape);
    Image().SetPicture(Stripes(90, 60));
    Mdi().mmEditGenerateText->trigger();
    EXPECT_FALSE(Chars().Cancelled);
    EXPECT_TRUE(Chars().Data.Rows.back().empty());
}

INSTANTIATE_TEST_SUITE_P(Windows, EscTest,
                         ::testing::Values(EscCase{"text", Qt::NoModifier}, EscCase{"picture", Qt::NoModifier},
                                           EscCase{"text", Qt::ShiftModifier},
                                           EscCase{"picture", Qt::ControlModifier}),
                         [](const auto &test) {
                             // Test names must be unique within a suite, and each window occurs
                             // twice. The modifier sets them apart, as in "text" and
                             // "textWithShift".
                             const Qt::KeyboardModifiers modifiers = test.param.Modifiers;
                             const char *with = modifiers == Qt::ShiftModifier     ? "WithShift"
                                                : modifiers == Qt::ControlModifier ? "WithControl"
                                                                                   : "";
                             return std::string(test.param.Window) + with;
                         });

TEST_F(ProgramTest, GenerateDuringARunIsIgnored)
{
    Start();
    Image().SetPicture(Stripes(300, 200));
    bool stillDisabled = false, stillRunning = false;
    DuringNextCall([&] {
        // Both ways to the command are tried, the menu item and its keys. A nested run would
        // enable the text and hide the panel when it ended, while the outer run was still going.
        Mdi().mmEditGenerateText->trigger();
        PressKeys(QKeySequence("Ctrl+G"));
        stillRunning = Mdi().Running();
        stillDisabled = !Text().isEnabled() && Mdi().PanelProgress->isVisible();
    });
    Mdi().mmEditGenerateText->trigger();
    EXPECT_TRUE(stillRunning);
    EXPECT_TRUE(stillDisabled) << "no nested run did its clean-up in between";
    EXPECT_FALSE(Chars().Cancelled);
    EXPECT_TRUE(Dialogs.Errors.isEmpty());
}

TEST_F(ProgramTest, APictureLoadedDuringARunWaitsForTheNextRun)
{
    Start();
    Image().SetPicture(Filled(180, 130, Qt::black));
    DuringNextCall([&] { Image().SetPicture(Filled(20, 14, Qt::white)); });
    Mdi().mmEditGenerateText->trigger();
    const int columns = (180 + Chars().CellWidth) / (Chars().CellWidth + 1);
    const int rows = (130 + Chars().CellHeight) / (Chars().CellHeight + 1);
    // The count follows the 180 x 130 picture the run began with; the 20 x 14 one put in its place
    // would give far fewer cells.
    EXPECT_EQ(CellsInRows(), columns * rows);
}

TEST_F(ProgramTest, ClosingTheMainWindowDuringARunStopsItThenClosesAndSaves)
{
    Start();
    Image().SetPicture(Stripes(1200, 900));
    DuringNextCall([&] { Mdi().close(); });
    Mdi().mmEditGenerateText->trigger();
    EXPECT_TRUE(Chars().Cancelled);
    // Closing during a run first stops it, and the window may go only at a later turn of the event
    // loop, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Mdi().isVisible(); }, 2000));
    // Ending the program is what writes the settings file, so this has to come before the file is
    // looked for.
    Program.reset();
    EXPECT_TRUE(QFile::exists(SettingsPath()));
}
