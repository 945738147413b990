#pragma once

// The vector kernels of png_direct.cpp, one table for each level of simd_level.h.

#include "simd_level.h"

#include <QImage>
#include <cstddef>

struct TPngKernels {
    // Undoes a row's filter, `width` pixels of `pixelBytes` bytes, from `in` and the row above;
    // false for a filter that does not exist. May write up to 4 bytes past the row's end, and
    // read as many past the end of `above`.
    bool (*Unfilter)(uchar filter, const uchar *in, const uchar *above, uchar *out, size_t width, size_t pixelBytes);
    // Converts an unfiltered row of the file's format `source` into a line of the image's format
    // `target`. May read four bytes past the row's pixels.
    void (*StoreRow)(const uchar *row, QImage::Format source, QImage::Format target, int width, uchar *line);
};

extern const TPngKernels kPlainPngKernels;
#if SKRIBLY_SIMD_X86
extern const TPngKernels kSse2PngKernels;
extern const TPngKernels kAvx2PngKernels;
#endif

inline const TPngKernels &PngKernels(TSimdLevel level = SimdLevel())
{
#if SKRIBLY_SIMD_X86
    if (level == TSimdLevel::Avx2)
        return kAvx2PngKernels;
    if (level == TSimdLevel::Sse2)
        return kSse2PngKernels;
#endif
    (void)level;
    return kPlainPngKernels;
}
