/*
 * Makes the encoder for a format, and finds the smallest rectangle around the pixels that differ
 * between two pictures of one size, read as 32-bit pixels.
 */
#include "animation_picture.h"

#include "apng_encoder.h"
#include "gif_encoder.h"

#include <algorithm>

std::unique_ptr<TAnimationEncoder> NewAnimationEncoder(TAnimationFormat format, int plays)
{
    if (format == TAnimationFormat::Gif)
        return std::make_unique<TGifEncoder>(plays);
    return std::make_unique<TApngEncoder>(plays);
}

QRect ChangedRect(const QImage &before, const QImage &after)
{
    int top = after.height(), bottom = -1, left = after.width(), right = -1;
    for (int y = 0; y < after.height(); ++y) {
        const auto *was = reinterpret_cast<const QRgb *>(before.constScanLine(y));
        const auto *now = reinterpret_cast<const QRgb *>(after.constScanLine(y));
        if (std::equal(now, now + after.width(), was))
            continue;
        top = std::min(top, y);
        bottom = y;
        int first = 0, last = after.width() - 1;
        // The row is known to differ somewhere, so both scans stop without a bounds test.
        while (now[first] == was[first])
            ++first;
        while (now[last] == was[last])
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    // Both corners are inclusive: changes at x 3 and 7 of row 2 alone give 5 by 1.
    return bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}
