#include "glyph_matcher.h"

#include <cmath>
#include <limits>

namespace {

// How much a tone step counts against a layout step. The text is seen from a distance, where the
// eye averages each cell, so its tone matters most; the layout decides among glyphs of about the
// right tone, and between tones where the tile has an edge to show. Chosen with
// scripts/bench-quality: more layout weight draws edges sharper but the tones noisier.
constexpr float kToneWeight = 1.0f;
constexpr float kLayoutWeight = 0.2f / float(kLayoutParts);
// How much where the ink lies across a row of parts counts against where it lies from row to row
// (the scale of a square's energy). A cell is taller than wide, and the blur of the eye at a
// distance, about a cell's width, averages the narrow parts of a row far more than the taller
// rows, so a glyph whose ink sits at the right height shows more of the tile than one whose ink
// sits on the right side.
constexpr float kAcrossWeight = 0.5f;

// Scales each row's parts around the row's mean by the root of kAcrossWeight; rows keep their
// means, so the tone and the layout from top to bottom stay as measured.
void WeighAcrossRows(std::array<float, kLayoutParts> &shape)
{
    static const float across = std::sqrt(kAcrossWeight);
    for (int row = 0; row < kLayoutRows; ++row) {
        float *parts = shape.data() + row * kLayoutColumns;
        float mean = 0;
        for (int column = 0; column < kLayoutColumns; ++column)
            mean += parts[column];
        mean /= float(kLayoutColumns);
        for (int column = 0; column < kLayoutColumns; ++column)
            parts[column] = mean + (parts[column] - mean) * across;
    }
}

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
        WeighAcrossRows(shape.Shape);
        for (float &part : shape.Shape) {
            part -= mean;
            shape.Energy += part * part;
        }
        Shapes.push_back(shape);
    }
}

// The cost of a glyph is kToneWeight (t - g)^2 + kLayoutWeight |tileShape - glyphShape|^2, both
// shapes weighed across their rows; the tile's own energy is the same for every glyph and drops out.
int TDetailMatcher::Choose(int tone, const TTileLayout &layout) const
{
    float mean = 0;
    for (int part : layout)
        mean += float(part);
    mean /= float(kLayoutParts);
    std::array<float, kLayoutParts> tileShape;
    for (int k = 0; k < kLayoutParts; ++k)
        tileShape[size_t(k)] = float(layout[size_t(k)]) - mean;
    WeighAcrossRows(tileShape);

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
