#pragma once

#include "ink_layout.h"

#include <array>
#include <memory>
#include <vector>

// A tile's ink layout on the scale of its tone: the darkness of each part, 0 to 255, moved by
// whatever the run added to the tile's tone (a carried tone error, for one).
using TTileLayout = std::array<int, kLayoutParts>;

// Picks the glyph for one tile. A matcher is built from the glyph table as it stands and is
// rebuilt whenever the table may have changed.
class TGlyphMatcher {
public:
    virtual ~TGlyphMatcher() = default;
    virtual bool NeedsLayout() const = 0;
    // The index of the glyph for a tile of this tone, 0 (white) to 255 (black); the layout is
    // read only by matchers that need it.
    virtual int Choose(int tone, const TTileLayout &layout) const = 0;
};

// The classic choice: the glyph for each tone, looked up.
class TClassicMatcher : public TGlyphMatcher {
public:
    explicit TClassicMatcher(const std::array<int, 256> &choice) : Choice(choice) {}
    bool NeedsLayout() const override { return false; }
    int Choose(int tone, const TTileLayout &) const override { return Choice[size_t(tone)]; }

private:
    std::array<int, 256> Choice;
};

// Weighs how close a glyph's tone comes to the tile's against how well the glyph's ink lies
// where the tile is dark. Glyph layouts are stretched like their tones (the lightest glyph's
// weight to 0, the heaviest's to 255), the scale on which the text is seen against the picture.
// Of equal costs the first glyph wins.
class TDetailMatcher : public TGlyphMatcher {
public:
    // tones: each glyph's stretched weight; layouts: each glyph's measured layout.
    TDetailMatcher(const std::vector<int> &tones, const std::vector<TInkLayout> &layouts, int minWeight,
                   int maxWeight);
    bool NeedsLayout() const override { return true; }
    int Choose(int tone, const TTileLayout &layout) const override;

private:
    struct TGlyphShape {
        float Tone;
        float Energy; // the sum of squares of Shape
        std::array<float, kLayoutParts> Shape; // stretched layout less its mean
    };
    std::vector<TGlyphShape> Shapes;
};
