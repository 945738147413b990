// The kernels of TCellScalingKernels for arm64, whose every processor has NEON: a pixel's bytes
// are widened to floats in three instructions rather than four loads and conversions.
#include "../cell_scaling_kernels.h"

#include <arm_neon.h>
#include <cstring>

namespace {

[[gnu::always_inline]] inline TLineScaler::TChannels ChannelsOf(const quint32 *pixel)
{
    const uint8x8_t bytes = vreinterpret_u8_u32(vld1_dup_u32(pixel));
    return TLineScaler::TChannels(vcvtq_f32_u32(vmovl_u16(vget_low_u16(vmovl_u8(bytes)))));
}

// A pixel of summed lines: four 16-bit channels.
[[gnu::always_inline]] inline TLineScaler::TChannels ChannelsOf(const TLineScaler::TSummedPixel *pixel)
{
    return TLineScaler::TChannels(vcvtq_f32_u32(vmovl_u16(vld1_u16(pixel->data()))));
}

#include "../cell_scaling_loops.inc"

// The sums are weighted averages of 0 to 255, off by no more than rounding; the pixels are
// opaque. Within 0 to 255 the conversion drops the fraction, as the plain kernel's does, and the
// narrowing keeps every value whole. The sums are cleared for the row that takes their place.
void PackRow(TChannels *__restrict sums, quint32 *__restrict pixels, int width)
{
    for (int x = 0; x < width; ++x) {
        const TChannels rounded = RoundedOnScale(sums[x]);
        const uint16x4_t halves = vqmovn_u32(vcvtq_u32_f32(float32x4_t(rounded)));
        const uint8x8_t bytes = vqmovn_u16(vcombine_u16(halves, halves));
        vst1_lane_u32(pixels + x, vreinterpret_u32_u8(bytes), 0);
        sums[x] = TChannels{0, 0, 0, 0};
    }
}

} // namespace

const TCellScalingKernels kNeonCellScalingKernels = {ScaleAcross, ScaleSumsAcross, AddToSums, AddWeighted, PackRow};
