#pragma once

#include "cell_style.h"
#include "color.h"

#include <vector>

// One generated character with its style and colour. The colour bytes are raw and may be 0.
struct TCell {
    char32_t Ch = U' ';
    TCellStyle Style;
    quint8 Red = 0;
    quint8 Green = 0;
    quint8 Blue = 0;

    TColor Color() const { return MakeColor(Red, Green, Blue); }
    bool operator==(const TCell &) const = default;
};

// A row of cells; a row with no cells is empty. The store always holds at least one row.
using TRow = std::vector<TCell>;
using TRows = std::vector<TRow>;

// The background colours of coloured cells, row by row beside the rows of cells. Only a run that
// colours the cells fills it; a row shorter than its cells leaves the rest on the page's own
// background.
using TBackgroundRow = std::vector<TColor>;
// Stands for a cell or character with no background of its own, which shows the page's.
inline constexpr TColor kNoBackground = 0xFF000000;
using TBackgroundRows = std::vector<TBackgroundRow>;
