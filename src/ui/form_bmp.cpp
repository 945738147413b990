/*
 * Puts the picture in a scroll area above a strip of playback controls and lets a player step its
 * frames. The image holds the frames and the failure text; the player asks it through two
 * callbacks for the current frame's duration and for the next frame, and the strip shows the
 * outcome. Each new picture resets all three through PictureChanged.
 */
#include "form_bmp.h"

#include "frame_bar.h"
#include "frame_player.h"
#include "image_bmp.h"

#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

TformBMP::TformBMP(TCharList &charList, QWidget *parent)
    : TformChild(charList, tr("BMP File"), parent)
{
    ImageBMP = new TImageBMP;
    ScrollBox = new QScrollArea;
    ScrollBox->setBackgroundRole(QPalette::Window);
    ScrollBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The image sizes itself to its picture; the scroll area follows it.
    ScrollBox->setWidgetResizable(false);
    ScrollBox->setWidget(ImageBMP);
    FrameBar = new TFrameBar(false);
    FrameBar->hide();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(ScrollBox, 1);
    column->addWidget(FrameBar);
    content->setFocusProxy(ScrollBox);
    setWidget(content);
    resize(320, 240);

    Player = new TFramePlayer({[this] { return ImageBMP->ShownFrameMs(); },
                               [this] {
                                   // The strip takes its number from the image after the step, so
                                   // the two agree even when no frame could be shown.
                                   const bool shown = ImageBMP->ShowNextFrame();
                                   FrameBar->SetFrame(ImageBMP->ShownFrame());
                                   if (!shown)
                                       FrameBar->SetNote(ImageBMP->FramesFailure());
                                   return shown;
                               }},
                              this);
    connect(Player, &TFramePlayer::PlayingChanged, FrameBar, &TFrameBar::SetPlaying);
    connect(FrameBar, &TFrameBar::PlayToggled, Player, &TFramePlayer::SetPlaying);
    connect(ImageBMP, &TImageBMP::PictureChanged, this, &TformBMP::PictureChanged);
}

// An animation starts playing as it arrives, as a browser plays it; a still hides the strip.
void TformBMP::PictureChanged()
{
    // Paused first, so the old playback does not run on while the strip is reset. A frame failure
    // leaves the strip visible for its note, with the button disabled and nothing playing.
    Player->Pause();
    const bool animated = !ImageBMP->AnimationFile().isEmpty();
    FrameBar->setVisible(animated || !ImageBMP->FramesFailure().isEmpty());
    FrameBar->PlayButton->setEnabled(animated && ImageBMP->FramesFailure().isEmpty());
    FrameBar->SetCount(ImageBMP->FrameCount());
    FrameBar->SetFrame(0);
    if (!ImageBMP->FramesFailure().isEmpty())
        FrameBar->SetNote(ImageBMP->FramesFailure());
    else if (animated)
        Player->Play();
}
