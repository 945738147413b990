// The decoders' vector kernels against the plain C++ ones, called directly on random inputs and
// compared to the bit: the plain kernels are what every other processor runs.

#include "simd/jpeg_plain.h"
#include "simd/png_kernels.h"
#if SKRIBLY_SIMD_X86
#include "simd/x86/jpeg_sse2.h"
#endif

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// Takes one generator value for each byte and keeps its low eight bits. The generator comes by
// reference, so successive calls go on along one sequence, and the fixed seeds in the tests give
// the same inputs in each run.
std::vector<uchar> Bytes(std::mt19937 &random, size_t count)
{
    std::vector<uchar> bytes(count);
    for (uchar &byte : bytes)
        byte = uchar(random());
    return bytes;
}

TEST(SimdKernelsTest, PngRowsUnfilteredAndStored)
{
    std::mt19937 random(5);
    // If VectorSimdLevels gives no level for the processor, there is nothing to compare and the
    // test passes.
    for (TSimdLevel level : VectorSimdLevels()) {
        const TPngKernels &vector = PngKernels(level), &plain = PngKernels(TSimdLevel::Plain);
        for (size_t pixelBytes : {1, 3, 4})
            for (size_t width : {1, 2, 5, 16, 33}) {
                // The widths give rows shorter than a 16-byte vector, whole multiples of one, and
                // ones with a rest: at 3 bytes a pixel, 5 pixels are 15 bytes, 16 are 48 and 33
                // are 99. The four spare bytes leave room for a kernel that handles a three-byte
                // pixel with a four-byte load or store.
                const size_t bytes = width * pixelBytes;
                // A row's filter byte comes before its bytes, as in the file.
                const std::vector<uchar> filtered = Bytes(random, 1 + bytes + 4), above = Bytes(random, bytes + 4);
                const uchar *in = filtered.data() + 1;
                // The filter goes in as an argument, so the random byte before the row has no say
                // and the same bytes are tried with each filter. PNG defines 0 to 4; 5 must be
                // refused by both kernels, which must then also leave the same output.
                for (uchar filter = 0; filter <= 5; ++filter) {
                    std::vector<uchar> vectorOut(bytes + 4), plainOut(bytes + 4);
                    const bool known = vector.Unfilter(filter, in, above.data(), vectorOut.data(), width,
                                                       pixelBytes);
                    EXPECT_EQ(known, plain.Unfilter(filter, in, above.data(), plainOut.data(), width,
                                                    pixelBytes));
                    EXPECT_EQ(known, filter <= 4);
                    // What a kernel leaves in the four spare bytes is its own affair, so they are
                    // cut off before the comparison.
                    vectorOut.resize(bytes);
                    plainOut.resize(bytes);
                    EXPECT_EQ(vectorOut, plainOut) << int(filter) << " " << pixelBytes << " " << width;
                }
            }
        const std::pair<QImage::Format, QImage::Format> formats[] = {
            {QImage::Format_Grayscale8, QImage::Format_Grayscale8},
            {QImage::Format_Grayscale8, QImage::Format_RGB32},
            {QImage::Format_RGB32, QImage::Format_RGB32},
            {QImage::Format_ARGB32, QImage::Format_ARGB32}};
        for (const auto &[source, target] : formats)
            for (int width : {1, 3, 4, 9, 30}) {
                // Four bytes for each pixel are what the 32-bit sources need; a grey source takes
                // one.
                const std::vector<uchar> row = Bytes(random, size_t(width) * 4 + 4);
                // Both lines start as zeros and are compared over their full length. For a grey
                // target of 9 pixels that is 36 bytes, so the 27 after the pixels must come out
                // alike too.
                std::vector<uchar> vectorLine(size_t(width) * 4), plainLine(size_t(width) * 4);
                vector.StoreRow(row.data(), source, target, width, vectorLine.data());
                plain.StoreRow(row.data(), source, target, width, plainLine.data());
                EXPECT_EQ(vectorLine, plainLine) << int(source) << " " << width;
            }
    }
}

#if SKRIBLY_SIMD_X86

// Copies the bits of either kernel's four-float type into an array, which can be compared with ==
// and printed on failure. It is a template because the SSE2 and the plain type differ.
template <typename TFloats>
std::array<float, 4> Lanes(TFloats value)
{
    std::array<float, 4> lanes;
    std::memcpy(lanes.data(), &value, sizeof lanes);
    return lanes;
}

TEST(SimdKernelsTest, JpegBlocksAndColours)
{
    std::mt19937 random(9);
    std::uniform_real_distribution<float> anything(-70000, 70000);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    for (int trial = 0; trial < 500; ++trial) {
        // Dividing by the range's end brings the weights to between -1 and 1, while the other
        // operands go up to 70000 either way. The results must be equal, not merely near, so both
        // kernels have to round at the same steps.
        float four[4], weights[4];
        for (int i = 0; i < 4; ++i) {
            four[i] = anything(random);
            weights[i] = anything(random) / 70000;
        }
        const float a = anything(random);
        EXPECT_EQ(Lanes(jpeg_sse2::AddProduct(jpeg_sse2::Load(four), a, jpeg_sse2::Load(weights))),
                  Lanes(jpeg_plain::AddProduct(jpeg_plain::Load(four), a, jpeg_plain::Load(weights))));
    }
    // Halves go to the even neighbour; past 16 bits the value is kept within them, past 32 bits
    // (only a damaged file's sums go there) it comes out as -32768.
    const float rounded[] = {0.5f, 1.5f, 2.5f, -0.5f, -1.5f, 32767.4f, 32767.6f, -32768.6f, 1e6f, -1e6f,
                             3e9f, -3e9f, 2147483520.0f, -2147483648.0f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity()};
    // The window of eight starts at 0 to 8 over the sixteen values, so a value meets different
    // lanes and neighbours; the one at index 7 passes through all eight lanes.
    for (size_t first = 0; first + 8 <= std::size(rounded); ++first)
        for (int count : {1, 2, 4, 8}) {
            jpeg_sse2::TFloats sse2[2] = {jpeg_sse2::Load(rounded + first), jpeg_sse2::Load(rounded + first + 4)};
            jpeg_plain::TFloats plain[2] = {jpeg_plain::Load(rounded + first), jpeg_plain::Load(rounded + first + 4)};
            // All eight outputs are compared whatever the count, so with a count of 4 a value that
            // one kernel alone stores past the fourth is noticed.
            int16_t sse2Out[8] = {}, plainOut[8] = {};
            jpeg_sse2::StoreRounded(sse2, count, sse2Out);
            jpeg_plain::StoreRounded(plain, count, plainOut);
            EXPECT_TRUE(std::equal(sse2Out, sse2Out + 8, plainOut)) << first << " " << count;
        }
    for (int trial = 0; trial < 500; ++trial) {
        int16_t ac[8];
        for (int16_t &value : ac)
            value = int16_t(sample(random));
        // One trial in three takes a DC far outside the range of a sample. Halving the limit
        // leaves headroom: about 1.07 billion plus eight 16-bit values is still well within 32
        // bits.
        const int32_t dc = trial % 3 == 0 ? std::uniform_int_distribution<int32_t>(-INT32_MAX / 2, INT32_MAX / 2)(random)
                                          : std::uniform_int_distribution<int32_t>(-9000, 9000)(random);
        uchar sse2Line[8] = {}, plainLine[8] = {};
        // Rows of 1, 2 and 4 go to offsets 0, 1 and 3, side by side in bytes 0 to 6. Byte 7 starts
        // as zero in both lines, so a store by one kernel past the end of the row of 4 shows
        // there.
        jpeg_sse2::PlaceRow<1>(dc, ac, sse2Line);
        jpeg_plain::PlaceRow<1>(dc, ac, plainLine);
        jpeg_sse2::PlaceRow<2>(dc, ac, sse2Line + 1);
        jpeg_plain::PlaceRow<2>(dc, ac, plainLine + 1);
        jpeg_sse2::PlaceRow<4>(dc, ac, sse2Line + 3);
        jpeg_plain::PlaceRow<4>(dc, ac, plainLine + 3);
        EXPECT_TRUE(std::equal(sse2Line, sse2Line + 8, plainLine));
        // The row of 8 covers the bytes left by the narrower ones, so the lines need no clearing.
        jpeg_sse2::PlaceRow<8>(dc, ac, sse2Line);
        jpeg_plain::PlaceRow<8>(dc, ac, plainLine);
        EXPECT_TRUE(std::equal(sse2Line, sse2Line + 8, plainLine));
    }
    // The eights of a line converted at once are each as the plain conversion of a pixel.
    for (bool rgb : {false, true})
        for (int width : {7, 8, 23, 64}) {
            const std::vector<uchar> a = Bytes(random, size_t(width)), b = Bytes(random, size_t(width)),
                                     c = Bytes(random, size_t(width));
            std::vector<quint32> pixels(static_cast<size_t>(width));
            const int done = jpeg_sse2::StoreEightsOfLine(a.data(), b.data(), c.data(), rgb, width, pixels.data());
            // The return value is how many pixels were converted, rounded down to eights: 0 for a
            // width of 7 and 16 for 23. The rest is left to the caller.
            EXPECT_EQ(done, width / 8 * 8);
            // The plain kernel converts nothing and returns 0. It is given the same buffer, so it
            // must leave alone the pixels the loop below checks.
            EXPECT_EQ(jpeg_plain::StoreEightsOfLine(a.data(), b.data(), c.data(), rgb, width, pixels.data()), 0);
            for (size_t x = 0; x < size_t(done); ++x)
                EXPECT_EQ(pixels[x], rgb ? 0xff000000u | quint32(a[x]) << 16 | quint32(b[x]) << 8 | c[x]
                                         : jpeg_kernels::RgbPixel(a[x], b[x], c[x]))
                    << x;
        }
}

#endif

} // namespace
