/*
 * Works out the terminal bytes that turn the last painted frame into the next. Paint compares the
 * row count and row lengths with the stored frame: another shape goes to Whole, the same shape to
 * Changes, which cuts each row into runs and has Run render them. Both take the stored frame as
 * what is on screen, so Paint replaces it only after the bytes are built.
 */
#include "frame_painter.h"

#include <algorithm>

namespace {

// Unchanged cells between two changed runs are drawn again when that is shorter than moving
// the cursor past them.
constexpr int kGapWorthAMove = 4;

// A cell outside the list has no background, so a short list compares equal to one that spells out
// kNoBackground.
TColor BackgroundAt(const TBackgroundRows &backgrounds, int row, int column)
{
    if (size_t(row) >= backgrounds.size() || size_t(column) >= backgrounds[size_t(row)].size())
        return kNoBackground;
    return backgrounds[size_t(row)][size_t(column)];
}

QByteArray Move(int count, char direction)
{
    // A count of zero must give no sequence at all, since terminals take a parameter of 0 as 1.
    return count <= 0 ? QByteArray() : "\x1b[" + QByteArray::number(count) + direction;
}

} // namespace

TRows FrameRows(const TRows &rows)
{
    TRows shown = rows;
    while (!shown.empty() && shown.back().empty())
        shown.pop_back();
    return shown;
}

int TFramePainter::Width() const
{
    size_t width = 0;
    for (const TRow &row : Shown)
        width = std::max(width, row.size());
    return int(width);
}

QByteArray TFramePainter::Paint(const TFrameCells &frame)
{
    TRows rows = FrameRows(frame.Rows);
    const bool sameShape = Painted && rows.size() == Shown.size() &&
                           std::equal(rows.begin(), rows.end(), Shown.begin(),
                                      [](const TRow &a, const TRow &b) { return a.size() == b.size(); });
    QByteArray paint = sameShape ? Changes(frame) : Whole(frame);
    Shown = std::move(rows);
    ShownBackgrounds = frame.Backgrounds;
    Painted = true;
    return paint;
}

QByteArray TFramePainter::Whole(const TFrameCells &frame)
{
    // A picture of another shape is drawn over the last one from its top.
    QByteArray paint = Painted ? Move(Height(), 'A') + "\r" : QByteArray();
    return paint + AnsiText(frame.Rows, Colors, frame.Backgrounds);
}

QByteArray TFramePainter::Run(const TFrameCells &frame, int row, int first, int end) const
{
    const TRow &cells = frame.Rows[size_t(row)];
    TRows part{TRow(cells.begin() + first, cells.begin() + end)};
    TBackgroundRows backgrounds;
    if (size_t(row) < frame.Backgrounds.size()) {
        TBackgroundRow line;
        for (int column = first; column < end; ++column)
            line.push_back(BackgroundAt(frame.Backgrounds, row, column));
        backgrounds.push_back(std::move(line));
    }
    QByteArray text = AnsiText(part, Colors, backgrounds);
    // A newline would take the cursor off the row, while Changes counts on it standing just past
    // the run.
    if (text.endsWith('\n'))
        text.chop(1);
    return text;
}

QByteArray TFramePainter::Changes(const TFrameCells &frame)
{
    QByteArray paint;
    int cursorRow = Height();
    int cursorColumn = 0;
    for (int row = 0; row < Height(); ++row) {
        const TRow &now = frame.Rows[size_t(row)];
        const TRow &was = Shown[size_t(row)];
        const auto changed = [&](int column) {
            return now[size_t(column)] != was[size_t(column)] ||
                   BackgroundAt(frame.Backgrounds, row, column) != BackgroundAt(ShownBackgrounds, row, column);
        };
        const int width = int(now.size());
        for (int column = 0; column < width;) {
            if (!changed(column)) {
                ++column;
                continue;
            }
            int end = column + 1;
            // The run grows over short gaps. With columns 2 and 5 changed, end starts at 3, gap
            // reaches 2 and end becomes 3 + 2 + 1 = 6, so one run covers 2 to 5. Five unchanged
            // cells in a row end it.
            for (int gap = 0; end + gap < width && gap <= kGapWorthAMove;)
                if (changed(end + gap)) {
                    end += gap + 1;
                    gap = 0;
                } else {
                    ++gap;
                }
            // The climb to the top row waits for the first change, so a frame like the last one
            // yields no bytes.
            if (paint.isEmpty()) {
                paint = Move(Height(), 'A') + "\r";
                cursorRow = 0;
            }
            paint += Move(row - cursorRow, 'B');
            // Moving down keeps the column, so a new row needs the return to column 0 as well.
            if (column != cursorColumn || row != cursorRow)
                paint += "\r" + Move(column, 'C');
            paint += Run(frame, row, column, end);
            cursorRow = row;
            cursorColumn = end;
            column = end;
        }
    }
    if (!paint.isEmpty())
        paint += Move(Height() - cursorRow, 'B') + "\r";
    return paint;
}
