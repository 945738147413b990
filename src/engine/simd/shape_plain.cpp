#include "shape_kernels.h"

#include "ink_layout.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

#include "shape_products.inc"

// Four lanes of lowest and highest values, compared as SSE's minps and maxps compare them (the
// vector kernel's), which keep their second value where the first is not a number; the lanes
// then as std::min and std::max take them.
void RangeOfMeans(const float *sums, const float *pixels, float &low, float &high)
{
    static_assert(kCoverageParts % 4 == 0);
    std::array<float, 4> lows{255, 255, 255, 255}, highs{0, 0, 0, 0};
    for (size_t k = 0; k < size_t(kCoverageParts); k += 4)
        for (size_t l = 0; l < 4; ++l) {
            const float value = sums[k + l] / pixels[k + l];
            lows[l] = value < lows[l] ? value : lows[l];
            highs[l] = value > highs[l] ? value : highs[l];
        }
    low = std::min({lows[0], lows[1], lows[2], lows[3]});
    high = std::max({highs[0], highs[1], highs[2], highs[3]});
}

} // namespace

const TShapeKernels kPlainShapeKernels = {AddColorProducts, AddProducts, RangeOfMeans};
