#include "run_progress.h"

namespace {

// Tiles are one pixel larger each way than the cell and start at the top-left corner; the last
// column and row may reach past the picture's edges.
qint64 TileCountOf(QSize picture, int cellWidth, int cellHeight)
{
    const qint64 columns = (qint64(picture.width()) + cellWidth) / (qint64(cellWidth) + 1);
    const qint64 rows = (qint64(picture.height()) + cellHeight) / (qint64(cellHeight) + 1);
    return columns * rows;
}

} // namespace

TRunProgress::TRunProgress(QSize picture, int cellWidth, int cellHeight)
    : TileCount(TileCountOf(picture, cellWidth, cellHeight))
{
    NextPercentAt = TilesFor(1);
    Clock.start();
}

TRunProgress::TStep TRunProgress::TileDone()
{
    ++Done;
    TStep step = TStep::None;
    if (Done >= NextPercentAt) {
        CurrentPercent = int(Done * 100 / TileCount);
        NextPercentAt = TilesFor(CurrentPercent + 1);
        step = TStep::NewPercent;
    } else if (Done % kTilesPerClockCheck == 0 && Clock.elapsed() >= kYieldIntervalMs) {
        step = TStep::Yield;
    }
    if (step != TStep::None)
        Clock.restart();
    return step;
}

// The fewest tiles done that show the given percentage.
qint64 TRunProgress::TilesFor(int percent) const
{
    return (percent * TileCount + 99) / 100;
}
