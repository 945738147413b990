#pragma once

// The vector kernels of cell_scaling.cpp, one table for each level of simd_level.h.

#include "cell_scaling.h"
#include "simd_level.h"

struct TCellScalingKernels {
    using TChannels = TLineScaler::TChannels;
    using TSummedPixel = TLineScaler::TSummedPixel;
    using TTaps = TLineScaler::TTaps;

    // One line scaled across by the taps' spans, from pixels or from summed lines.
    void (*ScaleAcross)(const quint32 *line, const TTaps &taps, TChannels *scaled, int width);
    void (*ScaleSumsAcross)(const TSummedPixel *line, const TTaps &taps, TChannels *scaled, int width);
    // Adds a line's channels to the 16-bit sums.
    void (*AddToSums)(TSummedPixel *__restrict sums, const quint32 *__restrict line, size_t width);
    // sums += weight x scaled.
    void (*AddWeighted)(TChannels *__restrict sums, const TChannels *__restrict scaled, float weight, int width);
    // The sums, rounded and kept within 0 to 255, as opaque pixels; the sums are cleared.
    void (*PackRow)(TChannels *__restrict sums, quint32 *__restrict pixels, int width);
};

extern const TCellScalingKernels kPlainCellScalingKernels;
#if SKRIBLY_SIMD_X86
extern const TCellScalingKernels kSse2CellScalingKernels;
extern const TCellScalingKernels kAvx2CellScalingKernels;
#endif
#if SKRIBLY_SIMD_NEON
extern const TCellScalingKernels kNeonCellScalingKernels;
#endif

inline const TCellScalingKernels &CellScalingKernels(TSimdLevel level = SimdLevel())
{
#if SKRIBLY_SIMD_X86
    if (level == TSimdLevel::Avx2)
        return kAvx2CellScalingKernels;
    if (level == TSimdLevel::Sse2)
        return kSse2CellScalingKernels;
#endif
#if SKRIBLY_SIMD_NEON
    if (level == TSimdLevel::Neon)
        return kNeonCellScalingKernels;
#endif
    (void)level;
    return kPlainCellScalingKernels;
}
