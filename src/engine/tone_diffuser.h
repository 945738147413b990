#pragma once

#include <cstddef>
#include <vector>

// Floyd-Steinberg error diffusion over the grid of tiles: the difference between the tone a tile
// asked for and the tone of the glyph it got is handed on to the tile to its right (7/16) and to
// the three below (3/16, 5/16, 1/16), so over an area the text keeps the picture's average tone.
// Three quarters of each error are handed on, which damps the texture of the diffusion.
class TToneDiffuser {
public:
    explicit TToneDiffuser(int columns);

    // The tile's tone with the error carried to it, within 0 to 255.
    int Wanted(int column, int tone) const;
    // Hands on what the tile at `column`, of tone `tone`, missed when its glyph's tone is `got`.
    void Spread(int column, int tone, int got);
    void NextRow();

private:
    int WantedFine(std::size_t slot, int tone) const;

    // Errors in 1/256 of a tone step, so that fractions of a step add up instead of being lost;
    // one slot either side of the row spares the edges a test.
    std::vector<int> ThisRow;
    std::vector<int> NextRowErrors;
};
