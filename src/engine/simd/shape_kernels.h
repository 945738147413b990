#pragma once

// The vector kernels of shape_matcher.cpp, one table for each level of simd_level.h.

#include "simd_level.h"

#include <cstddef>

struct TShapeKernels {
    // Adds to each glyph's dot products (one channel, or three) the products of its coverage of
    // each part, `stride` glyphs a part, with the part's value; each glyph's sum adds its parts in
    // order. The stride is a multiple of 8.
    void (*AddColorProducts)(const float *__restrict coverage, size_t stride, size_t parts,
                             const float *__restrict red, const float *__restrict green,
                             const float *__restrict blue, float *__restrict dotRed, float *__restrict dotGreen,
                             float *__restrict dotBlue);
    void (*AddProducts)(const float *__restrict coverage, size_t stride, size_t parts, const float *__restrict values,
                        float *__restrict dots);
    // The lowest and highest of sums[k] / pixels[k] over the kCoverageParts parts, where a value
    // that is not a number is passed over; at most 255 and at least 0.
    void (*RangeOfMeans)(const float *sums, const float *pixels, float &low, float &high);
};

extern const TShapeKernels kPlainShapeKernels;
#if SKRIBLY_SIMD_X86
extern const TShapeKernels kSse2ShapeKernels;
extern const TShapeKernels kAvx2ShapeKernels;
#endif
#if SKRIBLY_SIMD_NEON
extern const TShapeKernels kNeonShapeKernels;
#endif

inline const TShapeKernels &ShapeKernels(TSimdLevel level = SimdLevel())
{
#if SKRIBLY_SIMD_X86
    if (level == TSimdLevel::Avx2)
        return kAvx2ShapeKernels;
    if (level == TSimdLevel::Sse2)
        return kSse2ShapeKernels;
#endif
#if SKRIBLY_SIMD_NEON
    if (level == TSimdLevel::Neon)
        return kNeonShapeKernels;
#endif
    (void)level;
    return kPlainShapeKernels;
}
