// The kernels of TShapeKernels for arm64, whose every processor has NEON.
#include "../shape_kernels.h"

#include "ink_layout.h"

#include <algorithm>
#include <array>
#include <arm_neon.h>
#include <cstring>

namespace {

#include "../shape_products.inc"

// The lowest and highest of a channel's means over the parts, four parts at a time. NEON's own
// minimum and maximum give a value that is not a number where either is one; the comparison and
// select keep the lane's value there instead, as the other processors' kernels do.
void RangeOfMeans(const float *sums, const float *pixels, float &low, float &high)
{
    static_assert(kCoverageParts % 4 == 0);
    float32x4_t lows = vdupq_n_f32(255), highs = vdupq_n_f32(0);
    for (size_t k = 0; k < size_t(kCoverageParts); k += 4) {
        const float32x4_t value = vdivq_f32(vld1q_f32(sums + k), vld1q_f32(pixels + k));
        lows = vbslq_f32(vcltq_f32(value, lows), value, lows);
        highs = vbslq_f32(vcgtq_f32(value, highs), value, highs);
    }
    std::array<float, 4> lowLanes, highLanes;
    vst1q_f32(lowLanes.data(), lows);
    vst1q_f32(highLanes.data(), highs);
    low = std::min({lowLanes[0], lowLanes[1], lowLanes[2], lowLanes[3]});
    high = std::max({highLanes[0], highLanes[1], highLanes[2], highLanes[3]});
}

} // namespace

const TShapeKernels kNeonShapeKernels = {AddColorProducts, AddProducts, RangeOfMeans};
