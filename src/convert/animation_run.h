#pragma once

#include "animation_options.h"
#include "animation_recording.h"
#include "batch.h"
#include "convert_settings.h"
#include "frame_painter.h"
#include "glyph_table.h"
#include "qt_parts.h"

#include <QByteArray>
#include <QSize>
#include <functional>
#include <optional>
#include <vector>

class TPictureConverter;

// One frame as ConvertEachFrame hands it on: its cells, with the file's delay, and where it lies.
struct TConvertedFrame {
    TFrameCells Cells;
    int Index = 0;
    // How many frames the file says it has; 0 where it does not say.
    int Count = 0;
    // How many times the file asks to be played, as known from the frames read so far.
    int Plays = 0;
    // The share of the frames converted, in percent, where their count is known.
    void ReportProgress(const std::function<void(int)> &progress) const
    {
        if (Count > 0)
            progress(int(std::min<qint64>(100, qint64(Index + 1) * 100 / Count)));
    }
};

// Converts the frames one after another, each run keeping the cells of the frame before where
// its part of the picture barely changed; where the converter has two threads or more, the next
// frames are read and scaled on threads of their own meanwhile. `each` sees each frame in order and may change its cells. Throws TError when a
// frame is damaged or there are none.
void ConvertEachFrame(TAnimationFrames &frames, TPictureConverter &converter,
                      const std::function<void(TConvertedFrame &)> &each);

// Converts every frame on the converter, each run keeping the cells of the last frame where its
// part of the picture barely changed. Throws TError when a frame is damaged.
// `progress` hears the share of the frames converted, in percent, where their count is known.
TPaintedAnimation PaintAnimation(TAnimationFrames &frames, TPictureConverter &converter, TAnsiColors colors,
                                 const TAnimationOptions &options, const std::function<void(int)> &progress = {});

// The animation as an asciinema recording: the cursor hidden, the frames at their times for the
// loops asked for (one by default) or the duration, the cursor shown again at the end.
QByteArray CastRecording(const TPaintedAnimation &animation, const TAnimationOptions &options);

// The animation converted for a terminal of a new size (columns, rows), or none to keep it.
using TResizedAnimation = std::function<std::optional<TPaintedAnimation>(QSize terminal)>;

// Plays the animation on the terminal at `descriptor` until the loops or the duration are over,
// or a SIGINT or SIGTERM arrives: then the terminal is left as it was, the cursor shown below the
// picture, and the signal ends the process as it would have. When the terminal changes size the
// frame on it is drawn again whole on a cleared screen, in the conversion `resized` gives for the
// new size where it gives one.
void PlayOnTerminal(const TPaintedAnimation &animation, const TAnimationOptions &options, int descriptor,
                    const TResizedAnimation &resized = {});

// Whether the file may be an animation (a GIF, a WebP, a PNG with an animation control chunk),
// from its first bytes, so that a still is never handed to Qt's readers only to find out.
bool MayBeAnimated(const QString &fileName);

// The animation path of a conversion: recordings, and an animation played on the terminal. None
// when the command asks for neither, or its one picture is a still, which the batch converts.
std::optional<int> RunAnimations(const TConvertOptions &options, const TConvertSettings &settings,
                                 const TGlyphTable &glyphs, TBatchObserver &observer);
