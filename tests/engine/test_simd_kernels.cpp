// Each level's vector kernels against the plain C++ ones, called directly on random inputs and
// compared to the bit: the plain kernels are what every other processor runs.

#include "ink_layout.h"
#include "simd/cell_scaling_kernels.h"
#include "simd/shape_kernels.h"
#include "simd/tile_sums_kernels.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Compares raw bytes, so 0.0 and -0.0 differ, while two NaNs of the same bits are equal, which ==
// on floats would have the other way round. The sizes are compared first, as memcmp reads the
// length of a from both vectors.
template <typename T>
bool SameBits(const std::vector<T> &a, const std::vector<T> &b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Supplies the random inputs and skips a test where there is nothing to compare. Each test gets a
// fixture of its own, and so a generator starting from the same seed: its inputs don't depend on
// which tests ran before it.
class SimdKernelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the skip the loops over the levels would run zero times and the tests would pass
        // having compared nothing.
        if (VectorSimdLevels().empty())
            GTEST_SKIP() << "no vector kernels in this build or on this processor";
    }

    std::vector<quint32> Pixels(size_t count)
    {
        std::vector<quint32> pixels(count);
        // The generator gives 32 bits a call, so all four bytes of a pixel vary, the top one too.
        for (quint32 &pixel : pixels)
            pixel = quint32(Random());
        return pixels;
    }
    std::vector<float> Floats(size_t count, float low, float high)
    {
        std::uniform_real_distribution<float> value(low, high);
        std::vector<float> floats(count);
        for (float &f : floats)
            f = value(Random);
        return floats;
    }
    // Both ends are included: Between(0, 4) gives five different values.
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(Random); }

    std::mt19937 Random{11};
};

TEST_F(SimdKernelsTest, TileSumLinesAndSpans)
{
    for (TSimdLevel level : VectorSimdLevels()) {
        const TTileSumKernels &vector = TileSumKernels(level), &plain = TileSumKernels(TSimdLevel::Plain);
        // Widths below eight, whole multiples of eight, and ones with a rest: 67 is eight times 8
        // and 3 more.
        for (size_t width : {1, 7, 8, 31, 64, 67}) {
            const std::vector<quint32> a = Pixels(width), b = Pixels(width), c = Pixels(width), d = Pixels(width);
            // Two output lanes of one width each, end to end. They start from random values, the
            // same for both kernels, so a kernel that treats the old contents differently is
            // noticed.
            std::vector<quint32> lanes = Pixels(2 * width);
            std::vector<quint32> vectorLanes = lanes, plainLanes = lanes;
            vector.AddFourLines(a.data(), b.data(), c.data(), d.data(), width, vectorLanes.data(),
                                vectorLanes.data() + width);
            plain.AddFourLines(a.data(), b.data(), c.data(), d.data(), width, plainLanes.data(),
                               plainLanes.data() + width);
            // Goes on from the lanes the four lines left, so the comparison below covers both
            // calls.
            vector.AddLine(b.data(), width, vectorLanes.data(), vectorLanes.data() + width);
            plain.AddLine(b.data(), width, plainLanes.data(), plainLanes.data() + width);
            EXPECT_TRUE(SameBits(vectorLanes, plainLanes)) << width;
            // The lanes still hold the sums from above, so anything of them that one kernel keeps
            // and the other replaces shows.
            vector.SetLine(c.data(), width, vectorLanes.data(), vectorLanes.data() + width);
            plain.SetLine(c.data(), width, plainLanes.data(), plainLanes.data() + width);
            EXPECT_TRUE(SameBits(vectorLanes, plainLanes)) << width;
        }
        // Running totals of columns of up to 256 lines of 255, and spans of 1 to 5 columns, or
        // of the columns 0 to 7 and a last one to column 8 or further.
        for (int trial = 0; trial < 200; ++trial) {
            // One row of totals a channel, starting at 0 and never falling. A step is at most
            // 65280, so the last of the 200 entries is at most 199 * 65280 = 12990720.
            std::vector<std::vector<quint64>> totals(3, std::vector<quint64>(200));
            for (auto &channel : totals)
                for (size_t x = 1; x < channel.size(); ++x)
                    channel[x] = channel[x - 1] + quint64(Between(0, 256 * 255));
            const std::array<const quint64 *, 3> from = {totals[0].data(), totals[1].data(), totals[2].data()};
            // Nine edges bound eight spans. Each is at least one past the edge before it, so no
            // span is empty. In a row they are 0 to 7 and then 8 to 12; otherwise they start at 0
            // to 4 and the last is at most 4 + 8 * 5 = 44.
            int edges[9];
            const bool inARow = trial % 2 == 0;
            edges[0] = inARow ? 0 : Between(0, 4);
            for (int i = 1; i < 9; ++i)
                edges[i] = edges[i - 1] + (inARow && i < 8 ? 1 : Between(1, 5));
            // Keeps left + edges[8] within the last index, 199: with a last edge of 12, left is at
            // most 187.
            const int left = Between(0, 200 - 1 - edges[8]);
            // Eight spans for each of three channels, which begin at 0, 8 and 16.
            std::vector<float> vectorOut(24), plainOut(24);
            const std::array<float *, 3> vectorTo = {&vectorOut[0], &vectorOut[8], &vectorOut[16]};
            const std::array<float *, 3> plainTo = {&plainOut[0], &plainOut[8], &plainOut[16]};
            if (inARow) {
                // Only the last edge is passed, as the eight before it are the columns 0 to 7.
                vector.EightSpansInARow(from, edges[8], left, vectorTo);
                plain.EightSpansInARow(from, edges[8], left, plainTo);
            } else {
                vector.EightSpans(from, edges, left, vectorTo);
                plain.EightSpans(from, edges, left, plainTo);
            }
            EXPECT_TRUE(SameBits(vectorOut, plainOut)) << trial;
        }
    }
}

TEST_F(SimdKernelsTest, ShapeDotProductsAndRanges)
{
    constexpr size_t parts = kCoverageParts;
    for (TSimdLevel level : VectorSimdLevels()) {
        const TShapeKernels &vector = ShapeKernels(level), &plain = ShapeKernels(TSimdLevel::Plain);
        // All strides are multiples of eight, some with a single eight left over after larger
        // blocks: 40 is 32 and 8, 104 is 96 and 8.
        for (size_t stride : {8, 16, 32, 40, 96, 104}) {
            const std::vector<float> coverage = Floats(stride * parts, 0, 1);
            const std::vector<float> values = Floats(3 * parts, -300, 300);
            // The products are added to these, so they start from random values rather than zero;
            // each of the three colours has a stride of them.
            const std::vector<float> dots = Floats(3 * stride, -1000, 1000);
            std::vector<float> vectorDots = dots, plainDots = dots;
            vector.AddColorProducts(coverage.data(), stride, parts, &values[0], &values[parts], &values[2 * parts],
                                    &vectorDots[0], &vectorDots[stride], &vectorDots[2 * stride]);
            plain.AddColorProducts(coverage.data(), stride, parts, &values[0], &values[parts], &values[2 * parts],
                                   &plainDots[0], &plainDots[stride], &plainDots[2 * stride]);
            EXPECT_TRUE(SameBits(vectorDots, plainDots)) << stride;
            // Adds to the first colour's products only, on top of what the call above left there.
            // The whole vector is compared again, so a write past the first stride would show as
            // well.
            vector.AddProducts(coverage.data(), stride, parts, values.data(), vectorDots.data());
            plain.AddProducts(coverage.data(), stride, parts, values.data(), plainDots.data());
            EXPECT_TRUE(SameBits(vectorDots, plainDots)) << stride;
        }
        // Parts without pixels make no number; a mean may lie outside the scale.
        for (int trial = 0; trial < 100; ++trial) {
            std::vector<float> sums = Floats(parts, -100, 5000), pixels = Floats(parts, 0, 20);
            // Empties none to three parts, fewer if the same part is drawn twice. Trials 1 to 3 of
            // every eight leave 0 over 0, which is NaN, and trials 5 to 7 leave 1 over 0, which is
            // infinity.
            for (int k = 0; k < trial % 4; ++k) {
                const size_t part = size_t(Between(0, int(parts) - 1));
                sums[part] = trial % 8 < 4 ? 0.0f : 1.0f;
                pixels[part] = 0;
            }
            float vectorLow, vectorHigh, plainLow, plainHigh;
            vector.RangeOfMeans(sums.data(), pixels.data(), vectorLow, vectorHigh);
            plain.RangeOfMeans(sums.data(), pixels.data(), plainLow, plainHigh);
            // Compared by bytes, since a NaN is never equal to itself and would fail EXPECT_EQ
            // even where the kernels agree.
            EXPECT_TRUE(std::memcmp(&vectorLow, &plainLow, sizeof(float)) == 0) << vectorLow << " " << plainLow;
            EXPECT_TRUE(std::memcmp(&vectorHigh, &plainHigh, sizeof(float)) == 0) << vectorHigh << " " << plainHigh;
        }
    }
}

TEST_F(SimdKernelsTest, CellScalingLoops)
{
    using TChannels = TLineScaler::TChannels;
    using TSummedPixel = TLineScaler::TSummedPixel;
    // Draws four floats a pixel and copies them over the channels as bytes, which relies on
    // TChannels being exactly four floats.
    const auto channels = [&](size_t count, float low, float high) {
        const std::vector<float> floats = Floats(4 * count, low, high);
        std::vector<TChannels> result(count);
        std::memcpy(result.data(), floats.data(), floats.size() * sizeof(float));
        return result;
    };
    for (TSimdLevel level : VectorSimdLevels()) {
        const TCellScalingKernels &vector = CellScalingKernels(level), &plain = CellScalingKernels(TSimdLevel::Plain);
        for (int span : {1, 2, 3, 5, 8, 10, 11, 17}) {
            const int from = 90, width = 37;
            TLineScaler::TTaps taps;
            taps.Span = span;
            // The first source pixel is at most from - span, so that the taps stay inside the
            // line: with a span of 17 it is at most 73, and 73 + 17 = 90.
            for (int x = 0; x < width; ++x)
                taps.SpanFirst.push_back(Between(0, from - span));
            taps.SpanWeights = Floats(size_t(width * span), 0, 1);
            const std::vector<quint32> line = Pixels(size_t(from));
            std::vector<TSummedPixel> sums(static_cast<size_t>(from));
            // The full range of 16 bits, so the upper half, which would be negative if read as
            // signed, is covered too.
            for (TSummedPixel &pixel : sums)
                for (quint16 &channel : pixel)
                    channel = quint16(Between(0, 65535));
            std::vector<TChannels> vectorScaled{static_cast<size_t>(width)}, plainScaled{static_cast<size_t>(width)};
            vector.ScaleAcross(line.data(), taps, vectorScaled.data(), width);
            plain.ScaleAcross(line.data(), taps, plainScaled.data(), width);
            EXPECT_TRUE(SameBits(vectorScaled, plainScaled)) << span;
            vector.ScaleSumsAcross(sums.data(), taps, vectorScaled.data(), width);
            plain.ScaleSumsAcross(sums.data(), taps, plainScaled.data(), width);
            EXPECT_TRUE(SameBits(vectorScaled, plainScaled)) << span;
            // Copies, as the sums are changed in place. A channel near 65535 may pass 16 bits
            // here, and the kernels must agree on that as well.
            std::vector<TSummedPixel> vectorSums = sums, plainSums = sums;
            vector.AddToSums(vectorSums.data(), line.data(), sums.size());
            plain.AddToSums(plainSums.data(), line.data(), sums.size());
            EXPECT_TRUE(SameBits(vectorSums, plainSums)) << span;
        }
        // The rows reach beyond a byte at both ends: from -30 up to 290 + 0.37 * 255, about 384,
        // once the weighted line is added. PackRow below gets such values to turn into pixels.
        const std::vector<TChannels> scaled = channels(41, 0, 255), row = channels(41, -30, 290);
        std::vector<TChannels> vectorRow = row, plainRow = row;
        vector.AddWeighted(vectorRow.data(), scaled.data(), 0.37f, 41);
        plain.AddWeighted(plainRow.data(), scaled.data(), 0.37f, 41);
        // Checked before packing, because PackRow changes the row it reads.
        EXPECT_TRUE(SameBits(vectorRow, plainRow));
        std::vector<quint32> vectorPixels(41), plainPixels(41);
        vector.PackRow(vectorRow.data(), vectorPixels.data(), 41);
        plain.PackRow(plainRow.data(), plainPixels.data(), 41);
        EXPECT_EQ(vectorPixels, plainPixels);
        EXPECT_TRUE(SameBits(vectorRow, plainRow)) << "the sums are cleared";
    }
}

} // namespace
