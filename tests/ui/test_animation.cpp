/*
 * Runs the whole program on a small four-frame animation and checks what the picture window, the
 * text window, the saved files and the live preview make of it. The fixture encodes the animation
 * with the program's own encoder before the program starts; a test then loads it, triggers the
 * generate command and reads the frames that the run left in the text window. Saving goes through
 * replies queued in the fake dialogs, so no test waits for a real dialog. The frame delays and the
 * moving square are the common source of the expected numbers, so a change to either reaches
 * several tests.
 */
#include "ui_fixture.h"

#include "animation_picture.h"
#include "ansi_writer.h"
#include "frame_bar.h"
#include "frame_player.h"
#include "live_preview.h"
#include "picture_frames.h"
#include "picture_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

namespace {

// A dark square crossing a still gradient, each frame shown for its own time.
const std::vector<int> kDelaysMs = {70, 120, 50, 200};

// The square's left edge is at 8 + 18 * frame, so at 8, 26, 44 and 62, and in the last frame it
// ends at 82 of 96, still whole inside the picture. The gradient is the same in each frame, so
// neighbours differ only where the square was and is.
QImage MovingSquare(int frame)
{
    QImage image(96, 64, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 96, 64);
    gradient.setColorAt(0, QColor(250, 240, 220));
    gradient.setColorAt(1, QColor(90, 120, 160));
    painter.fillRect(image.rect(), gradient);
    painter.fillRect(QRect(8 + frame * 18, 16, 20, 28), QColor(20, 10, 40));
    return image;
}

QByteArray MovingSquareFile(TAnimationFormat format = TAnimationFormat::Gif)
{
    const std::unique_ptr<TAnimationEncoder> encoder = NewAnimationEncoder(format, 0);
    // The list of delays sets the number of frames. A fifth entry would put the square at 80 to
    // 100, past the picture's right edge at 96.
    for (int frame = 0; frame < int(kDelaysMs.size()); ++frame)
        encoder->Add(MovingSquare(frame), kDelaysMs[size_t(frame)]);
    return encoder->Finish();
}

// Reads a saved file back through the program's own frame reader, in milliseconds. A file that
// cannot be opened gives an empty list, so the caller's comparison fails instead of the helper
// crashing.
std::vector<int> DelaysOf(const QString &file)
{
    std::vector<int> delays;
    const std::unique_ptr<TPictureFrames> frames = TPictureFrames::Open(file);
    if (!frames)
        return delays;
    while (const std::optional<TPictureFrame> frame = frames->Next())
        delays.push_back(frame->DelayMs);
    return delays;
}

class AnimationTest : public ProgramTest {
protected:
    // The file that Generate loads. A test may point it at another file, as long as it does so
    // before calling Generate.
    QString Animated;

    void SetUp() override
    {
        ProgramTest::SetUp();
        Animated = Dir.filePath(QStringLiteral("square.gif"));
        QFile file(Animated);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its animation.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(MovingSquareFile());
    }

    TPicturePanel &Panel() { return *Program->panelPicture; }
    TformText &TextWindow() { return *Program->formText; }
    TFrameBar &TextBar() { return *Program->formText->FrameBar; }

    // The animation at 30 columns in colour, generated.
    void Generate()
    {
        Mdi().LoadPictureFile(Animated);
        // Index 1 is the size in characters, so the 30 set next is a number of columns.
        Panel().cbSize->setCurrentIndex(1);
        Panel().spinColumns->setValue(30);
        // A click toggles the box, so this turns colour on only because it starts unticked; a
        // second Generate in the same program would turn it off again.
        Panel().cbColour->click();
        // The trigger returns once the run is over, so the result can be checked straight away.
        Mdi().mmEditGenerateText->trigger();
        ASSERT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join("\n").toStdString();
        ASSERT_NE(TextWindow().Animation(), nullptr);
    }

    // The reply is queued before the command is triggered, because the fake dialog takes it the
    // moment it is asked and an empty queue counts as cancelled. Writing may go on after the
    // command returns, so the helper waits for it to end before the caller opens the file. The
    // tests pass type 3 for text, 6 for GIF, 7 for animated PNG and 8 for a cast.
    QString Saved(const QString &name, int type)
    {
        const QString path = Dir.filePath(name);
        Dialogs.Saves.push_back({path, type});
        Mdi().mmSaveText->trigger();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !Mdi().Saving(); }, 20000));
        EXPECT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join("\n").toStdString();
        return path;
    }

    QString TextShown() const { return Program->formText->reText->Document().PlainText(); }
};

class AnimationFormatTest : public AnimationTest, public ::testing::WithParamInterface<TAnimationFormat> {};

// The picture window plays the file; Generate converts each frame with the converter's engine
// and its stillness, byte for byte the text `skribly-convert --frames` writes; the slider shows
// any frame in the text window, whose commands then read it.
TEST_P(AnimationFormatTest, EveryFrameIsGeneratedAsTheConverterConvertsItAndTheSliderShowsEach)
{
    // The fixture has written only the GIF by now. The second file keeps the stem "square", from
    // which the converter's output names are built further down.
    if (GetParam() == TAnimationFormat::Apng) {
        Animated = Dir.filePath(QStringLiteral("square.png"));
        QFile file(Animated);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(MovingSquareFile(TAnimationFormat::Apng));
    }
    Start();
    Generate();
    TFrameBar &pictureBar = *Program->formBMP->FrameBar;
    EXPECT_TRUE(pictureBar.isVisible());
    EXPECT_EQ(Image().FrameCount(), 4);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Image().ShownFrame() > 0; }, 5000)) << "the picture plays";
    pictureBar.PlayButton->click();
    EXPECT_FALSE(Program->formBMP->Player->Playing());
    const int paused = Image().ShownFrame();
    // 300 ms is longer than the longest frame, 200 ms, and shorter than a full round of 440 ms, so
    // a player still running would be on another frame by then.
    QTest::qWait(300);
    EXPECT_EQ(Image().ShownFrame(), paused);

    const TTextAnimation &animation = *TextWindow().Animation();
    ASSERT_EQ(animation.Frames.size(), kDelaysMs.size());
    std::vector<int> delays;
    for (const TFrameCells &frame : animation.Frames)
        delays.push_back(frame.DelayMs);
    EXPECT_EQ(delays, kDelaysMs);
    EXPECT_TRUE(TextWindow().Player->Playing());
    EXPECT_EQ(TextBar().Slider->maximum(), 3);

    const QString frames = Dir.filePath(QStringLiteral("frames"));
    QProcess converter;
    // The options repeat what Generate chose in the panel, colour and 30 columns. If one side
    // changes without the other, the byte comparison below fails.
    converter.start(SKRIBLY_CONVERT_EXE, {"--color", "--columns", "30", "--format", "ansi", "--colors", "truecolor",
                                          "--frames", "--output-dir", frames, Animated});
    ASSERT_TRUE(converter.waitForFinished(60000));
    ASSERT_EQ(converter.exitCode(), 0) << converter.readAllStandardError().toStdString();
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE("frame " + std::to_string(index + 1));
        // File numbers start at 1 and are padded with zeros to four digits, so index 0 reads
        // square-0001.ans.
        QFile file(QDir(frames).filePath(QStringLiteral("square-%1.ans").arg(index + 1, 4, 10, QLatin1Char('0'))));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const TFrameCells &frame = animation.Frames[size_t(index)];
        // Compared inside EXPECT_TRUE, so a mismatch is reported with its frame number but without
        // printing both long texts.
        EXPECT_TRUE(AnsiText(frame.Rows, TAnsiColors::TrueColor, frame.Backgrounds) == file.readAll());
    }

    // The slider and ShownFrame count from 0 while the label counts from 1, so value 2 is "Frame 3
    // of 4".
    TextBar().Slider->setValue(2);
    EXPECT_FALSE(TextWindow().Player->Playing()) << "a frame chosen by hand stops the playing";
    EXPECT_EQ(TextWindow().ShownFrame(), 2);
    EXPECT_TRUE(Chars().Data.Rows == animation.Frames[2].Rows);
    EXPECT_EQ(TextBar().Label->text(), QStringLiteral("Frame 3 of 4"));
    const QString third = TextShown();
    TextBar().Slider->setValue(0);
    EXPECT_NE(TextShown(), third) << "the square has moved";
    TextBar().Slider->setValue(2);
    EXPECT_EQ(TextShown(), third);

    // A still type saves the frame shown.
    QFile text(Saved(QStringLiteral("third.txt"), 3));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    // The file ends its lines with CR LF, the document with LF alone. Empty parts are dropped on
    // both sides, so a line end after the last row makes no difference.
    EXPECT_EQ(QString::fromUtf8(text.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
              third.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    EXPECT_TRUE(Dialogs.LastSaveOfferedAnimations);
}

INSTANTIATE_TEST_SUITE_P(Formats, AnimationFormatTest,
                         ::testing::Values(TAnimationFormat::Gif, TAnimationFormat::Apng),
                         [](const auto &test) { return test.param == TAnimationFormat::Gif ? "gif" : "apng"; });

// Each animated type holds every frame with its delay.
TEST_F(AnimationTest, TheAnimatedTypesSaveEveryFrameWithItsDelay)
{
    Start();
    Generate();
    // The second frame is on show while saving, so a save that wrote only the frame shown would
    // fail the comparison of delays.
    TextBar().Slider->setValue(1);
    for (const auto &[name, type] : {std::pair{"square-text.gif", 6}, std::pair{"square-text.png", 7}}) {
        SCOPED_TRACE(name);
        const QString saved = Saved(QString::fromLatin1(name), type);
        EXPECT_EQ(DelaysOf(saved), kDelaysMs);
        // Qt reads an animated PNG's first frame alone.
        QImageReader reader(saved);
        EXPECT_EQ(reader.size(), Chars().Data.PictureImage(Text().BackgroundColor(), Text().DefaultFont()).size());
    }

    QFile cast(Saved(QStringLiteral("square.cast"), 8));
    ASSERT_TRUE(cast.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = cast.readAll().split('\n');
    ASSERT_GE(lines.size(), 6);
    const QJsonObject header = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(header.value("version").toInt(), 2);
    EXPECT_EQ(header.value("width").toInt(), 30);
    std::vector<double> times;
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            times.push_back(QJsonDocument::fromJson(lines[i]).array().at(0).toDouble());
    // The times are running sums of the delays in seconds: 0, 0.07, 0.07 + 0.12 = 0.19, 0.19 +
    // 0.05 = 0.24 and 0.24 + 0.2 = 0.44. The fifth event comes when the fourth frame ends; without
    // it that frame's 200 ms would be lost.
    EXPECT_EQ(times, (std::vector<double>{0, 0.07, 0.19, 0.24, 0.44}));
}

// Sees each caption the run gives, which the window shows only as often as an eye follows it,
// and passes it on.
class TCaptionWatch : public TProgressLabelView {
public:
    TCaptionWatch(TProgressLabelView *shown, std::function<void(const QString &)> seen)
        : Shown(shown), Seen(std::move(seen))
    {
    }
    void SetCaption(const QString &caption) override
    {
        Seen(caption);
        Shown->SetCaption(caption);
    }

private:
    // Not owned: it is the label the run had before, and it must outlive the watch.
    TProgressLabelView *Shown;
    std::function<void(const QString &)> Seen;
};

// Esc during the third frame keeps the two frames done, and the text window says how far it got.
TEST_F(AnimationTest, StoppingKeepsTheFramesDone)
{
    Start();
    Mdi().LoadPictureFile(Animated);
    bool thirdFrameSeen = false;
    TProgressLabelView *const shown = Chars().ProgressLabel;
    TCaptionWatch watch(shown, [&](const QString &caption) {
        thirdFrameSeen = thirdFrameSeen || caption.startsWith(QStringLiteral("Frame 3 of 4"));
    });
    // The watch lives on this test's stack, so the old label has to be put back after the run,
    // before the pointer would dangle.
    Chars().ProgressLabel = &watch;
    // Esc arrives as the run lets window messages in between tiles, as a key pressed would.
    QTimer press;
    // The timer fires whenever the event loop gets a turn, but sends no key until the caption of
    // the third frame has been seen.
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (thirdFrameSeen)
            QTest::keyClick(Program->formText.get(), Qt::Key_Escape);
    });
    press.start(0);
    Mdi().mmEditGenerateText->trigger();
    press.stop();
    Chars().ProgressLabel = shown;
    ASSERT_NE(TextWindow().Animation(), nullptr);
    EXPECT_EQ(TextWindow().Animation()->Frames.size(), 2u);
    EXPECT_EQ(TextBar().Label->text(), QStringLiteral("Frame 1 of 2, stopped after 2 of 4"));
}

// With Live on, a change converts only the frame the text window shows, as a still of that
// frame's picture would give it.
TEST_F(AnimationTest, TheLivePreviewConvertsTheFrameShown)
{
    Start();
    Generate();
    TextBar().Slider->setValue(2);
    Mdi().LivePreview().SetEnabled(true);
    // The preview's run starts at a later turn of the event loop, so Running alone could still be
    // false before it has begun. Waiting covers that gap.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Mdi().Running() && !Mdi().LivePreview().Waiting(); }, 20000));
    EXPECT_EQ(TextWindow().Animation(), nullptr);
    EXPECT_EQ(TextWindow().ShownFrame(), 2);
    EXPECT_FALSE(TextBar().Slider->isEnabled());
    const TRows preview = Chars().Data.Rows;
    const TBackgroundRows backgrounds = Chars().Data.Backgrounds;

    Mdi().LivePreview().SetEnabled(false);
    const std::unique_ptr<TPictureFrames> frames = TPictureFrames::Open(Animated);
    // Two frames are read and dropped, so the next call gives index 2, the frame the slider stood
    // on.
    frames->Next();
    frames->Next();
    Image().SetPicture(frames->Next()->Image);
    Mdi().mmEditGenerateText->trigger();
    EXPECT_TRUE(Chars().Data.Rows == preview);
    EXPECT_TRUE(Chars().Data.Backgrounds == backgrounds);
    EXPECT_FALSE(TextBar().isVisible()) << "a still's text has no frames";
}

// A still keeps its windows as they were; an animation whose frames cannot be read shows its
// first picture and says why it does not play, and generates as a still.
TEST_F(AnimationTest, AStillOrADamagedAnimationShowsNoFrames)
{
    QByteArray gif = MovingSquareFile();
    const QString damaged = Dir.filePath(QStringLiteral("damaged.gif"));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Cut inside the last frame's pixels.
        file.write(gif.left(gif.size() - 40));
    }
    Start();
    Mdi().LoadPictureFile(WritePicture(QStringLiteral("still.bmp"), MovingSquare(0)));
    EXPECT_FALSE(Program->formBMP->FrameBar->isVisible());
    Mdi().mmEditGenerateText->trigger();
    EXPECT_EQ(TextWindow().Animation(), nullptr);
    EXPECT_FALSE(TextBar().isVisible());
    // The saved file itself is not looked at; the save makes the dialog record whether animated
    // types were offered.
    Saved(QStringLiteral("still.txt"), 3);
    EXPECT_FALSE(Dialogs.LastSaveOfferedAnimations);

    Mdi().LoadPictureFile(damaged);
    EXPECT_TRUE(Program->formBMP->FrameBar->isVisible());
    EXPECT_FALSE(Program->formBMP->FrameBar->PlayButton->isEnabled());
    EXPECT_TRUE(Program->formBMP->FrameBar->Label->text().startsWith(QStringLiteral("The animation cannot be played")))
        << Program->formBMP->FrameBar->Label->text().toStdString();
    Mdi().mmEditGenerateText->trigger();
    // The reason stands in the frame bar alone, so neither loading nor generating may raise an
    // error dialog.
    EXPECT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join("\n").toStdString();
    EXPECT_EQ(TextWindow().Animation(), nullptr);
    EXPECT_GT(CellsInRows(), 0);
}

} // namespace
