/*
 * Lays out a play button, an optional slider and a label, and passes on what is done with them as
 * PlayToggled and FrameChosen. The setters block the widgets' signals while they change them;
 * otherwise each frame played would come back as one chosen by hand and pause the player. Number
 * and note share the label, so the last one written shows.
 */
#include "frame_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QToolButton>

TFrameBar::TFrameBar(bool withSlider, QWidget *parent) : QWidget(parent)
{
    PlayButton = new QToolButton;
    PlayButton->setCheckable(true);
    PlayButton->setAutoRaise(true);
    Label = new QLabel;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    row->addWidget(PlayButton);
    if (withSlider) {
        Slider = new QSlider(Qt::Horizontal);
        Slider->setRange(0, 0);
        Slider->setPageStep(1);
        Slider->setAccessibleName(tr("Frame"));
        row->addWidget(Slider, 1);
        connect(Slider, &QSlider::valueChanged, this, &TFrameBar::FrameChosen);
    }
    row->addWidget(Label, withSlider ? 0 : 1);
    connect(PlayButton, &QToolButton::toggled, this, &TFrameBar::PlayToggled);
    SetPlaying(false);
}

void TFrameBar::SetCount(int count)
{
    Count = count;
    if (Slider) {
        const QSignalBlocker quiet(Slider);
        // Five frames give 0 to 4; an unknown count of 0 gives 0 to 0 rather than a maximum of -1.
        Slider->setRange(0, std::max(0, count - 1));
    }
    ShowNumber();
}

void TFrameBar::SetFrame(int index)
{
    Frame = index;
    if (Slider) {
        const QSignalBlocker quiet(Slider);
        Slider->setValue(index);
    }
    ShowNumber();
}

void TFrameBar::SetPlaying(bool playing)
{
    {
        const QSignalBlocker quiet(PlayButton);
        PlayButton->setChecked(playing);
    }
    PlayButton->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    PlayButton->setToolTip(playing ? tr("Pause") : tr("Play"));
    PlayButton->setAccessibleName(PlayButton->toolTip());
}

void TFrameBar::SetNote(const QString &note)
{
    // Stays until the next SetCount or SetFrame writes the number again.
    Label->setText(note);
}

void TFrameBar::ShowNumber()
{
    Label->setText(Count > 0 ? tr("Frame %1 of %2").arg(Frame + 1).arg(Count) : tr("Frame %1").arg(Frame + 1));
}
