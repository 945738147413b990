#pragma once

#include "frame_channel.h"
#include "picture_source.h"
#include "qt_parts.h"

#include <functional>
#include <memory>
#include <optional>
#include <thread>

// An animation's frames read and composed on one thread and made ready for a run on another, a
// few frames ahead of the run that converts them: the next frames are decoded and scaled while
// the current one is matched. The frames come out in order, each once, and a frame that cannot be
// read fails where it comes, after the frames before it, as reading them one by one would.
class TFrameQueue {
public:
    // What a run reads of a frame: the frame scaled for it, say. Called on a thread of its own.
    using TPrepare = std::function<std::unique_ptr<TPictureSource>(const TRgbPicture &)>;
    struct TReadyFrame {
        std::unique_ptr<TPictureSource> Picture;
        int DelayMs = 0;
        // How many times the file asks to be played, as known once this frame was read.
        int Plays = 0;
    };

    // Frames read or made ready and not yet taken, at each step; each holds a frame's picture.
    static constexpr int kAhead = 3;

    // Starts reading at the frames' current place. `frames` and `prepare` must outlive the queue,
    // and nothing else may read the frames while it lives. Not `threaded`, Next reads and
    // prepares each frame itself.
    TFrameQueue(TAnimationFrames &frames, TPrepare prepare, bool threaded = true);
    ~TFrameQueue();
    TFrameQueue(const TFrameQueue &) = delete;
    TFrameQueue &operator=(const TFrameQueue &) = delete;

    // The next frame, or none after the last. Throws what reading or preparing it threw.
    std::optional<TReadyFrame> Next();
    // How many frames the file says it has, as read before the first; 0 where it does not say.
    int Count() const { return FileCount; }

private:
    struct TReadFrame {
        TRgbPicture Picture;
        int DelayMs = 0;
        int Plays = 0;
    };
    std::optional<TReadFrame> ReadOne();
    TReadyFrame PrepareOne(TReadFrame frame) const;
    void Read();
    void PrepareAll();

    TAnimationFrames &Frames;
    TPrepare Prepare;
    const int FileCount;
    TFrameChannel<TReadFrame> ReadFrames{kAhead};
    TFrameChannel<TReadyFrame> ReadyFrames{kAhead};
    std::thread Reader;
    std::thread Preparer;
};
