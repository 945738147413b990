#include "glyph_matcher.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// What each kind of difference between tile and glyph costs against a difference of tone, per
// unit of its projection (tones per part). Seen from a distance the eye blurs the text: what is
// left of a difference is mostly its tone, where the ink lies from top to bottom (a cell is twice
// as tall as wide) and less from left to right, and its coarse shape. The coarse shape is the
// layout blurred by about a quarter of the cell's width and half a part's height, the scale at
// which a viewer closer up still tells a slanted stroke from an upright one. Tuned with
// scripts/bench-quality.
constexpr float kDownWeight = 0.3f;
constexpr float kAcrossWeight = 0.1f;
constexpr float kBlurredWeight = 1.0f;
constexpr float kBlurColumns = 1.0f; // the blur's sigma, in parts
constexpr float kBlurRows = 0.5f;
// The weights above were tuned on the 95 printable ASCII characters, whose tones lie this close
// together (the step of ToneStepOf). A set with coarser steps misses every tile's tone by
// more, and shape costs of the same weight would then outweigh tone and choose glyphs far from
// it; weighing them by the square of the ratio of the steps, as a tone error is weighed, keeps a
// small set as faithful to tone as a choice by tone alone.
constexpr float kTunedToneStep = 7.5f;
// Sixteenths of the tone error carried on when shapes weigh in full: with steps this fine most of
// a glyph's miss is chosen for its shape, and carrying it all would make the neighbours pay for it
// with glyphs chosen against the picture (an alternating texture that shows at half a cell).
constexpr int kShapeCarriedError = 8;
// Up close a viewer sees a tile's pattern of light and dark: a flat tile drawn with a glyph
// whose ink makes a pattern of its own shows a texture that is not in the picture (light glyphs
// are dots, most letters a band along the line), and a tile with an edge is best drawn with ink
// along it. Besides the difference of squares above, a cost counts, as SSIM compares structure,
// how far the two blurred layouts differ for the contrast they have together:
// 1 - (2 cov + c) / (var tile + var glyph + c), in the units of a squared tone. Its weight is
// that of a tone error of about 135 for two patterns that have nothing in common; the floor c, a
// part's spread of about 32 tones, keeps the faint pattern of a nearly flat tile from counting as
// much as a strong one. Tuned with scripts/bench-quality.
constexpr float kPatternWeight = 18000.0f;
constexpr float kPatternFloor = 1000.0f;

using TParts = std::array<float, kLayoutParts>;

// The floats of the vectors the glyphs' dot products are added up in.
constexpr size_t kVectorFloats = 8;

// Unit vectors over the parts, from the top row to the bottom one and from left to right, and
// the blur, each row of it a weighting of the parts.
struct TSeen {
    TParts Down{};
    TParts Across{};
    std::array<TParts, kLayoutParts> Blur{};
    // The same by the part blurred from: BlurFrom[j][k] is Blur[k][j].
    std::array<TParts, kLayoutParts> BlurFrom{};
};

TParts Normalised(TParts v)
{
    float sum = 0;
    for (float x : v)
        sum += x * x;
    const float scale = sum > 0 ? 1.0f / std::sqrt(sum) : 0.0f;
    for (float &x : v)
        x *= scale;
    return v;
}

// A Gaussian's weights of position `to` for position `at` along n parts, summing to one over the
// parts, so that the blur keeps a layout's tone.
float Gaussian(int at, int to, int n, float sigma)
{
    const auto weight = [&](int j) { return std::exp(-float((at - j) * (at - j)) / (2 * sigma * sigma)); };
    float sum = 0;
    for (int j = 0; j < n; ++j)
        sum += weight(j);
    return weight(to) / sum;
}

const TSeen &Seen()
{
    static const TSeen seen = [] {
        TSeen s;
        for (int row = 0; row < kLayoutRows; ++row) {
            for (int column = 0; column < kLayoutColumns; ++column) {
                const size_t k = size_t(row * kLayoutColumns + column);
                s.Down[k] = float(row) - float(kLayoutRows - 1) / 2;
                s.Across[k] = float(column) - float(kLayoutColumns - 1) / 2;
                for (int fromRow = 0; fromRow < kLayoutRows; ++fromRow)
                    for (int fromColumn = 0; fromColumn < kLayoutColumns; ++fromColumn)
                        s.Blur[k][size_t(fromRow * kLayoutColumns + fromColumn)] =
                            Gaussian(row, fromRow, kLayoutRows, kBlurRows) *
                            Gaussian(column, fromColumn, kLayoutColumns, kBlurColumns);
            }
        }
        for (size_t k = 0; k < size_t(kLayoutParts); ++k)
            for (size_t j = 0; j < size_t(kLayoutParts); ++j)
                s.BlurFrom[j][k] = s.Blur[k][j];
        s.Down = Normalised(s.Down);
        s.Across = Normalised(s.Across);
        return s;
    }();
    return seen;
}

float MeanOf(const TInkLayout &layout)
{
    int sum = 0;
    for (quint8 part : layout)
        sum += part;
    return float(sum) / float(kLayoutParts);
}

// How far a part of `parts` along a span lies under piece `piece` of `pieces` along it: both
// are counted in units of 1 / (parts x pieces) of the span.
int Overlap(int part, int parts, int piece, int pieces)
{
    return std::max(0, std::min((part + 1) * pieces, (piece + 1) * parts) - std::max(part * pieces, piece * parts));
}

} // namespace

TDotTones DotTonesOf(const TTileLayout &layout)
{
    TDotTones tones{};
    for (int dotRow = 0; dotRow < kDotRows; ++dotRow) {
        for (int dotColumn = 0; dotColumn < kDotColumns; ++dotColumn) {
            int sum = 0, weights = 0;
            for (int row = 0; row < kLayoutRows; ++row) {
                const int down = Overlap(row, kLayoutRows, dotRow, kDotRows);
                for (int column = 0; down > 0 && column < kLayoutColumns; ++column) {
                    const int weight = down * Overlap(column, kLayoutColumns, dotColumn, kDotColumns);
                    sum += weight * layout[size_t(row * kLayoutColumns + column)];
                    weights += weight;
                }
            }
            tones[size_t(dotRow * kDotColumns + dotColumn)] = (sum + weights / 2) / weights;
        }
    }
    return tones;
}

// A set's tone step is the root of the sum of the cubes of the gaps between its tones over the
// scale: for a tone picked evenly over the scale, the mean squared miss to the nearest glyph's
// tone is step^2 / 12.
float TDetailMatcher::ToneStepOf(const std::vector<TShape> &shapes)
{
    std::vector<float> tones;
    tones.reserve(shapes.size());
    for (const TShape &shape : shapes)
        tones.push_back(shape.Tone);
    std::sort(tones.begin(), tones.end());
    float cubes = 0;
    for (size_t i = 1; i < tones.size(); ++i) {
        const float gap = tones[i] - tones[i - 1];
        cubes += gap * gap * gap;
    }
    return std::sqrt(cubes / 255.0f);
}

float TDetailMatcher::PatternCost(const TShape &tile, const TShape &glyph, float dot)
{
    const float parts = float(kLayoutParts);
    const float covariance = dot - parts * tile.Mean * glyph.Mean;
    const float floor = kPatternFloor * parts;
    return kPatternWeight * (1 - (2 * covariance + floor) / (tile.Deviation + glyph.Deviation + floor));
}

int TDetailMatcher::CarriedError() const
{
    return int(std::lround(float(kShapeCarriedError) * ShapeWeight + float(kToneCarriedError) * (1 - ShapeWeight)));
}

template <class TPart>
TDetailMatcher::TShape TDetailMatcher::ShapeOf(const std::array<TPart, kLayoutParts> &parts, float offset,
                                               float stretch)
{
    const TSeen &seen = Seen();
    TParts stretched;
    TShape shape;
    for (size_t k = 0; k < parts.size(); ++k) {
        stretched[k] = (float(parts[k]) - offset) * stretch;
        shape.Tone += stretched[k];
        shape.Down += stretched[k] * seen.Down[k];
        shape.Across += stretched[k] * seen.Across[k];
    }
    shape.Tone /= float(kLayoutParts);
    // Each part's blur adds up the parts it is blurred from in their order, part by part for all
    // of them at once, which the compiler turns into vector code.
    for (size_t j = 0; j < parts.size(); ++j)
        for (size_t k = 0; k < parts.size(); ++k)
            shape.Blurred[k] += seen.BlurFrom[j][k] * stretched[j];
    for (size_t k = 0; k < parts.size(); ++k) {
        shape.Energy += shape.Blurred[k] * shape.Blurred[k];
        shape.Mean += shape.Blurred[k];
    }
    shape.Mean /= float(kLayoutParts);
    shape.Deviation = shape.Energy - float(kLayoutParts) * shape.Mean * shape.Mean;
    return shape;
}

TDetailMatcher::TDetailMatcher(const std::vector<TInkLayout> &layouts, const std::vector<int> &dotPatterns)
{
    std::array<int, 1 << kDots> dotGlyphs;
    dotGlyphs.fill(-1);
    for (size_t i = dotPatterns.size(); i-- > 0;)
        if (dotPatterns[i] >= 0 && dotPatterns[i] < int(dotGlyphs.size()))
            dotGlyphs[size_t(dotPatterns[i])] = int(i);
    if (!dotPatterns.empty() && std::find(dotGlyphs.begin(), dotGlyphs.end(), -1) == dotGlyphs.end())
        DotGlyphs = dotGlyphs;

    float lightest = 255, heaviest = 0;
    for (const TInkLayout &layout : layouts) {
        lightest = std::min(lightest, MeanOf(layout));
        heaviest = std::max(heaviest, MeanOf(layout));
    }
    const float stretch = heaviest > lightest ? 255.0f / (heaviest - lightest) : 0.0f;
    Shapes.reserve(layouts.size());
    Tones.reserve(layouts.size());
    for (const TInkLayout &layout : layouts) {
        if (MeanOf(layout) == heaviest && Heaviest < 0)
            Heaviest = int(Shapes.size());
        Shapes.push_back(ShapeOf(layout, lightest, stretch));
        Tones.push_back(int(std::lround(Shapes.back().Tone)));
    }
    // Rows of whole vectors, padded with glyphs of no ink, leave no glyph to a loop of its own.
    GlyphStride = (Shapes.size() + kVectorFloats - 1) / kVectorFloats * kVectorFloats;
    BlurredByPart.assign(size_t(kLayoutParts) * GlyphStride, 0.0f);
    for (size_t i = 0; i < Shapes.size(); ++i)
        for (size_t k = 0; k < size_t(kLayoutParts); ++k)
            BlurredByPart[k * GlyphStride + i] = Shapes[i].Blurred[k];
    Dots.resize(GlyphStride);
    const float step = ToneStepOf(Shapes);
    ShapeWeight = step > kTunedToneStep ? (kTunedToneStep / step) * (kTunedToneStep / step) : 1.0f;
    ErrorLimit = std::max(1, int(std::lround(step / 2)));
}

// The cost of a glyph is (t - g)^2 + ShapeWeight (kDownWeight down step^2 + kAcrossWeight across
// step^2 + kBlurredWeight |blurred tile - blurred glyph|^2) / parts + ShapeWeight pattern cost;
// the blurred tile's own energy is the same for every glyph and drops out of the difference.
int TDetailMatcher::Choose(int tone, const TTileLayout &layout) const
{
    const TShape tile = ShapeOf(layout, 0.0f, 1.0f);
    // The dot product of the blurred tile with each glyph's, added up part by part in the order
    // of the parts for all the glyphs at once, which the compiler turns into vector code.
    const size_t glyphs = Shapes.size();
    // Eight glyphs at a time stay in registers over the parts.
    for (size_t first = 0; first < GlyphStride; first += kVectorFloats) {
        std::array<float, kVectorFloats> sums{};
        const float *byGlyph = BlurredByPart.data() + first;
        for (size_t k = 0; k < tile.Blurred.size(); ++k, byGlyph += GlyphStride)
            for (size_t j = 0; j < kVectorFloats; ++j)
                sums[j] += tile.Blurred[k] * byGlyph[j];
        std::copy(sums.begin(), sums.end(), Dots.begin() + std::ptrdiff_t(first));
    }
    constexpr float perPart = 1.0f / float(kLayoutParts);
    int best = 0;
    float bestCost = std::numeric_limits<float>::max();
    for (size_t i = 0; i < glyphs; ++i) {
        const TShape &glyph = Shapes[i];
        const float dot = Dots[i];
        const float toneStep = float(tone) - glyph.Tone;
        const float downStep = tile.Down - glyph.Down;
        const float acrossStep = tile.Across - glyph.Across;
        const float shapeCost = kDownWeight * downStep * downStep + kAcrossWeight * acrossStep * acrossStep +
                                kBlurredWeight * (glyph.Energy - 2 * dot);
        const float pattern = int(i) == Heaviest ? 0.0f : PatternCost(tile, glyph, dot);
        const float cost = toneStep * toneStep + ShapeWeight * (perPart * shapeCost + pattern);
        if (cost < bestCost) {
            bestCost = cost;
            best = int(i);
        }
    }
    return best;
}
