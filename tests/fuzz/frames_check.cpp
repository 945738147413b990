// Animations read frame by frame, as the converter reads them to write animated text: GIF through
// giflib, APNG through its own chunk reader, WebP through Qt's reader. Reading the frames again
// from the start must give the same frames and fail, if it fails, at the same frame for the same
// reason: composing from what memory held, or from state the first reading left, would not.
#include "error.h"
#include "fuzz_checks.h"
#include "picture_frames.h"
#include "picture_limits.h"
#include "scratch_file.h"

#include <memory>
#include <vector>

namespace {

// Small pictures and a few frames: what counts is how each frame is decoded and composed.
constexpr qint64 MaxSide = 256;
constexpr int MaxFrames = 12;

struct TReading {
    std::vector<TPictureFrame> Frames;
    QString Failure;
};

TReading ReadFrames(TPictureFrames &frames)
{
    TReading reading;
    try {
        while (int(reading.Frames.size()) < MaxFrames) {
            std::optional<TPictureFrame> frame = frames.Next();
            if (!frame)
                break;
            reading.Frames.push_back(std::move(*frame));
        }
    } catch (const TError &error) {
        reading.Failure = error.Message();
    }
    return reading;
}

std::optional<QString> CheckFrame(const TPictureFrames &frames, const TPictureFrame &frame, size_t index)
{
    if (frame.Image.size() != frames.Size())
        return QStringLiteral("frame %1 is %2 x %3 in an animation of %4 x %5")
            .arg(index + 1)
            .arg(frame.Image.width())
            .arg(frame.Image.height())
            .arg(frames.Size().width())
            .arg(frames.Size().height());
    if (frame.DelayMs < 20)
        return QStringLiteral("frame %1 is shown for %2 ms").arg(index + 1).arg(frame.DelayMs);
    return std::nullopt;
}

std::optional<QString> CompareReadings(const TReading &first, const TReading &again)
{
    if (first.Failure != again.Failure)
        return QStringLiteral("read again, the frames fail with \"%1\", not \"%2\"").arg(again.Failure, first.Failure);
    if (first.Frames.size() != again.Frames.size())
        return QStringLiteral("read again, the animation has %1 frames, not %2")
            .arg(again.Frames.size())
            .arg(first.Frames.size());
    for (size_t i = 0; i < first.Frames.size(); ++i)
        if (first.Frames[i].Image != again.Frames[i].Image || first.Frames[i].DelayMs != again.Frames[i].DelayMs)
            return QStringLiteral("read again, frame %1 differs").arg(i + 1);
    return std::nullopt;
}

} // namespace

std::optional<QString> CheckFrames(QByteArrayView data)
{
    const TPixelLimitScope smallOnly(MaxSide);
    std::unique_ptr<TPictureFrames> frames;
    try {
        frames = TPictureFrames::Open(WriteScratchFile(QStringLiteral("frames"), data));
    } catch (const TError &) {
        return std::nullopt; // refused with a message: handled
    }
    if (!frames)
        return std::nullopt;
    const TReading first = ReadFrames(*frames);
    for (size_t i = 0; i < first.Frames.size(); ++i)
        if (std::optional<QString> fault = CheckFrame(*frames, first.Frames[i], i))
            return fault;
    try {
        frames->Rewind();
    } catch (const TError &error) {
        return QStringLiteral("the animation cannot start again: %1").arg(error.Message());
    }
    return CompareReadings(first, ReadFrames(*frames));
}
