#pragma once

#include <array>
#include <cstddef>
#include <vector>

// Error diffusion over the grid of tiles: the difference between the tone a tile asked for and the
// tone of the glyph it got is handed on to the tile to its right and to the three below, so over an
// area the text keeps the picture's average tone. A cell is taller than it is wide, so the tile to
// the right, the nearest to the eye, takes the largest share. A share reaches a tile only as far as
// that tile's tone is close to the tone of the tile it came from: an error belongs to its area of
// the picture, and carried over an edge it would blur the edge into noise.
// The sixteenths of each error that a choice of glyph by tone carries on.
inline constexpr int kToneCarriedError = 12;
// A limit on the carried error that never binds: tones lie within 0 to 255.
inline constexpr int kWholeError = 255;

// The dots of a grid of 2 x 4 over a cell, counted along the rows from the top left: the finest
// grid whose every pattern a set of Braille patterns or of octants has a glyph for.
inline constexpr int kDotColumns = 2;
inline constexpr int kDotRows = 4;
inline constexpr int kDots = kDotColumns * kDotRows;
// The darkness each dot of a tile asks for, 0 to 255.
using TDotTones = std::array<int, kDots>;

class TToneDiffuser {
public:
    // carried: the sixteenths of each error carried on (see TGlyphMatcher::CarriedError);
    // limit: the most, in tones, carried on from one tile (TGlyphMatcher::CarriedErrorLimit).
    TToneDiffuser(int columns, int carried, int limit = kWholeError);

    // The tile's tone with the error carried to it, within 0 to 255.
    int Wanted(int column, int tone) const;
    // Hands on what the tile at `column`, of tone `tone`, missed when its glyph's tone is `got`.
    void Spread(int column, int tone, int got);
    // For a set with a glyph for every pattern of dots: the tile's dots are inked one by one,
    // each where its tone with the error carried to it is at least half way to black, and each
    // hands its miss on to the dot to its right and the three below, those of the tiles to the
    // right and below too. Up close a viewer tells the dots apart, so the error belongs to the
    // dots next to the one that missed, not spread over the next tile. The carried share and its
    // limit are not applied: every dot's error is a fraction of its tone step. Gives the pattern,
    // bit i for dot i.
    int PlaceDots(int column, const TDotTones &tones);
    void NextRow();

    // For rows chosen on threads of their own, each with a diffuser: the shares for the row below
    // go to `below`'s row rather than to a next row of this one. The row below may be chosen while
    // this one is, up to three tiles behind it (the tiles it reads and hands on to are done then).
    void CarryInto(TToneDiffuser *below) { Below = below; }
    // Forgets what this row received, for a row that follows later.
    void ClearRow();

private:
    // What one tile handed to another: the error and the tone of the tile it came from.
    struct TShare {
        int Error;
        int From;
    };
    // The shares a tile receives: from the tile to its left and from the three above.
    struct TReceived {
        std::array<TShare, 4> Shares;
        int Count = 0;
        // What the dots placed so far handed to each of this tile's dots.
        std::array<int, kDots> Dots{};
        void Add(int error, int from);
    };
    int WantedFine(std::size_t slot, int tone) const;
    // Hands a dot's error on to the dot at (row, column) of the tile whose slot is `slot`, in
    // this row of tiles or, for row kDotRows, in the first row of dots of the row below.
    void AddToDot(std::size_t slot, int row, int column, int error);

    int Carried;
    int Limit; // in 1/256 of a tone step
    // Errors in 1/256 of a tone step, so that fractions of a step add up instead of being lost;
    // one slot either side of the row spares the edges a test.
    std::vector<TReceived> ThisRow;
    std::vector<TReceived> NextRowErrors;
    TToneDiffuser *Below = nullptr;
};
