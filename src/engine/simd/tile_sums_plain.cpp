#include "tile_sums_kernels.h"

namespace {

#include "tile_sums_lines.inc"

// A span of a band is far below 2^63: converted as a signed number, it takes one instruction
// and gives the same float.
void EightSpans(const std::array<const quint64 *, 3> &totals, const int *edges, int left,
                const std::array<float *, 3> &out)
{
    for (size_t ch = 0; ch < 3; ++ch)
        for (size_t i = 0; i < 8; ++i) {
            const quint64 *t = totals[ch];
            out[ch][i] = float(qint64(t[size_t(left + edges[i + 1])] - t[size_t(left + edges[i])]));
        }
}

void EightSpansInARow(const std::array<const quint64 *, 3> &totals, int lastEdge, int left,
                      const std::array<float *, 3> &out)
{
    for (size_t ch = 0; ch < 3; ++ch) {
        const quint64 *t = totals[ch] + left;
        for (size_t i = 0; i < 8; ++i)
            out[ch][i] = float(qint64((i == 7 ? t[lastEdge] : t[i + 1]) - t[i]));
    }
}

} // namespace

const TTileSumKernels kPlainTileSumKernels = {AddFourLines, SetLine, AddLine, EightSpans, EightSpansInARow};
