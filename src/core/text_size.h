#pragma once

#include <QSize>

// The size of the text in characters. With no columns the picture is converted at its own size,
// one character per cell of its pixels; otherwise it is scaled first to Columns characters
// across and, while the proportions are kept, as many rows as keep the picture's shape on
// screen, else exactly Rows.
struct TTextSize {
    static constexpr int kMaxCells = 100000;

    int Columns = 0;
    int Rows = 0;
    bool KeepProportions = true;

    bool PictureSize() const { return Columns <= 0; }
    bool operator==(const TTextSize &) const = default;
};
