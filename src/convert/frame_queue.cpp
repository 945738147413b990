/*
 * Moves an animation's frames through two steps, reading and preparing, each on its own thread and
 * linked by channels that hold a few frames. The end of the frames, or an exception, follows the
 * same channels and surfaces in Next. Without threads, Next runs both steps itself.
 */
#include "frame_queue.h"

#include <system_error>

TFrameQueue::TFrameQueue(TAnimationFrames &frames, TPrepare prepare, bool threaded)
    : Frames(frames), Prepare(std::move(prepare)), FileCount(frames.Count())
{
    if (!threaded)
        return;
    try {
        Reader = std::thread([this] { Read(); });
        Preparer = std::thread([this] { PrepareAll(); });
    } catch (const std::system_error &) {
        // Short of threads: Next does what no thread does, one frame at a time.
    }
}

TFrameQueue::~TFrameQueue()
{
    // Both channels are left before either join: a thread waiting in Send for room would otherwise
    // never finish.
    ReadyFrames.Leave();
    ReadFrames.Leave();
    if (Preparer.joinable())
        Preparer.join();
    if (Reader.joinable())
        Reader.join();
}

std::optional<TFrameQueue::TReadFrame> TFrameQueue::ReadOne()
{
    std::optional<TAnimationFrames::TFrame> frame = Frames.Next();
    if (!frame)
        return std::nullopt;
    // Plays is taken on the reading thread and travels with its frame, so the caller never queries
    // frames still being read.
    return TReadFrame{std::move(frame->Picture), frame->DelayMs, Frames.Plays()};
}

TFrameQueue::TReadyFrame TFrameQueue::PrepareOne(TReadFrame frame) const
{
    return TReadyFrame{Prepare(frame.Picture), frame.DelayMs, frame.Plays};
}

void TFrameQueue::Read()
{
    try {
        while (std::optional<TReadFrame> frame = ReadOne())
            if (!ReadFrames.Send(std::move(*frame)))
                return;
        ReadFrames.End();
    } catch (...) {
        ReadFrames.End(std::current_exception());
    }
}

void TFrameQueue::PrepareAll()
{
    try {
        // A refused frame breaks rather than returns, so that the Leave at the end still releases
        // the reader.
        while (std::optional<TReadFrame> frame = ReadFrames.Receive())
            if (!ReadyFrames.Send(PrepareOne(std::move(*frame))))
                break;
        ReadyFrames.End();
    } catch (...) {
        // A reading error rethrown by Receive is passed on here too.
        ReadyFrames.End(std::current_exception());
    }
    // The reader may wait for room that is never made.
    ReadFrames.Leave();
}

std::optional<TFrameQueue::TReadyFrame> TFrameQueue::Next()
{
    if (Preparer.joinable())
        return ReadyFrames.Receive();
    // Only the reader started: frames are read ahead but prepared on the caller's thread.
    if (Reader.joinable()) {
        std::optional<TReadFrame> frame = ReadFrames.Receive();
        return frame ? std::optional(PrepareOne(std::move(*frame))) : std::nullopt;
    }
    std::optional<TReadFrame> frame = ReadOne();
    return frame ? std::optional(PrepareOne(std::move(*frame))) : std::nullopt;
}
