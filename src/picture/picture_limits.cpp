/*
 * Checks sizes by area against a per-thread picture limit, which scope objects lower and then
 * restore, or a fixed text limit, through one shared comparison.
 */
#include "picture_limits.h"

#include "error.h"

#include <algorithm>

namespace {

// A thread started while a scope lives begins at the full limit, not the lowered one.
thread_local qint64 tPictureSide = kMaxPictureSide;

bool FitsCount(qint64 width, qint64 height, qint64 limit)
{
    if (width <= 0 || height <= 0)
        return true;
    // Multiplying could overflow; dividing cannot, and its rounding is exact: 268435456 / 20000
    // gives 13421, and 13422 x 20000 is already too many.
    return width <= limit / height;
}

} // namespace

TPixelLimitScope::TPixelLimitScope(qint64 side) : OuterSide(tPictureSide)
{
    // An inner scope never loosens the limit: 8000 inside 4000 stays 4000.
    tPictureSide = std::min(side, OuterSide);
}

TPixelLimitScope::~TPixelLimitScope()
{
    tPictureSide = OuterSide;
}

bool FitsPixelLimit(qint64 width, qint64 height)
{
    return FitsCount(width, height, tPictureSide * tPictureSide);
}

void CheckPixelLimit(qint64 width, qint64 height, const QString &subject)
{
    if (FitsPixelLimit(width, height))
        return;
    throw TError(QStringLiteral("%1 %2 x %3 pixels; Skribly converts pictures of at most %4 pixels (%5 x %5)")
                     .arg(subject)
                     .arg(width)
                     .arg(height)
                     .arg(tPictureSide * tPictureSide)
                     .arg(tPictureSide));
}

void CheckCellLimit(qint64 columns, qint64 rows)
{
    if (FitsCount(columns, rows, kMaxTextCells))
        return;
    throw TError(QStringLiteral("The text art would be %1 x %2 characters; Skribly makes at most %3 characters "
                                "(%4 x %4)")
                     .arg(columns)
                     .arg(rows)
                     .arg(kMaxTextCells)
                     .arg(kMaxTextSide));
}
