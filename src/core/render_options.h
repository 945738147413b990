#pragma once

// How a run draws the picture beside the classic way, which picks each glyph by the average ink
// of its tile alone. The defaults are the classic way; a run with them gives the classic result
// byte for byte.
enum class TMatching {
    Classic, // the glyph whose ink is the heaviest not above the tile's
    Detail,  // the glyph whose ink lies where the tile's does, at about the tile's tone
    Shape,   // the glyph and the pair of colours, ink and background, that together show the tile best
};

enum class TDithering {
    None,
    Diffusion, // each tile's tone error is carried on to the tiles not yet converted
};

struct TRenderOptions {
    TMatching Matching = TMatching::Classic;
    TDithering Dithering = TDithering::None;
    // Each cell's background takes its tile's colour and its glyph a shade that stays visible.
    bool ColorCells = false;

    bool IsClassic() const { return *this == TRenderOptions{}; }
    bool operator==(const TRenderOptions &) const = default;
};
