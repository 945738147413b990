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
    Animation.LoopBack = Painter.Paint(*First);
    Animation.Width = Painter.Width();
    Animation.Height = Painter.Height();
    return std::move(Animation);
}

QByteArray CastRecording(const TPaintedAnimation &animation, const TPlayLength &length)
{
    // One line below the picture for the cursor, as on a terminal.
    TCastWriter cast(animation.Width, animation.Height + 1);
    bool started = false;
    const double end = EachShownFrame(animation, length, [&](double time, const QByteArray &paint) {
        cast.Output(time, started ? paint : HideCursor + paint);
        started = true;
        return true;
    });
    cast.Output(end, ShowCursor);
    return cast.Content();
}
