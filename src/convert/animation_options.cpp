/*
 * Turns a speed setting into the milliseconds each frame stays up, a rate overriding the file's
 * own delays.
 */
#include "animation_options.h"

#include "convert_options.h"

#include <algorithm>
#include <cmath>

int TAnimationOptions::ShownMs(int delayMs) const
{
    if (FramesPerSecond > 0)
        return std::max(1, int(std::lround(1000.0 / FramesPerSecond)));
    // A 10 ms delay at speed 1000 rounds to 0, so it becomes 1.
    return std::max(1, int(std::lround(delayMs / Speed)));
}

void ReadSpeed(const QString &text, TAnimationOptions &options)
{
    const bool rate = text.endsWith(QLatin1String("fps"), Qt::CaseInsensitive);
    bool ok = false;
    const double value = (rate ? text.chopped(3) : text).toDouble(&ok);
    if (!ok || !(value >= 0.01 && value <= 1000))
        throw TUsageError(
            QStringLiteral("--speed wants a factor from 0.01 to 1000 or a rate such as 12fps, not '%1'").arg(text));
    if (rate)
        options.FramesPerSecond = value;
    else
        options.Speed = value;
}
