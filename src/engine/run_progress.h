#pragma once

#include <QElapsedTimer>
#include <QSize>

// Counts the tiles of a conversion run and decides when the run hands control to the window
// system: whenever the percentage shown changes, and otherwise as soon as the last yield is
// kYieldIntervalMs ago, so Esc is seen well within 50 ms while a large picture does not pay for
// a pass over the event queue after every tile. The percentage is tiles done over tiles in the
// run: 0 before the first tile, exactly 100 after the last, never above.
class TRunProgress {
public:
    enum class TStep { None, Yield, NewPercent };

    static constexpr qint64 kYieldIntervalMs = 10;

    TRunProgress(QSize picture, int cellWidth, int cellHeight);

    // Called after each tile; says whether to yield now and whether the percentage changed.
    TStep TileDone();
    int Percent() const { return CurrentPercent; }
    qint64 Tiles() const { return TileCount; }

private:
    qint64 TilesFor(int percent) const;

    qint64 TileCount;
    qint64 Done = 0;
    qint64 NextPercentAt = 0;
    int CurrentPercent = 0;
    QElapsedTimer Clock;
};
