/*
 * Puts a frame bar under the text editor and steps a converted animation through both. The
 * player's timer asks for the current frame's delay, then for the next frame; ShowFrame hands that
 * frame's cells to the character list's data and its number to the bar. Frames and Shown are the
 * state these share: without Frames nothing can advance. The methods that replace or drop Frames
 * pause the player first, so no timeout lands between two animations.
 */
#include "form_text.h"

#include "char_list.h"
#include "frame_bar.h"
#include "frame_player.h"
#include "rich_text_edit.h"

#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

TformText::TformText(TCharList &charList, QWidget *parent)
    : TformChild(charList, tr("Text File"), parent)
{
    reText = new TRichTextEdit;
    reText->SetBackgroundColor(MakeColor(255, 255, 255));
    TFontDesc font;
    font.Name = QStringLiteral("Courier New");
    font.Size = 8;
    font.Color = FromQColor(palette().color(QPalette::WindowText));
    reText->SetDefaultFont(font);
    // The slider is asked for here because ShowAnimation and ShowPreviewOf use it without a null
    // check.
    FrameBar = new TFrameBar(true);
    FrameBar->hide();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(reText, 1);
    column->addWidget(FrameBar);
    setWidget(content);
    content->setFocusProxy(reText);
    resize(320, 240);
    // The caption says when the text is not shown at its own size.
    connect(reText, &TRichTextEdit::ZoomChanged, this, [this](double zoom) {
        const QString caption = tr("Text File");
        // Rounded, not cut: a zoom of 0.29 times 100 comes to just under 29 and still reads 29%.
        setWindowTitle(zoom == 1 ? caption : QStringLiteral("%1 (%2%)").arg(caption).arg(std::lround(zoom * 100)));
    });

    Player = new TFramePlayer({[this] { return Frames ? Frames->Frames[size_t(Shown)].DelayMs : 0; },
                               [this] { return ShowNextFrame(); }},
                              this);
    // The bar takes the state with its button's signals blocked, so these two connections do not
    // chase each other.
    connect(Player, &TFramePlayer::PlayingChanged, FrameBar, &TFrameBar::SetPlaying);
    connect(FrameBar, &TFrameBar::PlayToggled, Player, &TFramePlayer::SetPlaying);
    // A frame chosen by hand is looked at: the playing stops there.
    connect(FrameBar, &TFrameBar::FrameChosen, this, [this](int index) {
        Player->Pause();
        ShowFrame(index);
    });
}

void TformText::ShowAnimation(TTextAnimation animation)
{
    Player->Pause();
    Frames = std::move(animation);
    const int count = int(Frames->Frames.size());
    FrameBar->SetCount(count);
    FrameBar->Slider->setEnabled(count > 1);
    FrameBar->PlayButton->setEnabled(count > 1);
    FrameBar->show();
    // Comes after SetCount, whose label text would overwrite a note set here, and before Play,
    // which reads the delay of the frame shown.
    ShowFrame(0);
    if (count > 1)
        Player->Play();
}

void TformText::ShowPreviewOf(int frame, int count)
{
    Player->Pause();
    Frames.reset();
    // Kept although Frames is empty, so that ShownFrame still names the previewed frame.
    Shown = frame;
    FrameBar->SetCount(count);
    FrameBar->SetFrame(frame);
    FrameBar->Slider->setEnabled(false);
    FrameBar->PlayButton->setEnabled(false);
    // Set last, since SetCount and SetFrame each write the frame's number into the same label.
    FrameBar->SetNote(tr("Frame %1 alone, as the settings change: Generate converts every frame").arg(frame + 1));
    FrameBar->show();
}

void TformText::ClearAnimation()
{
    Player->Pause();
    Frames.reset();
    Shown = 0;
    FrameBar->hide();
}

void TformText::ShowFrame(int index)
{
    if (!Frames || index < 0 || index >= int(Frames->Frames.size()))
        return;
    Shown = index;
    const TFrameCells &frame = Frames->Frames[size_t(index)];
    CharList.Data.ShowCells(frame.Rows, frame.Backgrounds);
    FrameBar->SetFrame(index);
    // A run stopped early says so beside every frame's number.
    const int count = int(Frames->Frames.size());
    // With 40 frames kept of 100, the third reads "Frame 3 of 40, stopped after 40 of 100". A file
    // that gives no count has 0 here and gets no note.
    if (Frames->FileFrames > count)
        FrameBar->SetNote(
            tr("Frame %1 of %2, stopped after %2 of %3").arg(index + 1).arg(count).arg(Frames->FileFrames));
}

bool TformText::ShowNextFrame()
{
    if (!Frames)
        return false;
    // Wraps round: of 3 frames, index 2 is followed by 0. The remainder needs at least one frame.
    ShowFrame((Shown + 1) % int(Frames->Frames.size()));
    return true;
}

void TformText::SetRunning(bool running)
{
    // The end of a run only enables the bar again; playing does not resume by itself.
    if (running)
        Player->Pause();
    FrameBar->setEnabled(!running);
}
