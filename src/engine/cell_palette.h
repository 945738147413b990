#pragma once

#include "ansi_writer.h"
#include "color.h"

#include <array>
#include <memory>
#include <vector>

// The colours an output can show a cell's ink and background in, where it cannot show every
// colour: a terminal of 16 or 256 colours, which shows any other colour as its nearest entry.
// A shaped run handed a palette chooses its pairs among these colours, so that the error it keeps
// small is the one the terminal shows, not that of colours rounded afterwards one by one.
class TCellPalette {
public:
    // The most colours ColorsNear gives.
    static constexpr size_t kMostNear = 16;

    virtual ~TCellPalette() = default;
    // The colours worth trying for a cell colour wanted at `wanted` (red, green, blue, each within
    // 0 to 255), replacing what `colors` held: every colour of a small palette, the neighbours of
    // the wanted one in a large one.
    virtual void ColorsNear(const std::array<double, 3> &wanted, std::vector<TColor> &colors) const = 0;
};

// The palette of a terminal that shows `colors`; none where it shows every colour, or none.
std::unique_ptr<TCellPalette> TerminalPalette(TAnsiColors colors);
