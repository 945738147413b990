#pragma once

#include "ink_layout.h"
#include "tone_diffuser.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

// A tile's ink layout on the scale of its tone: the darkness of each part, 0 to 255, moved by
// whatever the run added to the tile's tone (a carried tone error, for one).
using TTileLayout = std::array<int, kLayoutParts>;

// The darkness of each dot of a grid of 2 x 4 over a tile, from its layout: the mean of the
// parts under the dot, each part as far as it lies under it.
TDotTones DotTonesOf(const TTileLayout &layout);

// Picks the glyph for one tile. A matcher is built from the glyph table as it stands and is
// rebuilt whenever the table may have changed.
class TGlyphMatcher {
public:
    virtual ~TGlyphMatcher() = default;
    virtual bool NeedsLayout() const = 0;
    // The index of the glyph for a tile of this tone, 0 (white) to 255 (black); the layout is
    // read only by matchers that need it.
    virtual int Choose(int tone, const TTileLayout &layout) const = 0;
    // The tone glyph `index` shows, on the scale of Choose's tone, for the run to carry on what
    // a tile missed.
    virtual int Tone(int index) const = 0;
    // Sixteenths of each tile's tone error that diffusion carries on. With the whole error the
    // few tones of a character set build up into a busy texture; three quarters keep an area's
    // average tone within about 1% when glyphs are chosen by their tone and look calmer
    // (measured with scripts/bench-quality).
    virtual int CarriedError() const { return kToneCarriedError; }
    // The most of a tile's error, in tones, that diffusion carries on; all of it by default.
    virtual int CarriedErrorLimit() const { return kWholeError; }
    // Whether the set has a glyph for every pattern of 2 x 4 dots, so that a grey run with
    // diffusion places a tile's dots itself (TToneDiffuser::PlaceDots) and asks only for the glyph.
    virtual bool PlacesDots() const { return false; }
    // The glyph of a pattern of dots (bit i for dot i), where PlacesDots.
    virtual int GlyphOfDots(int /*pattern*/) const { return 0; }
};

// The classic choice: the glyph for each tone, looked up.
class TClassicMatcher : public TGlyphMatcher {
public:
    // tones: each glyph's stretched weight.
    TClassicMatcher(const std::array<int, 256> &choice, std::vector<int> tones)
        : Choice(choice), Tones(std::move(tones))
    {
    }
    bool NeedsLayout() const override { return false; }
    int Choose(int tone, const TTileLayout &) const override { return Choice[size_t(tone)]; }
    int Tone(int index) const override { return Tones[size_t(index)]; }

private:
    std::array<int, 256> Choice;
    std::vector<int> Tones;
};

// Picks the glyph whose ink, laid over the tile, leaves the least error that a viewer still sees
// at a distance, where the eye's blur spans about a cell: an error of the cell's tone counts in
// full, where the ink lies from top to bottom and from left to right less, and the layout's
// coarse shape as much as its blur leaves of it. Layouts are measured over the cell as it is
// shown (the font's advance by its line spacing) and stretched like tones: the lightest glyph's
// mean to 0, the heaviest's to 255. Of equal costs the first glyph wins.
class TDetailMatcher : public TGlyphMatcher {
public:
    // dotPatterns: the pattern of 2 x 4 dots each glyph draws (bit i for dot i), -1 for a glyph
    // that is no such pattern; none for a set without them.
    explicit TDetailMatcher(const std::vector<TInkLayout> &layouts, const std::vector<int> &dotPatterns = {});
    bool NeedsLayout() const override { return true; }
    bool PlacesDots() const override { return DotGlyphs.has_value(); }
    int GlyphOfDots(int pattern) const override { return (*DotGlyphs)[size_t(pattern)]; }
    int Choose(int tone, const TTileLayout &layout) const override;
    // The glyph's tone as shown: the mean of its stretched layout.
    int Tone(int index) const override { return Tones[size_t(index)]; }
    // Less of the error than a choice by tone when shapes weigh in full (a set whose tones lie
    // close together), where a glyph's miss of the tile's tone is mostly its shape's doing.
    int CarriedError() const override;
    // Half the set's tone step: what a choice by tone alone can miss. A larger miss was the
    // shape's choice (a blank for a faintly grey sky, a stroke for a thin line), and carried on
    // it would have the neighbours pay it back with glyphs of their own, a texture the picture
    // does not have.
    int CarriedErrorLimit() const override { return ErrorLimit; }

private:
    // A layout as a viewer sees it: its tone, its slopes from top to bottom and from left to
    // right (projections on unit vectors), and its parts blurred.
    struct TShape {
        float Tone = 0;
        float Down = 0;
        float Across = 0;
        std::array<float, kLayoutParts> Blurred{};
        float Energy = 0;    // the sum of squares of Blurred
        float Mean = 0;      // the mean of Blurred
        float Deviation = 0; // the sum of squares of Blurred less its mean
    };
    template <class TPart>
    static TShape ShapeOf(const std::array<TPart, kLayoutParts> &parts, float offset, float stretch);

    // The typical gap between the tones of this set of glyphs.
    static float ToneStepOf(const std::vector<TShape> &shapes);
    // What a glyph's pattern of light and dark costs against the tile's, as a viewer close up
    // sees it.
    static float PatternCost(const TShape &tile, const TShape &glyph, float dot);

    std::vector<TShape> Shapes;
    // Each part of every glyph's blurred layout, part by part: the glyphs' part k from
    // k * GlyphStride, the number of glyphs rounded up to whole vectors.
    size_t GlyphStride = 0;
    std::vector<float> BlurredByPart;
    // Room for a tile's dot products, one a glyph: a matcher serves one thread of a run.
    mutable std::vector<float> Dots;
    std::vector<int> Tones;
    // How much shape costs weigh against tone for this set of glyphs, 0 to 1.
    float ShapeWeight = 1;
    int ErrorLimit = kWholeError;
    // The heaviest glyph draws the page's black: its own pattern, whatever it is, is the darkest
    // the text has, so a dark area is not drawn with a lighter glyph for looking flatter.
    int Heaviest = -1;
    // The first glyph of each pattern of dots, where the set has them all.
    std::optional<std::array<int, 1 << kDots>> DotGlyphs;
};
