// The kernels of TTileSumKernels for arm64, whose every processor has NEON.
#include "../tile_sums_kernels.h"

#include <arm_neon.h>

namespace {

#include "../tile_sums_lines.inc"

// Four spans' sums from the totals at their starts and ends, as floats: each difference, far
// below 2^31 for a span of a band, converted from its low 32 bits, which gives the same float as
// converting all 64.
void StoreFourSpans(uint64x2_t startsLow, uint64x2_t startsHigh, uint64x2_t endsLow, uint64x2_t endsHigh,
                    float *out)
{
    const uint32x4_t words =
        vcombine_u32(vmovn_u64(vsubq_u64(endsLow, startsLow)), vmovn_u64(vsubq_u64(endsHigh, startsHigh)));
    vst1q_f32(out, vcvtq_f32_s32(vreinterpretq_s32_u32(words)));
}

// quint64 is unsigned long long, NEON's lanes unsigned long: the same 64 bits.
const uint64_t *Lanes(const quint64 *totals)
{
    return reinterpret_cast<const uint64_t *>(totals);
}

uint64x2_t TwoTotals(const quint64 *totals, int first, int second)
{
    return vcombine_u64(vld1_u64(Lanes(totals + first)), vld1_u64(Lanes(totals + second)));
}

// NEON has no gather: the edges' totals are loaded one by one, the spans worked out four at once.
void EightSpans(const std::array<const quint64 *, 3> &totals, const int *edges, int left,
                const std::array<float *, 3> &out)
{
    int at[9];
    for (size_t i = 0; i < 9; ++i)
        at[i] = left + edges[i];
    for (size_t ch = 0; ch < 3; ++ch) {
        const quint64 *t = totals[ch];
        for (size_t half = 0; half < 8; half += 4) {
            const int *e = at + half;
            StoreFourSpans(TwoTotals(t, e[0], e[1]), TwoTotals(t, e[2], e[3]), TwoTotals(t, e[1], e[2]),
                           TwoTotals(t, e[3], e[4]), out[ch] + half);
        }
    }
}

// The same where the first eight edges are the columns 0 to 7 (tiles of eight or nine columns,
// the usual font's): the totals are read in a row, the last span's end on its own.
void EightSpansInARow(const std::array<const quint64 *, 3> &totals, int lastEdge, int left,
                      const std::array<float *, 3> &out)
{
    for (size_t ch = 0; ch < 3; ++ch) {
        const uint64_t *t = Lanes(totals[ch] + left);
        StoreFourSpans(vld1q_u64(t), vld1q_u64(t + 2), vld1q_u64(t + 1), vld1q_u64(t + 3), out[ch]);
        const uint64x2_t lastEnds = vcombine_u64(vld1_u64(t + 7), vld1_u64(t + lastEdge));
        StoreFourSpans(vld1q_u64(t + 4), vld1q_u64(t + 6), vld1q_u64(t + 5), lastEnds, out[ch] + 4);
    }
}

} // namespace

const TTileSumKernels kNeonTileSumKernels = {AddFourLines, SetLine, AddLine, EightSpans, EightSpansInARow};
