#pragma once

#include "ansi_writer.h"
#include "text_grid.h"

#include <QByteArray>

// The cells of one frame of an animation, as a run left them, and how long the frame is shown.
struct TFrameCells {
    TRows Rows;
    TBackgroundRows Backgrounds;
    int DelayMs = 0;
};

// Turns a terminal's screen from one frame to the next in place: the first frame is drawn whole
// as ansi text, each later one only where its cells differ from the frame before, the cursor
// moved to each run of changed cells. After each paint the cursor is back at the start of the
// line below the picture, where the whole frame left it, so that whatever follows lands there.
class TFramePainter {
public:
    explicit TFramePainter(TAnsiColors colors) : Colors(colors) {}
    QByteArray Paint(const TFrameCells &frame);
    int Height() const { return int(Shown.size()); }
    int Width() const;

private:
    QByteArray Whole(const TFrameCells &frame);
    QByteArray Changes(const TFrameCells &frame);
    QByteArray Run(const TFrameCells &frame, int row, int first, int end) const;

    TAnsiColors Colors;
    TRows Shown;
    TBackgroundRows ShownBackgrounds;
    bool Painted = false;
};

// The rows of a frame without the empty row that closes a complete run.
TRows FrameRows(const TRows &rows);
