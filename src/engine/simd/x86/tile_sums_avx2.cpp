// Built with -mavx2 (src/engine/CMakeLists.txt), and run only where the processor has it.
#include "../tile_sums_kernels.h"

#include <immintrin.h>

namespace {

#include "../tile_sums_lines.inc"

// Eight spans of each channel at once: the totals at the spans' edges are gathered and
// subtracted, and each difference, far below 2^31 for a span of a band, converted from its low
// 32 bits, which gives the same float as converting all 64.
void EightSpans(const std::array<const quint64 *, 3> &totals, const int *edges, int left,
                const std::array<float *, 3> &out)
{
    const __m256i shift = _mm256_set1_epi32(left);
    const __m256i firsts = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(edges)), shift);
    const __m256i ends = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(edges + 1)), shift);
    const __m128i firstsLow = _mm256_castsi256_si128(firsts), firstsHigh = _mm256_extracti128_si256(firsts, 1);
    const __m128i endsLow = _mm256_castsi256_si128(ends), endsHigh = _mm256_extracti128_si256(ends, 1);
    const __m256i lowWords = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    for (size_t ch = 0; ch < 3; ++ch) {
        const auto *t = reinterpret_cast<const long long *>(totals[ch]);
        const __m256i low =
            _mm256_sub_epi64(_mm256_i32gather_epi64(t, endsLow, 8), _mm256_i32gather_epi64(t, firstsLow, 8));
        const __m256i high =
            _mm256_sub_epi64(_mm256_i32gather_epi64(t, endsHigh, 8), _mm256_i32gather_epi64(t, firstsHigh, 8));
        const __m256i words = _mm256_permute2x128_si256(_mm256_permutevar8x32_epi32(low, lowWords),
                                                        _mm256_permutevar8x32_epi32(high, lowWords), 0x20);
        _mm256_storeu_ps(out[ch], _mm256_cvtepi32_ps(words));
    }
}

// The same where the first eight edges are the columns 0 to 7 (tiles of eight or nine columns,
// the usual font's): the totals are read eight in a row, the last span's end on its own.
void EightSpansInARow(const std::array<const quint64 *, 3> &totals, int lastEdge, int left,
                      const std::array<float *, 3> &out)
{
    const __m256i lowWords = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    for (size_t ch = 0; ch < 3; ++ch) {
        const quint64 *t = totals[ch] + left;
        const auto *from = reinterpret_cast<const __m256i *>(t);
        const auto *to = reinterpret_cast<const __m256i *>(t + 1);
        const __m256i lastEnd = _mm256_set1_epi64x(static_cast<long long>(t[lastEdge]));
        const __m256i low = _mm256_sub_epi64(_mm256_loadu_si256(to), _mm256_loadu_si256(from));
        const __m256i high = _mm256_sub_epi64(_mm256_blend_epi32(_mm256_loadu_si256(to + 1), lastEnd, 0xC0),
                                              _mm256_loadu_si256(from + 1));
        const __m256i words = _mm256_permute2x128_si256(_mm256_permutevar8x32_epi32(low, lowWords),
                                                        _mm256_permutevar8x32_epi32(high, lowWords), 0x20);
        _mm256_storeu_ps(out[ch], _mm256_cvtepi32_ps(words));
    }
}

} // namespace

const TTileSumKernels kAvx2TileSumKernels = {AddFourLines, SetLine, AddLine, EightSpans, EightSpansInARow};
