#include "shape_matcher.h"

#include "simd/shape_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Eight glyphs at a time in Choose.
using TEightFloats = float __attribute__((vector_size(32)));

// The dot products are vector kernels (simd/shape_kernels.h).
void AddProducts(const float *__restrict coverage, size_t stride, size_t parts, const float *__restrict red,
                 const float *__restrict green, const float *__restrict blue, float *__restrict dotRed,
                 float *__restrict dotGreen, float *__restrict dotBlue)
{
    ShapeKernels().AddColorProducts(coverage, stride, parts, red, green, blue, dotRed, dotGreen, dotBlue);
}

void AddProducts(const float *__restrict coverage, size_t stride, size_t parts, const float *__restrict values,
                 float *__restrict dots)
{
    ShapeKernels().AddProducts(coverage, stride, parts, values, dots);
}

// One channel's background b and ink a for a glyph, by least squares over the parts with
// a x c + b x (1 - c) for each part, kept within the range; and the error they leave, less the
// part of it that is the same for every glyph.
struct TChannelFit {
    double Background;
    double Ink;
    double Error;
};

// pixels, sum, squares: N, the sums of n c and n c^2; total: the channel's sum over the tile;
// dot: its sum weighted by coverage.
TChannelFit FitChannel(double pixels, double sum, double squares, double total, double dot, TChannelRange range)
{
    const double uu = pixels - 2 * sum + squares; // sum of n (1 - c)^2
    const double uc = sum - squares;              // sum of n c (1 - c)
    const double cc = squares;                    // sum of n c^2
    const double su = total - dot, sc = dot;
    const double det = uu * cc - uc * uc;
    double b, a;
    if (det <= 1e-9 * pixels * pixels) {
        b = a = total / pixels; // an even coverage shows one colour: the tile's mean
    } else {
        b = (su * cc - sc * uc) / det;
        a = (sc * uu - su * uc) / det;
    }
    // Out of range, one colour stops at its end and the other makes up what it can.
    const auto clamp = [&](double v) { return std::clamp(v, range.Low, range.High); };
    if (a < range.Low || a > range.High) {
        a = clamp(a);
        b = uu > 0 ? clamp((su - a * uc) / uu) : a;
    } else if (b < range.Low || b > range.High) {
        b = clamp(b);
        a = cc > 0 ? clamp((sc - b * uc) / cc) : b;
    }
    const double error = -2 * (b * su + a * sc) + b * b * uu + 2 * a * b * uc + a * a * cc;
    return {b, a, error};
}

// std::lround of the value within the scale, halves away from zero, without the library call:
// for a value of 0 to 255 both the floor and the fraction left are exact.
int Byte(double value)
{
    const double v = std::clamp(value, 0.0, 255.0);
    const double whole = std::floor(v);
    return int(whole) + (v - whole >= 0.5 ? 1 : 0);
}

// The lightness of a colour, or of a step between two colours, in the weights of luma.
double Lightness(double red, double green, double blue)
{
    return 0.299 * red + 0.587 * green + 0.114 * blue;
}

} // namespace

TShapeMatcher::TShapeMatcher(const std::vector<TInkCoverage> &coverages,
                             const std::array<float, kCoverageParts> &partPixels, TInkSide inkSide)
    : Count(int(coverages.size()))
    , Stride((Count + 7) / 8 * 8)
    , Glyphs(coverages.size())
    , PartPixels(partPixels)
    , InkSide(inkSide)
{
    for (float n : PartPixels)
        Pixels += n;
    for (int i = 0; i < Count; ++i) {
        TGlyphSums &glyph = Glyphs[size_t(i)];
        for (int k = 0; k < kCoverageParts; ++k) {
            const float c = float(coverages[size_t(i)][size_t(k)]) / 255.0f;
            glyph.Sum += PartPixels[size_t(k)] * c;
            glyph.Squares += PartPixels[size_t(k)] * c * c;
        }
        const float spread = glyph.Squares - glyph.Sum * glyph.Sum / Pixels;
        glyph.InverseSpread = spread > 1e-4f * Pixels ? 1.0f / spread : 0.0f;
        if (glyph.Sum > Glyphs[size_t(Heaviest)].Sum)
            Heaviest = i;
    }
    for (std::vector<float> *dots : {&Dots.Red, &Dots.Green, &Dots.Blue})
        dots->resize(size_t(Stride));
    Order.resize(size_t(Count));
    Explained.resize(size_t(Stride));
    BuildFit(coverages);
}

namespace {

// The blur a tile and its cell are compared under, in parts of the coverage grid: about half a
// cell's width each way (a part is an eighth of the cell's width and of its height, which is about
// twice the width), as a viewer at a little distance sees them. The pair that reproduces the tile's
// pixels exactly differs from the one that looks most like it: within a cell of fine texture it
// sets two colours far apart, whose coarse pattern the eye still sees where the tile has none.
// Tuned with scripts/bench-quality.
constexpr double kFitBlurColumns = 4;
constexpr double kFitBlurRows = 2;

// Below this spread (a share of the blurred pixel count) a coverage counts as too nearly even for
// the bound on its error to be trusted after rounding; such glyphs are always tried.
constexpr double kBoundEvenness = 1e-4;
// What the bound on a glyph's error must pass the smallest error found by, as a share of the
// largest error a tile can have (every channel 255 away on every pixel), for the glyph to be left
// out: far above the rounding of either, far below any difference a viewer could see.
constexpr double kBoundMargin = 1e-6;

// The blur the glyph of a black-and-white page is chosen under, in parts as above: about a
// quarter of a cell's width each way. The glyph is seen as one of a field of cells like it (its
// blur wraps around the cell), so that it is judged by the pattern its rows and columns make
// beside their like: ink bunched in a band of the cell shows as stripes across the page, ink that
// spans the cell as an even tone. Tuned with scripts/bench-quality, as is the contrast below.
constexpr double kInkBlurColumns = 2;
constexpr double kInkBlurRows = 1;
// A set of few glyphs (the letters of ASCII) cannot follow a tile's shapes as closely as one of
// many patterns (Braille's 256), so it is judged by a viewer a little further off: at the
// quarter cell, letters chosen for where their strokes lie draw a picture that is busier at a
// distance and no sharper up close than letters chosen for how their ink spreads.
constexpr int kManyPatterns = 128;
constexpr double kFewGlyphsBlurColumns = 3;
constexpr double kFewGlyphsBlurRows = 1.5;
// The slope of the tones around the middle grey when the ink is fixed: light greys become paper
// and dark ones the set's heaviest glyph sooner, so that the glyphs' ink goes to the picture's
// shapes rather than to a texture of mid-tones, which a viewer sees up close where the picture
// has none. The run has already spread the picture's tones over the set's range (its levels),
// so the slope is gentle: steeper, the middle tones' detail is lost to paper and black. A set of
// many patterns draws the steeper tones' edges where a few letters would draw stripes.
constexpr float kFewGlyphsInkContrast = 1.25f;
constexpr float kManyPatternsInkContrast = 1.5f;

// Weights of a Gaussian of `sigma` parts over `n` parts, row by row, each row summing to one,
// reflected at the ends or, `periodic`, wrapped around.
std::vector<double> BlurRows(int n, double sigma, bool periodic = false)
{
    std::vector<double> blur(size_t(n * n), 0.0);
    for (int i = 0; i < n; ++i) {
        double sum = 0;
        for (int j = 0; j < n; ++j) {
            double w = 0;
            if (periodic) {
                for (int image = j - 4 * n; image <= j + 4 * n; image += n)
                    w += std::exp(-double((i - image) * (i - image)) / (2 * sigma * sigma));
            } else {
                for (int image : {j, -1 - j, 2 * n - 1 - j})
                    w += std::exp(-double((i - image) * (i - image)) / (2 * sigma * sigma));
            }
            blur[size_t(i * n + j)] = w;
            sum += w;
        }
        for (int j = 0; j < n; ++j)
            blur[size_t(i * n + j)] /= sum;
    }
    return blur;
}

// B: the weight of part j in part k of the blurred cell, row by row.
std::vector<double> BlurOfParts(double sigmaColumns, double sigmaRows, bool periodic)
{
    const std::vector<double> across = BlurRows(kCoverageColumns, sigmaColumns, periodic);
    const std::vector<double> down = BlurRows(kCoverageRows, sigmaRows, periodic);
    std::vector<double> b(size_t(kCoverageParts * kCoverageParts));
    for (int k = 0; k < kCoverageParts; ++k)
        for (int j = 0; j < kCoverageParts; ++j)
            b[size_t(k * kCoverageParts + j)] =
                down[size_t((k / kCoverageColumns) * kCoverageRows + j / kCoverageColumns)] *
                across[size_t((k % kCoverageColumns) * kCoverageColumns + j % kCoverageColumns)];
    return b;
}

// M = B1^T diag(pixels) B2 over the parts, row by row.
std::vector<double> MetricOf(const std::vector<double> &b1, const std::array<float, kCoverageParts> &partPixels,
                             const std::vector<double> &b2)
{
    std::vector<double> m(size_t(kCoverageParts * kCoverageParts), 0.0);
    for (int i = 0; i < kCoverageParts; ++i)
        for (int j = 0; j < kCoverageParts; ++j) {
            double sum = 0;
            for (int k = 0; k < kCoverageParts; ++k)
                sum += b1[size_t(k * kCoverageParts + i)] * double(partPixels[size_t(k)]) *
                       b2[size_t(k * kCoverageParts + j)];
            m[size_t(i * kCoverageParts + j)] = sum;
        }
    return m;
}

// M = B^T diag(pixels) B over the parts, row by row, B the blur.
std::vector<double> FitMetric(const std::array<float, kCoverageParts> &partPixels)
{
    const std::vector<double> b = BlurOfParts(kFitBlurColumns, kFitBlurRows, false);
    return MetricOf(b, partPixels, b);
}

} // namespace

// The colour fit measures a difference d between tile and cell over the parts as |B d|^2 weighed
// by each part's pixels, B the blur: d^T M d with M = B^T diag(pixels) B. Least squares then runs
// as it does without a blur, on sums in M: each glyph's coverage c enters as M c / pixels per part
// (so that its products with the tile's sums give c^T M tile) and the tile's total as M 1 / pixels.
void TShapeMatcher::BuildFit(const std::vector<TInkCoverage> &coverages)
{
    const std::vector<double> m = FitMetric(PartPixels);
    using TVector = std::array<double, kCoverageParts>;
    const auto metric = [&](const TVector &x, const TVector &y) {
        double sum = 0;
        for (int i = 0; i < kCoverageParts; ++i)
            for (int j = 0; j < kCoverageParts; ++j)
                sum += x[size_t(i)] * m[size_t(i * kCoverageParts + j)] * y[size_t(j)];
        return sum;
    };
    TVector ones;
    ones.fill(1.0);
    FitPixels = float(metric(ones, ones));
    for (int k = 0; k < kCoverageParts; ++k) {
        double sum = 0;
        for (int j = 0; j < kCoverageParts; ++j)
            sum += m[size_t(k * kCoverageParts + j)];
        PartFitWeight[size_t(k)] = float(sum / double(PartPixels[size_t(k)]));
    }
    FitByPart.assign(size_t(Stride) * kCoverageParts, 0.0f);
    Fits.assign(coverages.size(), {});
    FitInverseSpreads.assign(size_t(Stride), 0.0f);
    for (int i = 0; i < Count; ++i) {
        TVector c;
        for (int k = 0; k < kCoverageParts; ++k)
            c[size_t(k)] = double(coverages[size_t(i)][size_t(k)]) / 255.0;
        for (int k = 0; k < kCoverageParts; ++k) {
            double sum = 0;
            for (int j = 0; j < kCoverageParts; ++j)
                sum += m[size_t(k * kCoverageParts + j)] * c[size_t(j)];
            FitByPart[size_t(k) * size_t(Stride) + size_t(i)] = float(sum / double(PartPixels[size_t(k)]));
        }
        // Blurred, a small mark spreads thin and its spread is small: only a coverage even to the
        // rounding of the sums counts as even.
        TGlyphSums &fit = Fits[size_t(i)];
        const double sum = metric(ones, c), squares = metric(c, c);
        const double spread = squares - sum * sum / double(FitPixels);
        fit.Sum = float(sum);
        fit.Squares = float(squares);
        fit.InverseSpread = spread > 1e-7 * double(FitPixels) ? float(1.0 / spread) : 0.0f;
        FitInverseSpreads[size_t(i)] = fit.InverseSpread;
        const double storedSpread = double(fit.Squares) - double(fit.Sum) * double(fit.Sum) / double(FitPixels);
        fit.BoundInverseSpread = storedSpread > kBoundEvenness * double(FitPixels) ? 1.0 / storedSpread : 0.0;
    }
    BuildInkFit(coverages);
}

// The same for the fit with the ink fixed, under its own blur. The glyph is blurred as one of a
// field of like cells, the tile as itself (wrapped around, an edge along its top would darken its
// foot as well): the error is |Bc (ink x c) - Bt d|^2, so each glyph keeps Bt^T D Bc c / pixels
// part by part and c^T Bc^T D Bc c.
void TShapeMatcher::BuildInkFit(const std::vector<TInkCoverage> &coverages)
{
    const bool few = Count < kManyPatterns;
    InkContrast = few ? kFewGlyphsInkContrast : kManyPatternsInkContrast;
    const double columns = few ? kFewGlyphsBlurColumns : kInkBlurColumns;
    const double rows = few ? kFewGlyphsBlurRows : kInkBlurRows;
    const std::vector<double> cellBlur = BlurOfParts(columns, rows, true);
    const std::vector<double> tileBlur = BlurOfParts(columns, rows, false);
    const std::vector<double> cells = MetricOf(cellBlur, PartPixels, cellBlur);
    const std::vector<double> across = MetricOf(tileBlur, PartPixels, cellBlur);
    InkByPart.assign(size_t(Stride) * kCoverageParts, 0.0f);
    InkSquares.assign(coverages.size(), 0.0f);
    for (int i = 0; i < Count; ++i) {
        std::array<double, kCoverageParts> c;
        for (int k = 0; k < kCoverageParts; ++k)
            c[size_t(k)] = double(coverages[size_t(i)][size_t(k)]) / 255.0;
        double squares = 0;
        for (int k = 0; k < kCoverageParts; ++k) {
            double sum = 0, seen = 0;
            for (int j = 0; j < kCoverageParts; ++j) {
                sum += cells[size_t(k * kCoverageParts + j)] * c[size_t(j)];
                seen += across[size_t(k * kCoverageParts + j)] * c[size_t(j)];
            }
            squares += sum * c[size_t(k)];
            InkByPart[size_t(k) * size_t(Stride) + size_t(i)] = float(seen / double(PartPixels[size_t(k)]));
        }
        InkSquares[size_t(i)] = float(squares);
    }
}

// With the tile's mean taken from every part, the best pair of a glyph explains (dot products of
// coverage and tile)^2 / spread of the error, summed over the channels; the mean itself, and so a
// shift of it, is the same for every glyph. The sign of the dot products tells which of the
// pair is the ink's: lighter where the glyph's ink meets the tile's light parts. Only when the
// winner's colours leave the range of the tile's own does the choice go through every glyph with
// its colours kept in range.
TShapedCell TShapeMatcher::Choose(const TShapeTile &tile, const TColorShift &shift) const
{
    std::array<float, 3> sums{};
    for (int k = 0; k < kCoverageParts; ++k) {
        const float w = PartFitWeight[size_t(k)];
        sums[0] += w * tile.Red[size_t(k)];
        sums[1] += w * tile.Green[size_t(k)];
        sums[2] += w * tile.Blue[size_t(k)];
    }
    const std::array<float, 3> means{sums[0] / FitPixels, sums[1] / FitPixels, sums[2] / FitPixels};
    TShapeTile centred;
    for (int k = 0; k < kCoverageParts; ++k) {
        const float n = PartPixels[size_t(k)];
        centred.Red[size_t(k)] = tile.Red[size_t(k)] - n * means[0];
        centred.Green[size_t(k)] = tile.Green[size_t(k)] - n * means[1];
        centred.Blue[size_t(k)] = tile.Blue[size_t(k)] - n * means[2];
    }
    const std::array<TChannelRange, 3> ranges = RangesOf(tile, shift);
    for (std::vector<float> *dots : {&Dots.Red, &Dots.Green, &Dots.Blue})
        std::fill(dots->begin(), dots->end(), 0.0f);
    AddProducts(FitByPart.data(), size_t(Stride), kCoverageParts, centred.Red.data(), centred.Green.data(),
                centred.Blue.data(), Dots.Red.data(), Dots.Green.data(), Dots.Blue.data());

    // Eight glyphs at a time, each worked out as one glyph alone would be.
    for (size_t i = 0; i < size_t(Stride); i += 8) {
        TEightFloats red, green, blue, inverse;
        std::memcpy(&red, Dots.Red.data() + i, sizeof red);
        std::memcpy(&green, Dots.Green.data() + i, sizeof green);
        std::memcpy(&blue, Dots.Blue.data() + i, sizeof blue);
        std::memcpy(&inverse, FitInverseSpreads.data() + i, sizeof inverse);
        const TEightFloats explained = (red * red + green * green + blue * blue) * inverse;
        std::memcpy(Explained.data() + i, &explained, sizeof explained);
    }
    int best = -1;
    float bestExplained = -1;
    for (int i = 0; i < Count; ++i) {
        const size_t g = size_t(i);
        if (InkSide == TInkSide::Lighter && Fits[g].InverseSpread > 0 &&
            Lightness(Dots.Red[g], Dots.Green[g], Dots.Blue[g]) < 0)
            continue;
        if (Explained[g] > bestExplained) {
            bestExplained = Explained[g];
            best = i;
        }
    }

    if (best < 0)
        return Flat(sums, shift);
    const TGlyphSums &glyph = Fits[size_t(best)];
    const float share = glyph.Sum / FitPixels;
    const std::array<float, 3> dots{Dots.Red[size_t(best)], Dots.Green[size_t(best)], Dots.Blue[size_t(best)]};
    const std::array<float, 3> shifts{shift.Red, shift.Green, shift.Blue};
    std::array<int, 3> ink{}, background{};
    for (size_t ch = 0; ch < 3; ++ch) {
        const double step = double(dots[ch]) * glyph.InverseSpread;
        const double b = double(means[ch]) + shifts[ch] - step * share;
        if (!ranges[ch].Holds(b) || !ranges[ch].Holds(b + step))
            return BestClamped(sums, shift, ranges);
        background[ch] = Byte(b);
        ink[ch] = Byte(b + step);
    }
    return {best, MakeColor(ink[0], ink[1], ink[2]), MakeColor(background[0], background[1], background[2])};
}

namespace {

// The lowest and highest of a channel's means over the parts: a vector kernel.
void RangeOfMeans(const float *sums, const float *pixels, float &low, float &high)
{
    ShapeKernels().RangeOfMeans(sums, pixels, low, high);
}

} // namespace

// Each channel's range over the tile's parts, moved by the shift and kept within the scale.
std::array<TChannelRange, 3> TShapeMatcher::RangesOf(const TShapeTile &tile, const TColorShift &shift) const
{
    const std::array<const std::array<float, kCoverageParts> *, 3> channels{&tile.Red, &tile.Green, &tile.Blue};
    const std::array<float, 3> shifts{shift.Red, shift.Green, shift.Blue};
    std::array<TChannelRange, 3> ranges;
    for (size_t ch = 0; ch < 3; ++ch) {
        float low, high;
        RangeOfMeans(channels[ch]->data(), PartPixels.data(), low, high);
        ranges[ch] = {std::clamp(double(low) + shifts[ch], 0.0, 255.0),
                      std::clamp(double(high) + shifts[ch], 0.0, 255.0)};
    }
    return ranges;
}

// Every glyph with its colours fitted within the ranges; uses the centred dot products of Choose.
// No pair within the ranges leaves less error than the best pair without them, which the dot
// products give at once: the same for every glyph, less the sum over the channels of dot^2 /
// spread. A glyph whose bound passes the smallest error found is left out, so that the winner is
// the one a search through every glyph finds: the smallest error, of equal ones the first glyph.
TShapedCell TShapeMatcher::BestClamped(const std::array<float, 3> &sums, const TColorShift &shift,
                                       const std::array<TChannelRange, 3> &ranges) const
{
    const std::array<float, 3> shifts{shift.Red, shift.Green, shift.Blue};
    const std::array<const std::vector<float> *, 3> dots{&Dots.Red, &Dots.Green, &Dots.Blue};
    std::array<double, 3> means{};
    double common = 0;
    for (size_t ch = 0; ch < 3; ++ch) {
        means[ch] = double(sums[ch]) / FitPixels + shifts[ch];
        const double total = means[ch] * FitPixels;
        common -= total * total / double(FitPixels);
    }
    for (int i = 0; i < Count; ++i) {
        const size_t g = size_t(i);
        const double inverse = Fits[g].BoundInverseSpread;
        const double red = Dots.Red[g], green = Dots.Green[g], blue = Dots.Blue[g];
        const double bound = inverse > 0 ? common - (red * red + green * green + blue * blue) * inverse
                                         : -std::numeric_limits<double>::infinity();
        Order[g] = {bound, i};
    }
    // The lowest bound first, the rest as they come: each glyph tried then leaves at least as
    // much error as that one, most of them more than it plainly does.
    const auto lower = [](const TBoundedGlyph &a, const TBoundedGlyph &b) { return a.Bound < b.Bound; };
    std::swap(Order.front(), *std::min_element(Order.begin(), Order.end(), lower));
    const double margin = kBoundMargin * 3 * 255.0 * 255.0 * double(FitPixels);

    TShapedCell best;
    double bestError = 0;
    bool found = false;
    for (const TBoundedGlyph &candidate : Order) {
        if (found && candidate.Bound - margin > bestError)
            continue;
        const int i = candidate.Index;
        const TGlyphSums &glyph = Fits[size_t(i)];
        std::array<TChannelFit, 3> fits{};
        double error = 0;
        for (size_t ch = 0; ch < 3; ++ch) {
            // The dot product of the shifted tile: the centred one plus the mean's share.
            const double dot = double((*dots[ch])[size_t(i)]) + means[ch] * glyph.Sum;
            fits[ch] = FitChannel(FitPixels, glyph.Sum, glyph.Squares, means[ch] * FitPixels, dot, ranges[ch]);
            error += fits[ch].Error;
        }
        if (InkSide == TInkSide::Lighter && Lightness(fits[0].Ink - fits[0].Background, fits[1].Ink - fits[1].Background,
                                                      fits[2].Ink - fits[2].Background) < 0)
            continue;
        if (!found || error < bestError || (error == bestError && i < best.Index)) {
            found = true;
            bestError = error;
            best = {i, MakeColor(Byte(fits[0].Ink), Byte(fits[1].Ink), Byte(fits[2].Ink)),
                    MakeColor(Byte(fits[0].Background), Byte(fits[1].Background), Byte(fits[2].Background))};
        }
    }
    return found ? best : Flat(sums, shift);
}

TShapedCell TShapeMatcher::Flat(const std::array<float, 3> &sums, const TColorShift &shift) const
{
    const TColor mean = MakeColor(Byte(sums[0] / FitPixels + shift.Red), Byte(sums[1] / FitPixels + shift.Green),
                                  Byte(sums[2] / FitPixels + shift.Blue));
    return {0, mean, mean};
}

// The tile's darkness d, each part's steepened around the middle grey, is compared with ink x c
// under the blur: the error of a glyph is ink^2 x c^T M c - 2 ink x c^T M d, plus the same for
// every glyph. Compared pixel by pixel, an ink stronger than twice the darkest tile's (any set
// whose heaviest glyph covers less than half its cell) would leave every glyph more error than
// the blank, whatever the tile; blurred, the ink of a glyph spreads as it does to the eye.
int TShapeMatcher::ChooseForInk(const std::array<float, kCoverageParts> &darkness, float ink) const
{
    std::array<float, kCoverageParts> toned;
    bool black = true;
    for (size_t k = 0; k < toned.size(); ++k) {
        const float n = PartPixels[k];
        const float tone =
            n > 0 ? std::clamp(127.5f + InkContrast * (darkness[k] / n - 127.5f), 0.0f, 255.0f) : 255.0f;
        black = black && tone >= 255.0f;
        toned[k] = n * tone;
    }
    // Black stands for the heaviest glyph, as in the classic choice, though another of nearly its
    // tone may lie more evenly.
    if (black)
        return Heaviest;
    std::fill(Dots.Red.begin(), Dots.Red.end(), 0.0f);
    AddProducts(InkByPart.data(), size_t(Stride), kCoverageParts, toned.data(), Dots.Red.data());
    int best = 0;
    float bestError = 0;
    for (int i = 0; i < Count; ++i) {
        const float error = ink * ink * InkSquares[size_t(i)] - 2 * ink * Dots.Red[size_t(i)];
        if (i == 0 || error < bestError) {
            bestError = error;
            best = i;
        }
    }
    return best;
}
