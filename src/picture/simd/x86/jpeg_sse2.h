#pragma once

// The kernels of jpeg_kernels.h for x86-64, in SSE2, which every x86-64 processor has.

#include "../jpeg_kernels.h"

#include <QtGlobal>
#include <cstring>
#include <emmintrin.h>

namespace jpeg_sse2 {

using TFloats = __m128;

inline TFloats Zero()
{
    return _mm_setzero_ps();
}

inline TFloats Load(const float *four)
{
    return _mm_loadu_ps(four);
}

inline TFloats AddProduct(TFloats sum, float a, TFloats b)
{
    return _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(a), b));
}

// Rounded to the nearest and saturated, as the sums of a damaged file may be anything.
inline void StoreRounded(const TFloats *vectors, int count, int16_t *out)
{
    const __m128i first = _mm_cvtps_epi32(vectors[0]);
    const __m128i packed = _mm_packs_epi32(first, count > 4 ? _mm_cvtps_epi32(vectors[1]) : first);
    std::memcpy(out, &packed, size_t(count) * sizeof(int16_t));
}

// ACROSS 16-bit values, the rest of the vector zero. Loaded straight into the vector: one copied
// in through memory would wait on the smaller stores before it.
template <int ACROSS>
__m128i LoadSamples(const int16_t *values)
{
    if constexpr (ACROSS == 8)
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(values));
    if constexpr (ACROSS == 4)
        return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(values));
    int32_t bits = 0;
    std::memcpy(&bits, values, ACROSS * sizeof(int16_t));
    return _mm_cvtsi32_si128(bits);
}

// Sign-extended to 32 bits, added to the DC part, divided by eight, and clamped to 0..255.
template <int ACROSS>
inline void PlaceRow(int32_t dcEighths, const int16_t *acEighths, uchar *line)
{
    const __m128i dc = _mm_set1_epi32(dcEighths);
    const __m128i ac = LoadSamples<ACROSS>(acEighths);
    const __m128i low = _mm_srai_epi32(_mm_add_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(ac, ac), 16), dc), 3);
    const __m128i high = _mm_srai_epi32(_mm_add_epi32(_mm_srai_epi32(_mm_unpackhi_epi16(ac, ac), 16), dc), 3);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(low, high), _mm_setzero_si128());
    std::memcpy(line, &bytes, ACROSS);
}

inline __m128i EightSamples(const uchar *row, int x)
{
    return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + x));
}

// (a * first + b * second + 2^14) >> 15 for eight pairs of 16-bit values, saturated to 16 bits.
inline __m128i Weighted(__m128i a, __m128i b, int first, int second)
{
    const __m128i weights = _mm_set1_epi32(int32_t(uint32_t(uint16_t(first)) | uint32_t(second) << 16));
    const __m128i half = _mm_set1_epi32(16384);
    const __m128i low = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), weights), half), 15);
    const __m128i high = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), weights), half), 15);
    return _mm_packs_epi32(low, high);
}

// Eight pixels of 32-bit RGB from eight bytes each of red, green and blue.
inline void StoreEightPixels(__m128i red, __m128i green, __m128i blue, quint32 *pixels)
{
    const __m128i blueGreen = _mm_unpacklo_epi8(blue, green);
    const __m128i redOpaque = _mm_unpacklo_epi8(red, _mm_set1_epi8(-1));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(pixels), _mm_unpacklo_epi16(blueGreen, redOpaque));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(pixels + 4), _mm_unpackhi_epi16(blueGreen, redOpaque));
}

// Eight pixels converted from YCbCr as RgbPixel converts one, the weights of 1.402 and 1.772
// split in two halves that fit 16 bits.
inline void StoreEightYCbCr(__m128i y, __m128i cb, __m128i cr, quint32 *pixels)
{
    using namespace jpeg_kernels;
    const __m128i zero = _mm_setzero_si128(), centre = _mm_set1_epi16(128);
    const __m128i luma = _mm_unpacklo_epi8(y, zero);
    const __m128i blue = _mm_sub_epi16(_mm_unpacklo_epi8(cb, zero), centre);
    const __m128i red = _mm_sub_epi16(_mm_unpacklo_epi8(cr, zero), centre);
    const __m128i r = _mm_add_epi16(luma, Weighted(red, red, kCrRed / 2, kCrRed - kCrRed / 2));
    const __m128i g = _mm_sub_epi16(luma, Weighted(blue, red, kCbGreen, kCrGreen));
    const __m128i b = _mm_add_epi16(luma, Weighted(blue, blue, kCbBlue / 2, kCbBlue - kCbBlue / 2));
    StoreEightPixels(_mm_packus_epi16(r, r), _mm_packus_epi16(g, g), _mm_packus_epi16(b, b), pixels);
}

inline int StoreEightsOfLine(const uchar *first, const uchar *second, const uchar *third, bool rgb, int width,
                             quint32 *pixels)
{
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m128i a = EightSamples(first, x), b = EightSamples(second, x), c = EightSamples(third, x);
        if (rgb)
            StoreEightPixels(a, b, c, pixels + x);
        else
            StoreEightYCbCr(a, b, c, pixels + x);
    }
    return x;
}

inline void Pause()
{
    _mm_pause();
}

} // namespace jpeg_sse2
