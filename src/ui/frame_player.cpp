#include "frame_player.h"

#include <algorithm>

namespace {

// A frame asking for no time at all would keep the window from answering.
constexpr int kShortestFrameMs = 10;

int Interval(int shownMs)
{
    return std::max(kShortestFrameMs, shownMs);
}

} // namespace

TFramePlayer::TFramePlayer(TFrames frames, QObject *parent) : QObject(parent), Frames(std::move(frames))
{
    Timer.setSingleShot(true);
    // Delays are a browser's hundredths of a second: a coarse timer would drift by a frame a loop.
    Timer.setTimerType(Qt::PreciseTimer);
    connect(&Timer, &QTimer::timeout, this, &TFramePlayer::ShowNext);
}

void TFramePlayer::Play()
{
    if (Playing())
        return;
    Timer.start(Interval(Frames.ShownMs()));
    emit PlayingChanged(true);
}

void TFramePlayer::Pause()
{
    if (!Playing())
        return;
    Timer.stop();
    emit PlayingChanged(false);
}

void TFramePlayer::ShowNext()
{
    if (!Frames.Advance()) {
        emit PlayingChanged(false);
        return;
    }
    Timer.start(Interval(Frames.ShownMs()));
}
