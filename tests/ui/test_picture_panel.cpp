// The picture panel in the running program: the size in characters and the adjustments reach
// the run exactly as the converter's options do, the values are kept in the settings file, and
// Live regenerates after every change.
#include "ansi_writer.h"
#include "cell_scaling.h"
#include "glyph_table.h"
#include "live_preview.h"
#include "form_preferences.h"
#include "picture_files.h"
#include "picture_panel.h"
#include "test_jpeg.h"
#include "ui_fixture.h"

#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>
#include <cctype>
#include <functional>

namespace {

// Helpers for the panel on top of the running program. They reach through Program, so a test must
// call Start() before using them, and again after Program.reset().
class PicturePanelTest : public ProgramTest {
protected:
    TPicturePanel &Panel() { return *Program->panelPicture; }

    // Entry 0 of the size list uses the picture's own size and entry 1 a chosen width, so the list
    // is switched before the number of columns is set.
    void ChooseColumns(int columns)
    {
        Panel().cbSize->setCurrentIndex(1);
        Panel().spinColumns->setValue(columns);
    }

    // Waits until no live run is going or waiting.
    void SettleLive()
    {
        // Both conditions are needed: between two runs nothing is running, yet the next one may
        // already be waiting. A timeout ends only this helper, so the test goes on and its own
        // checks follow the failure.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !Mdi().Running() && !Mdi().LivePreview().Waiting(); }, 20000));
        QCoreApplication::processEvents();
    }

    // Takes the text the way a user gets it, by saving and reading back as UTF-8. Each call
    // overwrites the same file, so a result needed later has to be kept in a string. The open is
    // checked with EXPECT because ASSERT cannot be used in a function that returns a value.
    QString PlainTextOfRun()
    {
        const QString path = Dir.filePath(QStringLiteral("program.txt"));
        Chars().SaveAsText(path);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromUtf8(file.readAll());
    }

    // Stripes with a dark ellipse left of the middle, so that the adjustments have both edges and
    // an even area to work on. At 400x300 its centre is (133, 150) and its radii are 80 and 75.
    static QImage Photo(int width, int height)
    {
        QImage image = Stripes(width, height);
        QPainter painter(&image);
        painter.setBrush(QColor(30, 20, 60));
        painter.drawEllipse(QPoint(width / 3, height / 2), width / 5, height / 4);
        return image;
    }
};

TEST_F(PicturePanelTest, ThePictureSizeIsTheDefaultAndAWidthScalesWithTheProportionsKept)
{
    Start();
    EXPECT_TRUE(Panel().isVisible());
    EXPECT_EQ(Panel().cbSize->currentIndex(), 0);
    Image().SetPicture(Photo(400, 300));
    Mdi().mmEditGenerateText->trigger();
    // Rounded up, with one pixel added to each cell, so a last column that is only partly covered
    // still counts.
    const int columns = (400 + Chars().CellWidth) / (Chars().CellWidth + 1);
    EXPECT_EQ(Chars().Data.Rows[0].size(), size_t(columns));

    ChooseColumns(40);
    EXPECT_FALSE(Panel().spinRows->isEnabled()) << "the lock keeps the height";
    // The 0 leaves the number of rows to be worked out from the picture's proportions and the
    // font's cell, the same sum the panel has to show in the locked field.
    const QSize cells = CellCount(QSize(400, 300), 40, 0, ScreenCell(Settings().GetFont()));
    EXPECT_EQ(Panel().spinRows->value(), cells.height());
    Mdi().mmEditGenerateText->trigger();
    // The generated data holds one row more than the picture has cells down; the 7 rows chosen
    // further on likewise give 8.
    ASSERT_EQ(Chars().Data.Rows.size(), size_t(cells.height()) + 1);
    EXPECT_EQ(Chars().Data.Rows[0].size(), 40u);

    Panel().cbKeepProportions->setChecked(false);
    EXPECT_TRUE(Panel().spinRows->isEnabled());
    // With the lock off the rows no longer follow the columns, so 7 is taken as it is and the
    // width stays at 40.
    Panel().spinRows->setValue(7);
    Mdi().mmEditGenerateText->trigger();
    ASSERT_EQ(Chars().Data.Rows.size(), 8u);
    EXPECT_EQ(Chars().Data.Rows[0].size(), 40u);
    EXPECT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join("\n").toStdString();
}

// Columns and Adjustments set the panel, and Arguments says the same to the converter. Nothing
// derives one from the other, so a changed value has to be changed in both.
struct TSameTextCase {
    const char *Name;
    int Columns;
    TPictureAdjustments Adjustments;
    QStringList Arguments;
};

// PicturePanelTest is already a gtest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SameTextAsTheConverter : public PicturePanelTest, public ::testing::WithParamInterface<TSameTextCase> {};

// The panel's values and the converter's options make the same text from the same file.
TEST_P(SameTextAsTheConverter, ForTheSameSizeAndAdjustments)
{
    const TSameTextCase &c = GetParam();
    const QString picture = Dir.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(Photo(640, 480).save(picture));
    Start();
    Mdi().LoadPictureFile(picture);
    ChooseColumns(c.Columns);
    Panel().spinBrightness->setValue(c.Adjustments.Brightness);
    Panel().spinContrast->setValue(c.Adjustments.Contrast);
    Panel().spinGamma->setValue(c.Adjustments.Gamma);
    Panel().cbInvert->setChecked(c.Adjustments.Invert);
    // Checked before the run, so that a value lost between the panel and the settings is told
    // apart from a difference in the generated text.
    EXPECT_EQ(Settings().Adjustments, c.Adjustments);
    Mdi().mmEditGenerateText->trigger();
    ASSERT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join("\n").toStdString();

    const QString converted = Dir.filePath(QStringLiteral("converted.txt"));
    QProcess converter;
    // The options are copied because the case is const; the output and the picture follow them.
    // The converter reads the very file the program loaded.
    converter.start(SKRIBLY_CONVERT_EXE, QStringList(c.Arguments) << "-o" << converted << picture);
    ASSERT_TRUE(converter.waitForFinished(60000));
    ASSERT_EQ(converter.exitCode(), 0) << converter.readAllStandardError().toStdString();
    QFile file(converted);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString expected = QString::fromUtf8(file.readAll());
    EXPECT_EQ(PlainTextOfRun(), expected);
    // The saved text closes with an extra line end; dropping empty parts leaves just the picture's
    // rows to count. A blank row still counts, as it consists of spaces.
    const QStringList lines = expected.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), CellCount(QSize(640, 480), c.Columns, 0, ScreenCell(Settings().GetFont())).height());
    EXPECT_EQ(lines.value(0).size(), c.Columns);
}

// Negative values are joined to their option with an equals sign, so no argument of its own begins
// with a dash and a digit. The names become part of the test names, so they may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Values, SameTextAsTheConverter,
    ::testing::Values(TSameTextCase{"Plain", 80, {}, {"--columns", "80"}},
                      TSameTextCase{"Lighter", 100, {20, 30, 1.2, false},
                                    {"--columns", "100", "--brightness", "20", "--contrast", "30", "--gamma", "1.2"}},
                      TSameTextCase{"DarkerInverted", 60, {-40, -20, 0.5, true},
                                    {"--columns", "60", "--brightness=-40", "--contrast=-20", "--gamma", "0.5",
                                     "--invert"}}),
    [](const auto &test) { return std::string(test.param.Name); });

struct TSameTextPicture {
    const char *Name;
    std::function<QByteArray()> File;
};

void PrintTo(const TSameTextPicture &picture, std::ostream *out)
{
    *out << picture.Name;
}

class SameTextOfEveryKindOfPicture : public PicturePanelTest,
                                     public ::testing::WithParamInterface<TSameTextPicture> {};

// A picture scaled to a size in characters gives the converter's text in colour, byte for byte,
// whatever kind of file it comes from: the program decodes a JPEG at a reduced size as the
// converter does.
TEST_P(SameTextOfEveryKindOfPicture, AtEachSizeInCharacters)
{
    const TSameTextPicture &c = GetParam();
    const QString picture = Dir.filePath(QString::fromLatin1(c.Name));
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.File());
    }
    Start();
    Mdi().LoadPictureFile(picture);
    Panel().cbColour->click();
    ASSERT_TRUE(Settings().AllowColor);
    for (const int columns : {80, 100, 200}) {
        SCOPED_TRACE(std::to_string(columns) + " columns");
        ChooseColumns(columns);
        Mdi().mmEditGenerateText->trigger();
        ASSERT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join("\n").toStdString();
        QProcess converter;
        converter.start(SKRIBLY_CONVERT_EXE, {"--color", "--columns", QString::number(columns), "--format", "ansi",
                                              "--colors", "truecolor", picture});
        ASSERT_TRUE(converter.waitForFinished(60000));
        ASSERT_EQ(converter.exitCode(), 0) << converter.readAllStandardError().toStdString();
        const QByteArray expected = converter.readAllStandardOutput();
        EXPECT_EQ(Chars().Data.Rows[0].size(), size_t(columns));
        EXPECT_TRUE(AnsiText(Chars().Data.Rows, TAnsiColors::TrueColor, Chars().Data.Backgrounds) == expected);
    }
}

// Large enough to be decoded at a quarter of its size at 80 and 100 columns and at half at 200,
// as the run reads eight pixels a cell across.
constexpr int kPhotoWidth = 3300, kPhotoHeight = 2000;

QImage PhotoImage()
{
    const std::vector<uchar> samples = TestJpegSamples(kPhotoWidth, kPhotoHeight, 3, true);
    return QImage(samples.data(), kPhotoWidth, kPhotoHeight, kPhotoWidth * 3, QImage::Format_RGB888).copy();
}

QByteArray PhotoJpeg(TJpegKind kind, TJpegCoding coding = {})
{
    return WriteTestJpeg(kind, kPhotoWidth, kPhotoHeight, true, coding);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SameTextOfEveryKindOfPicture,
    ::testing::Values(TSameTextPicture{"baseline-420.jpg", [] { return PhotoJpeg(TJpegKind::Ycc420); }},
                      TSameTextPicture{"baseline-444.jpg", [] { return PhotoJpeg(TJpegKind::Ycc444); }},
                      TSameTextPicture{"grey.jpg", [] { return PhotoJpeg(TJpegKind::Grey); }},
                      TSameTextPicture{"progressive.jpg", [] { return PhotoJpeg(TJpegKind::Ycc420, {true, 0}); }},
                      TSameTextPicture{"restart-markers.jpg", [] { return PhotoJpeg(TJpegKind::Ycc444, {false, 4}); }},
                      TSameTextPicture{"photo.png", [] { return EncodeWithQt(PhotoImage(), "png"); }},
                      TSameTextPicture{"photo.webp", [] { return EncodeWithQt(PhotoImage(), "webp", 90); }},
                      TSameTextPicture{"photo.heic", [] { return EncodeHeic(PhotoImage()); }}),
    [](const auto &test) {
        std::string name = test.param.Name;
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(uchar(c)); }, '_');
        return name;
    });

// A 48-megapixel picture replaced by another must not stay in memory until the next run.
TEST_F(PicturePanelTest, ANewPictureLetsTheScaledOldOneGoAtOnce)
{
    Start();
    // QImage copies share their pixels by reference count, and isDetached() is true once this
    // variable is the only holder. That makes it a probe for copies kept elsewhere in the program.
    const QImage first = Photo(400, 300);
    Image().SetPicture(first);
    ChooseColumns(40);
    Mdi().mmEditGenerateText->trigger();
    EXPECT_FALSE(first.isDetached()) << "the run's scaling keeps the picture it was made from";
    // No run follows, so the old picture has to be released by the replacement itself.
    Image().SetPicture(Photo(200, 100));
    EXPECT_TRUE(first.isDetached()) << "nothing holds the first picture any more";
}

// One colour mode, shown in two places: the panel's Colour and the Preferences' Monochrome.
TEST_F(PicturePanelTest, ColourOnThePanelAndMonochromeInPreferencesStayInStep)
{
    Start();
    Image().SetPicture(Photo(120, 90));
    Panel().cbColour->click();
    EXPECT_TRUE(Settings().AllowColor);
    Mdi().mmEditGenerateText->trigger();
    EXPECT_TRUE(Chars().UseColor);

    // Starts as true, so the check below also fails if the dialog's steps never run.
    bool shownMono = true;
    // Queued before Ctrl+P, so that the steps run from the event loop once the dialog is open.
    // Monochrome is the opposite of AllowColor: it must show unchecked here, and checking it and
    // pressing OK has to clear the panel's Colour.
    QTimer::singleShot(0, [&] {
        auto *mono = Program->formPreferences->findChild<QCheckBox *>("cbMono");
        shownMono = mono->isChecked();
        mono->click();
        Program->formPreferences->findChild<QPushButton *>("btnOK")->click();
    });
    PressKeys(QKeySequence("Ctrl+P"));
    EXPECT_FALSE(shownMono);
    EXPECT_FALSE(Settings().AllowColor);
    EXPECT_FALSE(Panel().cbColour->isChecked());
}

TEST_F(PicturePanelTest, ResetButtonsAndSlidersSetTheValues)
{
    Start();
    Panel().sliderBrightness->setValue(35);
    Panel().sliderContrast->setValue(-60);
    // The slider's scale is logarithmic: position 30 means 10^(30/100), about 1.995, which is kept
    // as 2.0.
    Panel().sliderGamma->setValue(30); // 10^0.3
    EXPECT_EQ(Settings().Adjustments, (TPictureAdjustments{35, -60, 2.0, false}));
    EXPECT_DOUBLE_EQ(Panel().spinGamma->value(), 2.0);
    for (QPushButton *reset : {Panel().btnBrightnessReset, Panel().btnContrastReset, Panel().btnGammaReset})
        reset->click();
    EXPECT_EQ(Settings().Adjustments, TPictureAdjustments());
    // On the same scale position 0 is 10^0, a gamma of 1.
    EXPECT_EQ(Panel().sliderGamma->value(), 0);
}

// Chosen values come back at the next start; a program whose panel was never touched writes
// no section for it.
TEST_F(PicturePanelTest, ValuesAreKeptInTheSettingsFileOnlyOnceChosen)
{
    Start();
    // Ending the program is what writes the settings, so the file is read only after this.
    Program.reset();
    // Fails only for a file that opens and holds no bytes; a missing file is caught by the ASSERT
    // below.
    EXPECT_FALSE(QFile(SettingsPath()).open(QIODevice::ReadOnly) && QFile(SettingsPath()).size() == 0);
    {
        QFile file(SettingsPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("[PICTURE]"));
    }

    Start();
    ChooseColumns(120);
    Panel().spinBrightness->setValue(-15);
    Panel().spinGamma->setValue(1.75);
    Panel().cbLive->setChecked(true);
    // Switching Live on can start a run; it is allowed to finish before the program is ended.
    SettleLive();
    Program.reset();

    // A new program with a new panel, so the values below can only come from the file.
    Start();
    EXPECT_EQ(Panel().cbSize->currentIndex(), 1);
    EXPECT_EQ(Panel().spinColumns->value(), 120);
    EXPECT_EQ(Panel().spinBrightness->value(), -15);
    EXPECT_EQ(Panel().sliderBrightness->value(), -15);
    EXPECT_DOUBLE_EQ(Panel().spinGamma->value(), 1.75);
    EXPECT_TRUE(Panel().cbLive->isChecked());
    EXPECT_TRUE(Mdi().LivePreview().Enabled());
    // Live was restored as on, so a run may be under way at the end of the test too.
    SettleLive();
}

// Twenty slider changes spread over a second, each arriving while the run of an earlier one
// may be going: the text that stays is the last change's, and no run is left going or waiting.
TEST_F(PicturePanelTest, ABurstOfLiveChangesEndsWithTheLastChangesResult)
{
    Start();
    Image().SetPicture(Photo(1600, 1200));
    Panel().cbLive->setChecked(true);
    SettleLive();
    const QString first = PlainTextOfRun();

    int cancelled = 0;
    // The changes fall due from 50 to 1000 ms and set the brightness from -36 to 40 in steps of 4.
    // Each timer copies i, since the loop is long over when it fires, and takes the panel as its
    // context, so it is dropped if the panel goes.
    for (int i = 1; i <= 20; ++i)
        QTimer::singleShot(i * 50, &Panel(), [this, i, &cancelled] {
            cancelled += Mdi().Running() ? 1 : 0;
            Panel().sliderBrightness->setValue(i * 4 - 40);
        });
    // Longer than the last timer's 1000 ms; settling earlier could find a quiet moment with
    // changes still to come.
    QTest::qWait(1100);
    SettleLive();
    EXPECT_EQ(Settings().Adjustments.Brightness, 40);
    EXPECT_FALSE(Chars().Cancelled) << "the last run went to its end";
    const QString live = PlainTextOfRun();
    EXPECT_NE(live, first);

    // With Live off, the command alone makes the comparison text. Equal texts show that the live
    // result used the final settings throughout.
    Panel().cbLive->setChecked(false);
    Mdi().mmEditGenerateText->trigger();
    EXPECT_EQ(PlainTextOfRun(), live);
    EXPECT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join("\n").toStdString();
}

// A change while a run goes, even one the generate command started, stops that run at its next
// yield; the run that follows it shows the change, whole.
TEST_F(PicturePanelTest, ALiveChangeDuringARunStopsItAndTheNextRunShowsTheChange)
{
    Start();
    Image().SetPicture(Stripes(1200, 900));
    Panel().cbLive->setChecked(true);
    SettleLive();
    bool stopped = false;
    // The flag is read inside the run, directly after the change, because the run that follows
    // starts with it cleared and would hide that this one was stopped.
    DuringNextCall([&] {
        Panel().spinContrast->setValue(50);
        stopped = Chars().Cancelled;
    });
    Mdi().mmEditGenerateText->trigger();
    // Covers the live run that replaces the stopped one; without the wait the text could be read
    // half made.
    SettleLive();
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(Chars().Cancelled);
    const QString live = PlainTextOfRun();

    Panel().cbLive->setChecked(false);
    Mdi().mmEditGenerateText->trigger();
    EXPECT_EQ(PlainTextOfRun(), live);
}

TEST_F(PicturePanelTest, EscInThePanelStopsARun)
{
    Start();
    Image().SetPicture(Stripes(1200, 900));
    // Sent to a spin box, which handles keys of its own, to show that Esc reaches the run from a
    // field with the focus as well.
    DuringNextCall([&] { QTest::keyClick(Panel().spinBrightness, Qt::Key_Escape); });
    Mdi().mmEditGenerateText->trigger();
    EXPECT_TRUE(Chars().Cancelled);
}

} // namespace

// A preset sizes the text by where it goes: a width, and where it has one, a budget the text
// keeps within whatever the picture's shape; the panel counts the characters the text will have,
// and the count is the text's own.
TEST_F(PicturePanelTest, SizePresetsKeepTheTextWithinTheirWidthAndBudget)
{
    Start();
    const std::vector<TPicturePanel::TSizePreset> &presets = TPicturePanel::SizePresets();
    ASSERT_EQ(Panel().cbSize->itemText(2), "80 columns");
    ASSERT_EQ(Panel().cbSize->itemText(4), "Chat message (2,000 characters)");
    for (const QSize picture : {QSize(400, 300), QSize(200, 600), QSize(900, 100)}) {
        Image().SetPicture(Photo(picture.width(), picture.height()));
        for (int preset = 0; preset < int(presets.size()); ++preset) {
            SCOPED_TRACE(testing::Message() << presets[size_t(preset)].Name << ", " << picture.width()
                                            << " x " << picture.height());
            Panel().cbSize->setCurrentIndex(2 + preset);
            Mdi().mmEditGenerateText->trigger();
            const auto &rows = Chars().Data.Rows;
            ASSERT_GT(rows.size(), 1u);
            const int columns = int(rows[0].size());
            const int lines = int(rows.size()) - (rows.back().empty() ? 1 : 0);
            const int characters = columns * lines + lines - 1;
            EXPECT_LE(columns, presets[size_t(preset)].Columns);
            if (presets[size_t(preset)].Budget == 0) {
                EXPECT_EQ(columns, presets[size_t(preset)].Columns);
            } else {
                EXPECT_LE(characters, presets[size_t(preset)].Budget);
                // The widest that stays within: one column more would not.
                const QSize wider = Panel().CellsFor(TTextSize{columns + 1, 0, true});
                EXPECT_TRUE(columns == presets[size_t(preset)].Columns ||
                            wider.width() * wider.height() + wider.height() - 1 > presets[size_t(preset)].Budget);
            }
            EXPECT_EQ(Panel().TextCharacters(), characters);
            EXPECT_EQ(Panel().labelCharacters->text(), QLocale().toString(characters) + " characters");
            EXPECT_EQ(Text().Document().PlainText().trimmed().size(), characters);
        }
    }
}

// The preset chosen is remembered with the window's state; the settings hold only the size it
// gave, as they would for that width typed in.
TEST_F(PicturePanelTest, ThePresetChosenIsThereAtTheNextStart)
{
    Start();
    Image().SetPicture(Photo(400, 300));
    Panel().cbSize->setCurrentIndex(4);
    const TTextSize size = Settings().TextSize;
    EXPECT_FALSE(size.PictureSize());
    Program.reset();
    Start();
    EXPECT_EQ(Panel().SizePreset(), 2);
    EXPECT_EQ(Panel().cbSize->currentText(), "Chat message (2,000 characters)");
    EXPECT_EQ(Settings().TextSize.Columns, size.Columns);
}

// Edit > Copy as Picture puts the whole text on the clipboard as the PNG picture it saves.
TEST_F(PicturePanelTest, CopyAsPictureGivesThePngPictureOfTheText)
{
    Start();
    Mdi().mmEditClick();
    EXPECT_FALSE(Mdi().mmEditCopyPicture->isEnabled()) << "no text yet";
    Image().SetPicture(Photo(200, 100));
    Settings().AllowColor = true;
    Mdi().mmEditGenerateText->trigger();
    Mdi().mmEditClick();
    ASSERT_TRUE(Mdi().mmEditCopyPicture->isEnabled());
    Mdi().mmEditCopyPicture->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    const QString saved = Dir.filePath("art.png");
    Dialogs.Saves.push_back({saved, 4});
    Mdi().mmSaveText->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Mdi().Saving(); }, 30000));
    EXPECT_FALSE(copied.isNull());
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), QImage(saved).convertToFormat(QImage::Format_RGB32));
}
