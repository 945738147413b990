#pragma once

#include "animation_options.h"
#include "animation_recording.h"
#include "batch.h"
#include "convert_settings.h"
#include "glyph_table.h"
#include "qt_parts.h"

#include <QByteArray>
#include <functional>
#include <optional>
#include <vector>

class TPictureConverter;

// Converts every frame on the converter, each run keeping the cells of the last frame where its
// part of the picture barely changed. Throws TError when a frame is damaged.
// `progress` hears the share of the frames converted, in percent, where their count is known.
TPaintedAnimation PaintAnimation(TAnimationFrames &frames, TPictureConverter &converter, TAnsiColors colors,
                                 const TAnimationOptions &options, const std::function<void(int)> &progress = {});

// The animation as an asciinema recording for the loops asked for (one by default) or the duration.
QByteArray CastRecording(const TPaintedAnimation &animation, const TAnimationOptions &options);

// Plays the animation on the terminal at `descriptor` until the loops or the duration are over,
// or a SIGINT or SIGTERM arrives: then the terminal is left as it was, the cursor shown below the
// picture, and the signal ends the process as it would have.
void PlayOnTerminal(const TPaintedAnimation &animation, const TAnimationOptions &options, int descriptor);

// Whether the file may be an animation (a GIF, a WebP, a PNG with an animation control chunk),
// from its first bytes, so that a still is never handed to Qt's readers only to find out.
bool MayBeAnimated(const QString &fileName);

// The animation path of a conversion: recordings, and an animation played on the terminal. None
// when the command asks for neither, or its one picture is a still, which the batch converts.
std::optional<int> RunAnimations(const TConvertOptions &options, const TConvertSettings &settings,
                                 const TGlyphTable &glyphs, TBatchObserver &observer);
