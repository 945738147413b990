/*
 * Turns frames of cells into painted bytes, and painted frames into a terminal recording. One
 * painter takes the frames in order; its Finish comes last and moves the animation out. The
 * recorder gathers timed events as they come and needs the size only at the end.
 */
#include "animation_recording.h"

#include "cast_writer.h"
#include "error.h"

#include <QString>

namespace {

const QByteArray HideCursor = "\x1b[?25l";
const QByteArray ShowCursor = "\x1b[?25h";

} // namespace

void TAnimationPainter::Add(const TFrameCells &cells)
{
    QByteArray paint = Painter.Paint(cells);
    Bytes += paint.size();
    // Tested before the frame is stored, so the one that crosses the limit is never kept.
    if (Bytes > kMaxAnimationPaintBytes)
        throw TError(QStringLiteral("The animation's text would take more than %1 MiB").arg(kMaxAnimationPaintBytes >> 20));
    Animation.Frames.push_back({std::move(paint), cells.DelayMs});
    if (!First)
        First = cells;
}

TPaintedAnimation TAnimationPainter::Finish()
{
    if (!First)
        throw TError(QStringLiteral("The animation has no frames"));
    // The first frame is painted again, now following the last.
    Animation.LoopBack = Painter.Paint(*First);
    Animation.Width = Painter.Width();
    Animation.Height = Painter.Height();
    return std::move(Animation);
}

void TCastRecorder::AddFrame(double seconds, const QByteArray &paint)
{
    // Only the first event hides the cursor; Finish shows it again at the end time.
    Events += TCastWriter::Event(seconds, Events.isEmpty() ? HideCursor + paint : paint);
}

QByteArray TCastRecorder::Finish(double seconds, int width, int height) const
{
    TCastWriter cast(width, height + 1);
    cast.AddEvents(Events);
    cast.Output(seconds, ShowCursor);
    return cast.Content();
}

QByteArray CastRecording(const TPaintedAnimation &animation, const TPlayLength &length)
{
    TCastRecorder recorder;
    const double end = EachShownFrame(animation, length, [&](double time, const QByteArray &paint) {
        recorder.AddFrame(time, paint);
        return true;
    });
    return recorder.Finish(end, animation.Width, animation.Height);
}
