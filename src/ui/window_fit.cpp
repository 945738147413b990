/*
 * Computes the main window's first frame from plain rectangles, without asking the screen itself.
 */
#include "window_fit.h"

#include <algorithm>

QRect FirstFrame(const QRect &specified, const QSize &panelRoom, const QRect &available)
{
    QSize size(specified.width() + panelRoom.width(), std::max(specified.height(), panelRoom.height()));
    if (available.isEmpty())
        return {specified.topLeft(), size};
    // Cutting the size first keeps the upper bounds below from falling under the lower ones, which
    // std::clamp requires.
    size = size.boundedTo(available.size());
    const int x = std::clamp(specified.x(), available.left(), available.left() + available.width() - size.width());
    const int y = std::clamp(specified.y(), available.top(), available.top() + available.height() - size.height());
    return {QPoint(x, y), size};
}
