#pragma once

#include "frame_painter.h"

#include <QByteArray>
#include <optional>
#include <vector>

// The changes of every frame are held at once; past this an animation is refused rather than
// taking the machine's memory.
inline constexpr qint64 kMaxAnimationPaintBytes = qint64(512) << 20;

// One frame as the terminal is turned to it from the frame before, and how long it stays.
struct TPaintedFrame {
    QByteArray Paint;
    int ShownMs = 0;
};

// An animation converted whole before it is shown, so that a damaged frame is found before
// anything is drawn or written and a loop costs no conversion. Only the changes are held.
struct TPaintedAnimation {
    std::vector<TPaintedFrame> Frames;
    // From the last frame back to the first, for the next loop.
    QByteArray LoopBack;
    int Width = 0;
    int Height = 0;
};

// Paints the frames of an animation one after another, each as the changes from the one before.
class TAnimationPainter {
public:
    explicit TAnimationPainter(TAnsiColors colors) : Painter(colors) {}
    // Throws TError when the changes of every frame together grow past what is held in memory.
    void Add(const TFrameCells &cells);
    // Throws TError when no frame was added.
    TPaintedAnimation Finish();

private:
    TFramePainter Painter;
    TPaintedAnimation Animation;
    std::optional<TFrameCells> First;
    qint64 Bytes = 0;
};

// How long an animation is played: `Loops` times (0: for ever), or for the duration, whichever
// ends first.
struct TPlayLength {
    int Loops = 0;
    std::optional<double> DurationSeconds;
};

// Calls `show` for each frame in playing order with the time it starts, until the loops or the
// duration are over; `show` returns false to stop. Gives the time the last frame ends.
template <class TShow> double EachShownFrame(const TPaintedAnimation &animation, const TPlayLength &length, TShow show)
{
    double time = 0;
    for (int loop = 0; length.Loops == 0 || loop < length.Loops; ++loop)
        for (size_t i = 0; i < animation.Frames.size(); ++i) {
            if (length.DurationSeconds && time >= *length.DurationSeconds)
                return *length.DurationSeconds;
            const QByteArray &paint = loop > 0 && i == 0 ? animation.LoopBack : animation.Frames[i].Paint;
            if (!show(time, paint))
                return time;
            time += animation.Frames[i].ShownMs / 1000.0;
        }
    return length.DurationSeconds ? std::min(time, *length.DurationSeconds) : time;
}

// An asciinema recording made frame by frame: the cursor hidden with the first frame and shown
// again at the end, with a line below the picture for it, as on a terminal. The picture's size,
// which the header gives, may be known only once the frames are painted.
class TCastRecorder {
public:
    void AddFrame(double seconds, const QByteArray &paint);
    qsizetype Size() const { return Events.size(); }
    QByteArray Finish(double seconds, int width, int height) const;

private:
    QByteArray Events;
};

// The animation as an asciinema recording, the frames at their times for the length asked for,
// which must end (loops or a duration).
QByteArray CastRecording(const TPaintedAnimation &animation, const TPlayLength &length);
