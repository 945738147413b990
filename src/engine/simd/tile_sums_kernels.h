#pragma once

// The vector kernels of tile_sums.cpp, one table for each level of simd_level.h.

#include "simd_level.h"

#include <QRgb>
#include <array>
#include <cstddef>

struct TTileSumKernels {
    // Adds the red and blue (in two 16-bit lanes) and the green of four lines, or of one, to
    // each column's lanes; SetLine sets them to one line's.
    void (*AddFourLines)(const QRgb *__restrict a, const QRgb *__restrict b, const QRgb *__restrict c,
                         const QRgb *__restrict d, size_t width, quint32 *__restrict redBlue,
                         quint32 *__restrict green);
    void (*SetLine)(const QRgb *__restrict line, size_t width, quint32 *__restrict redBlue,
                    quint32 *__restrict green);
    void (*AddLine)(const QRgb *__restrict line, size_t width, quint32 *__restrict redBlue,
                    quint32 *__restrict green);
    // Eight spans of each channel from the running totals at their edges (left + edges[0..8]),
    // as floats; EightSpansInARow where edges[0..7] are 0 to 7. Each span's sum is below 2^31.
    void (*EightSpans)(const std::array<const quint64 *, 3> &totals, const int *edges, int left,
                       const std::array<float *, 3> &out);
    void (*EightSpansInARow)(const std::array<const quint64 *, 3> &totals, int lastEdge, int left,
                             const std::array<float *, 3> &out);
};

extern const TTileSumKernels kPlainTileSumKernels;
#if SKRIBLY_SIMD_X86
extern const TTileSumKernels kAvx2TileSumKernels;
#endif
#if SKRIBLY_SIMD_NEON
extern const TTileSumKernels kNeonTileSumKernels;
#endif

inline const TTileSumKernels &TileSumKernels(TSimdLevel level = SimdLevel())
{
#if SKRIBLY_SIMD_X86
    if (level == TSimdLevel::Avx2)
        return kAvx2TileSumKernels;
#endif
#if SKRIBLY_SIMD_NEON
    if (level == TSimdLevel::Neon)
        return kNeonTileSumKernels;
#endif
    (void)level;
    return kPlainTileSumKernels;
}
