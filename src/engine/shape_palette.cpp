// The shaped cell of a terminal with a palette of its own: the glyph and a pair of the palette's
// colours whose mix, seen under the colour fit's blur, shows the tile best.
#include "cell_palette.h"
#include "shape_matcher.h"
#include "simd/shape_kernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using TPoint = std::array<double, 3>;

TPoint PointOf(TColor color)
{
    return {double(RedOf(color)), double(GreenOf(color)), double(BlueOf(color))};
}

// Written in place: a point built whole and then copied into the search's arrays cost a
// measurable part of the search.
void SetPoint(TPoint &point, TColor color)
{
    point[0] = double(RedOf(color));
    point[1] = double(GreenOf(color));
    point[2] = double(BlueOf(color));
}

double Dot(const TPoint &a, const TPoint &b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

TPoint OnScale(const TPoint &p)
{
    return {std::clamp(p[0], 0.0, 255.0), std::clamp(p[1], 0.0, 255.0), std::clamp(p[2], 0.0, 255.0)};
}

double Lightness(const TPoint &p)
{
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
}

// Where least squares puts a glyph's ink and background without a palette: the colours a pair
// of the palette's is looked for around.
struct TFreePair {
    TPoint Ink, Background;
};

// What the fit of a glyph keeps of a tile: N, the sums of n c and n c^2 under the blur, and
// per channel the tile's total and its dot product with the coverage.
struct TGlyphFit {
    double Pixels, Sum, Squares;
    TPoint Totals, Dots;
    double Uu() const { return Pixels - 2 * Sum + Squares; } // sum of n (1 - c)^2
    double Uc() const { return Sum - Squares; }             // sum of n c (1 - c)
    double Cc() const { return Squares; }                   // sum of n c^2
};

TFreePair FreePair(const TGlyphFit &fit)
{
    const double uu = fit.Uu(), uc = fit.Uc(), cc = fit.Cc(), det = uu * cc - uc * uc;
    TFreePair pair;
    for (size_t ch = 0; ch < 3; ++ch) {
        const double su = fit.Totals[ch] - fit.Dots[ch], sc = fit.Dots[ch];
        if (det <= 1e-9 * fit.Pixels * fit.Pixels) {
            pair.Ink[ch] = pair.Background[ch] = fit.Totals[ch] / fit.Pixels;
        } else {
            pair.Background[ch] = (su * cc - sc * uc) / det;
            pair.Ink[ch] = (sc * uu - su * uc) / det;
        }
    }
    return {OnScale(pair.Ink), OnScale(pair.Background)};
}

struct TPairChoice {
    bool Found = false;
    double Error = 0;
    TColor Ink = 0, Background = 0;
};

// What bounds the error of every pair of a glyph from below: the least error of any colours, at
// the unclamped least-squares pair, and the slopes by which the error grows with the ink's (or
// the background's) distance from its place in that pair, whatever the other colour is. None
// where the fit is too near degenerate for its rounding to be safely small.
struct TPairBound {
    bool Known = false;
    double Least = 0;
    TPoint Ink{}, Background{};
    double InkSlope = 0, BackgroundSlope = 0;
    double InkBound(const TPoint &a) const { return Least + InkSlope * Distance(a, Ink); }
    double BackgroundBound(const TPoint &b) const { return Least + BackgroundSlope * Distance(b, Background); }
    static double Distance(const TPoint &p, const TPoint &q)
    {
        const TPoint d{p[0] - q[0], p[1] - q[1], p[2] - q[2]};
        return Dot(d, d);
    }
};

// The error of ink a and background b, less what is the same for every pair, is
// cc |a|^2 - 2 a.dots + uu |b|^2 - 2 b.rest + 2 uc a.b, with rest = totals - dots.
double PairError(const TGlyphFit &fit, const TPoint &rest, const TPoint &a, const TPoint &b)
{
    return fit.Cc() * Dot(a, a) - 2 * Dot(a, fit.Dots) + fit.Uu() * Dot(b, b) - 2 * Dot(b, rest) +
           2 * fit.Uc() * Dot(a, b);
}

// The error is that least one plus cc|da|^2 + 2uc da.db + uu|db|^2 about the free pair; at
// its smallest over the other colour, that is det/uu |da|^2 (or det/cc |db|^2).
TPairBound PairBound(const TGlyphFit &fit)
{
    const double uu = fit.Uu(), uc = fit.Uc(), cc = fit.Cc(), det = uu * cc - uc * uc;
    TPairBound bound;
    if (!(det > 1e-6 * fit.Pixels * fit.Pixels))
        return bound;
    const TPoint rest{fit.Totals[0] - fit.Dots[0], fit.Totals[1] - fit.Dots[1], fit.Totals[2] - fit.Dots[2]};
    for (size_t ch = 0; ch < 3; ++ch) {
        bound.Background[ch] = (rest[ch] * cc - fit.Dots[ch] * uc) / det;
        bound.Ink[ch] = (fit.Dots[ch] * uu - rest[ch] * uc) / det;
    }
    bound.Known = true;
    bound.Least = PairError(fit, rest, bound.Ink, bound.Background);
    bound.InkSlope = det / uu;
    bound.BackgroundSlope = det / cc;
    return bound;
}

// The pair of least error, of equal ones the first ink's first background. Pairs whose bound
// passes `limit` by more than rounding could explain are not tried: none of them could be chosen
// (the caller already has a pair at `limit`, or the search here finds one below it).
TPairChoice BestPair(const TGlyphFit &fit, const std::vector<TColor> &inks, const std::vector<TColor> &backgrounds,
                     bool lighterInk, double limit, double margin)
{
    const double uu = fit.Uu(), uc = fit.Uc(), cc = fit.Cc();
    const TPoint rest{fit.Totals[0] - fit.Dots[0], fit.Totals[1] - fit.Dots[1], fit.Totals[2] - fit.Dots[2]};
    const TPairBound bound = PairBound(fit);
    std::array<TPoint, TCellPalette::kMostNear> inkPoints, backgroundPoints;
    std::array<double, TCellPalette::kMostNear> inkTerms, backgroundTerms, inkBounds, backgroundBounds;
    const size_t inkCount = std::min(inks.size(), TCellPalette::kMostNear);
    const size_t backgroundCount = std::min(backgrounds.size(), TCellPalette::kMostNear);
    constexpr double kUnbounded = -std::numeric_limits<double>::infinity();
    size_t leastInk = 0, leastBackground = 0;
    for (size_t j = 0; j < backgroundCount; ++j) {
        TPoint &b = backgroundPoints[j];
        SetPoint(b, backgrounds[j]);
        backgroundTerms[j] = uu * Dot(b, b) - 2 * Dot(b, rest);
        backgroundBounds[j] = bound.Known ? bound.BackgroundBound(b) : kUnbounded;
        if (backgroundBounds[j] < backgroundBounds[leastBackground])
            leastBackground = j;
    }
    for (size_t i = 0; i < inkCount; ++i) {
        TPoint &a = inkPoints[i];
        SetPoint(a, inks[i]);
        inkTerms[i] = cc * Dot(a, a) - 2 * Dot(a, fit.Dots);
        inkBounds[i] = bound.Known ? bound.InkBound(a) : kUnbounded;
        if (inkBounds[i] < inkBounds[leastInk])
            leastInk = i;
    }
    // The pair of the two least bounds is likely close to the best: its error is a limit too.
    if (bound.Known && inkCount > 0 && backgroundCount > 0) {
        const TPoint &a = inkPoints[leastInk], &b = backgroundPoints[leastBackground];
        if (!lighterInk || Lightness({a[0] - b[0], a[1] - b[1], a[2] - b[2]}) >= 0)
            limit = std::min(limit, inkTerms[leastInk] + backgroundTerms[leastBackground] + 2 * uc * Dot(a, b));
    }
    TPairChoice best;
    for (size_t i = 0; i < inkCount; ++i) {
        const TPoint &a = inkPoints[i];
        if (inkBounds[i] - margin > limit)
            continue;
        const double inkTerm = inkTerms[i];
        for (size_t j = 0; j < backgroundCount; ++j) {
            if (backgroundBounds[j] - margin > limit)
                continue;
            const TPoint &b = backgroundPoints[j];
            if (lighterInk && Lightness({a[0] - b[0], a[1] - b[1], a[2] - b[2]}) < 0)
                continue;
            const double error = inkTerm + backgroundTerms[j] + 2 * uc * Dot(a, b);
            if (!best.Found || error < best.Error) {
                best = {true, error, inks[i], backgrounds[j]};
                limit = std::min(limit, error);
            }
        }
    }
    return best;
}

} // namespace

// The glyphs are tried in the order of the least error any pair of colours could leave with them
// (as in BestClamped), and the search ends where that bound passes the smallest error found: the
// winner is the glyph and pair a search of every glyph finds, of equal ones the first glyph.
TShapedCell TShapeMatcher::ChooseInPalette(const TShapeTile &tile, const TColorShift &shift,
                                           const TCellPalette &palette) const
{
    const std::array<const std::array<float, kCoverageParts> *, 3> channels{&tile.Red, &tile.Green, &tile.Blue};
    const TPoint shifts{shift.Red, shift.Green, shift.Blue};
    const std::array<std::vector<float> *, 3> dots{&Dots.Red, &Dots.Green, &Dots.Blue};
    const double pixels = FitPixels;
    TPoint totals{};
    for (size_t ch = 0; ch < 3; ++ch) {
        std::vector<float> &dot = *dots[ch];
        std::fill(dot.begin(), dot.end(), 0.0f);
        float sum = 0;
        for (size_t k = 0; k < size_t(kCoverageParts); ++k) {
            const float value = (*channels[ch])[k];
            sum += PartFitWeight[k] * value;
        }
        ShapeKernels().AddProducts(FitByPart.data(), size_t(Stride), kCoverageParts, channels[ch]->data(), dot.data());
        totals[ch] = double(sum) + shifts[ch] * pixels;
    }
    const TPoint means{totals[0] / pixels, totals[1] / pixels, totals[2] / pixels};
    const double common = -Dot(totals, totals) / pixels;
    const auto fitOf = [&](int i) {
        const TGlyphSums &glyph = Fits[size_t(i)];
        TGlyphFit fit{pixels, glyph.Sum, glyph.Squares, totals, {}};
        for (size_t ch = 0; ch < 3; ++ch)
            fit.Dots[ch] = double((*dots[ch])[size_t(i)]) + shifts[ch] * glyph.Sum;
        return fit;
    };
    for (int i = 0; i < Count; ++i) {
        const TGlyphFit fit = fitOf(i);
        const double inverse = Fits[size_t(i)].BoundInverseSpread;
        const TPoint centred{fit.Dots[0] - means[0] * fit.Sum, fit.Dots[1] - means[1] * fit.Sum,
                             fit.Dots[2] - means[2] * fit.Sum};
        Order[size_t(i)] = {inverse > 0 ? common - Dot(centred, centred) * inverse
                                        : -std::numeric_limits<double>::infinity(),
                            i};
    }
    std::sort(Order.begin(), Order.end(), [](const TBoundedGlyph &a, const TBoundedGlyph &b) {
        return a.Bound < b.Bound || (a.Bound == b.Bound && a.Index < b.Index);
    });
    const double margin = 1e-6 * 3 * 255.0 * 255.0 * pixels;

    TShapedCell best;
    TPairChoice bestPair;
    for (const TBoundedGlyph &candidate : Order) {
        if (bestPair.Found && candidate.Bound - margin > bestPair.Error)
            break;
        const TGlyphFit fit = fitOf(candidate.Index);
        const TFreePair free = FreePair(fit);
        palette.ColorsNear(free.Ink, NearInk);
        palette.ColorsNear(free.Background, NearBackground);
        const double limit = bestPair.Found ? bestPair.Error : std::numeric_limits<double>::infinity();
        const TPairChoice pair =
            BestPair(fit, NearInk, NearBackground, InkSide == TInkSide::Lighter, limit, 100 * margin);
        if (!pair.Found)
            continue;
        if (!bestPair.Found || pair.Error < bestPair.Error ||
            (pair.Error == bestPair.Error && candidate.Index < best.Index)) {
            bestPair = pair;
            best = {candidate.Index, pair.Ink, pair.Background};
        }
    }
    if (bestPair.Found)
        return best;
    // No glyph's ink can take the side asked for: the palette's colour nearest the tile's mean.
    palette.ColorsNear(OnScale(means), NearInk);
    TColor nearest = NearInk.front();
    const auto distance = [&](TColor c) {
        const TPoint p = PointOf(c);
        const TPoint d{p[0] - means[0], p[1] - means[1], p[2] - means[2]};
        return Dot(d, d);
    };
    for (TColor c : NearInk)
        if (distance(c) < distance(nearest))
            nearest = c;
    return {0, nearest, nearest};
}
