#pragma once

#include <QString>
#include <optional>

// How an animation is played on a terminal or recorded: its speed and for how long.
struct TAnimationOptions {
    // --animate off: a terminal shows the first frame as a still.
    bool Off = false;
    // --frames: each frame of an animation written to a file of its own in the output folder.
    bool EachFrame = false;
    std::optional<double> DurationSeconds;
    std::optional<int> Loops;
    // The animation's own delays times 1 / Speed; or, when FramesPerSecond is set, that rate.
    double Speed = 1.0;
    double FramesPerSecond = 0;

    // How long a frame whose file asks for `delayMs` is shown.
    int ShownMs(int delayMs) const;
};

// Reads --speed: a factor ("2", "0.5") or a rate ("12fps"). Throws TUsageError.
void ReadSpeed(const QString &text, TAnimationOptions &options);
