#pragma once

#include <QElapsedTimer>
#include <QSize>
#include <algorithm>

// Counts the tiles of a conversion run and decides when the run hands control to the window
// system: whenever the percentage shown changes, and otherwise as soon as the last yield is
// kYieldIntervalMs ago, so Esc is seen well within 50 ms while a large picture does not pay for
// a pass over the event queue after every tile. The percentage is tiles done over tiles in the
// run: 0 before the first tile, exactly 100 after the last, never above.
class TRunProgress {
public:
    enum class TStep { None, Yield, NewPercent };

    static constexpr qint64 kYieldIntervalMs = 10;
    // Reading the clock costs about as much as summing a small tile, so it is read every few tiles.
    static constexpr qint64 kTilesPerClockCheck = 8;

    TRunProgress(QSize picture, int cellWidth, int cellHeight);

    // Called after each tile; says whether to yield now and whether the percentage changed.
    TStep TileDone();
    int Percent() const { return CurrentPercent; }
    // Tiles done before the next that may yield, fewer than QuietTiles.
    void TilesDoneQuietly(qint64 tiles) { Done += tiles; }
    // The tiles that can be done before the run may yield: it yields, if at all, after the last.
    qint64 QuietTiles() const { return std::min(NextPercentAt, (Done / kTilesPerClockCheck + 1) * kTilesPerClockCheck) - Done; }
    qint64 Tiles() const { return TileCount; }

private:
    qint64 TilesFor(int percent) const;

    qint64 TileCount;
    qint64 Done = 0;
    qint64 NextPercentAt = 0;
    int CurrentPercent = 0;
    QElapsedTimer Clock;
};
