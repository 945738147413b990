#pragma once

#include "color.h"
#include "ink_layout.h"

#include <array>
#include <vector>

class TCellPalette;

// A tile read on the coverage grid: each part's red, green and blue summed over its pixels, row
// by row. The pixels of each part are the matcher's; a tile's parts are as large as its glyphs'.
struct TShapeTile {
    std::array<float, kCoverageParts> Red{}, Green{}, Blue{};
};

// A channel value added to every pixel of a tile (an error carried on from its neighbours).
struct TColorShift {
    float Red = 0, Green = 0, Blue = 0;
};

// The values a channel of a cell may take: those of the tile's own parts. A glyph whose coverage
// cuts across the tile's shapes would otherwise get colours beyond any in the tile (spots of a
// deeper blue than the sky beside a cable crossing it), which a viewer sees at any distance.
struct TChannelRange {
    double Low = 0, High = 255;
    bool Holds(double value) const { return value > Low - 0.5 && value < High + 0.5; }
};

// Which of a cell's two colours its glyph's ink may take: whichever shows the tile best, or the
// lighter one, for light characters on a dark screen.
enum class TInkSide { Either, Lighter };

struct TShapedCell {
    int Index = 0;
    TColor Ink = 0;
    TColor Background = 0;
};

// Chooses for a tile the glyph whose coverage, mixed with two colours, reproduces the tile's
// parts best: each part is seen as background + (ink - background) x coverage. For a glyph the
// best pair follows from least squares, and of the glyphs the one with the smallest remaining
// error wins; of equal ones the first. In colour the error is measured on tile and cell blurred
// as a viewer sees them. In black and white the ink and the paper are the page's and only the
// glyph is chosen, for how its ink lies and how dark it is, on tile and cell blurred less, and
// as a field of like cells. The error a glyph leaves is worked out from a few sums: one pass over
// the parts for all glyphs at once, so a tile costs parts x glyphs multiplications.
class TShapeMatcher {
public:
    // partPixels: how many pixels each part of a tile holds, row by row.
    TShapeMatcher(const std::vector<TInkCoverage> &coverages, const std::array<float, kCoverageParts> &partPixels,
                  TInkSide inkSide = TInkSide::Either);

    // Both colours free within the range of the tile's parts, each channel (with
    // TInkSide::Lighter the ink no darker than the background).
    TShapedCell Choose(const TShapeTile &tile, const TColorShift &shift = {}) const;
    // Both colours the palette's, whichever pair shows the tile best, within the tile's range or
    // not: a coarse palette seldom has a colour there (shape_palette.cpp).
    TShapedCell ChooseInPalette(const TShapeTile &tile, const TColorShift &shift, const TCellPalette &palette) const;
    // The ink fixed, the paper blank: `darkness` is each part's summed darkness, 0 to 255 a pixel,
    // and `ink` the darkness a fully covered part shows (more than 255 where the set's heaviest
    // glyph, which stands for black, covers less than its whole cell).
    int ChooseForInk(const std::array<float, kCoverageParts> &darkness, float ink) const;
    // The share of a tile the glyph covers.
    float MeanCoverage(int index) const { return Glyphs[size_t(index)].Sum / Pixels; }

private:
    // What least squares needs of a glyph's coverage c over a tile's parts of n pixels each.
    struct TGlyphSums {
        float Sum = 0;        // sum of n c
        float Squares = 0;    // sum of n c^2
        float InverseSpread = 0; // 1 / (sum of n c^2 - (sum of n c)^2 / N); 0 for an even coverage
        // The same in double from Sum and Squares as they are, for a bound on the error of any pair
        // (see BestClamped); 0 where the coverage is too nearly even for the bound to be trusted.
        double BoundInverseSpread = 0;
    };
    // Every glyph's dot products of its coverage with the tile's channels.
    struct TDots {
        std::vector<float> Red, Green, Blue;
    };
    std::array<TChannelRange, 3> RangesOf(const TShapeTile &tile, const TColorShift &shift) const;
    void BuildFit(const std::vector<TInkCoverage> &coverages);
    void BuildInkFit(const std::vector<TInkCoverage> &coverages);
    TShapedCell BestClamped(const std::array<float, 3> &sums, const TColorShift &shift,
                            const std::array<TChannelRange, 3> &ranges) const;
    // Both colours the tile's mean: the cell when no glyph's ink can take the side asked for.
    TShapedCell Flat(const std::array<float, 3> &sums, const TColorShift &shift) const;

    int Count;
    // Glyph count rounded up, so the loop over glyphs runs in whole vectors.
    int Stride;
    std::vector<TGlyphSums> Glyphs;
    std::array<float, kCoverageParts> PartPixels;
    float Pixels = 0;
    // The same for the colour fit, which compares tile and cell blurred (see BuildFit): each
    // glyph's blurred coverage part by part, its sums, each part's weight in the tile's total,
    // and the blurred count of pixels.
    std::vector<float> FitByPart;
    std::vector<TGlyphSums> Fits;
    // Their InverseSpread side by side, Stride of them.
    std::vector<float> FitInverseSpreads;
    std::array<float, kCoverageParts> PartFitWeight{};
    float FitPixels = 0;
    // The same for the fit with the ink fixed, under its own blur (see BuildInkFit): each glyph's
    // blurred coverage part by part, Stride of them each, and its sum of squares.
    std::vector<float> InkByPart;
    std::vector<float> InkSquares;
    // The slope of the tile's tones about the middle grey, by the kind of set.
    float InkContrast = 1;
    // The glyph that covers the most of its cell, the first of equal ones.
    int Heaviest = 0;
    TInkSide InkSide;
    // A glyph and the least error any pair of colours could leave with it.
    struct TBoundedGlyph {
        double Bound;
        int Index;
    };
    // Room for the dot products of the tile at hand, for the order BestClamped tries the glyphs
    // in, and for what each glyph's best pair explains: a matcher serves one thread at a time.
    mutable TDots Dots;
    mutable std::vector<TBoundedGlyph> Order;
    mutable std::vector<float> Explained;
    // Room for ChooseInPalette: the palette's colours near a glyph's best ink and background.
    mutable std::vector<TColor> NearInk, NearBackground;
};
