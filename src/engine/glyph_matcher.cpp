#include "glyph_matcher.h"

#include <limits>

namespace {

// How much a tone step counts against a layout step. The text is seen from a distance, where the
// eye averages each cell, so its tone matters most; the layout decides among glyphs of about the
// right tone, and between tones where the tile has an edge to show. Chosen with
// scripts/bench-quality: more layout weight draws edges sharper but the tones noisier.
constexpr float kToneWeight = 1.0f;
constexpr float kLayoutWeight = 0.1f / float(kLayoutParts);

} // namespace

TDetailMatcher::TDetailMatcher(const std::vector<int> &tones, const std::vector<TInkLayout> &layouts,
                               int minWeight, int maxWeight)
{
    const float stretch = maxWeight > minWeight ? 255.0f / float(maxWeight - minWeight) : 0.0f;
    Shapes.reserve(tones.size());
    for (size_t i = 0; i < tones.size(); ++i) {
        TGlyphShape shape{};
        shape.Tone = float(tones[i]);
        float mean = 0;
        for (int k = 0; k < kLayoutParts; ++k) {
            shape.Shape[size_t(k)] = float(int(layouts[i][size_t(k)]) - minWeight) * stretch;
            mean += shape.Shape[size_t(k)];
        }
        mean /= float(kLayoutParts);
        for (float &part : shape.Shape) {
            part -= mean;
            shape.Energy += part * part;
        }
        Shapes.push_back(shape);
    }
}

// The cost of a glyph is kToneWeight (t - g)^2 + kLayoutWeight |tileShape - glyphShape|^2; the
// tile's own energy is the same for every glyph and drops out.
int TDetailMatcher::Choose(int tone, const TTileLayout &layout) const
{
    float mean = 0;
    for (int part : layout)
        mean += float(part);
    mean /= float(kLayoutParts);
    std::array<float, kLayoutParts> tileShape;
    for (int k = 0; k < kLayoutParts; ++k)
        tileShape[size_t(k)] = float(layout[size_t(k)]) - mean;

    int best = 0;
    float bestCost = std::numeric_limits<float>::max();
    for (size_t i = 0; i < Shapes.size(); ++i) {
        const TGlyphShape &glyph = Shapes[i];
        float dot = 0;
        for (int k = 0; k < kLayoutParts; ++k)
            dot += tileShape[size_t(k)] * glyph.Shape[size_t(k)];
        const float toneStep = float(tone) - glyph.Tone;
        const float cost = kToneWeight * toneStep * toneStep + kLayoutWeight * (glyph.Energy - 2 * dot);
        if (cost < bestCost) {
            bestCost = cost;
            best = int(i);
        }
    }
    return best;
}
