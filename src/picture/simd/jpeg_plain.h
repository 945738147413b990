/*
 * Works through the JPEG kernels a value at a time, or four floats at a time where the compiler's
 * vectors serve. Sums built from Zero, Load and AddProduct go to StoreRounded, and PlaceRow adds
 * the DC part to 16-bit values of that kind. StoreEightsOfLine reports no pixels done, which
 * leaves the whole line to its caller.
 */
#pragma once

// The kernels of jpeg_kernels.h in plain C++, for every processor.

#include "jpeg_kernels.h"

#include <QtGlobal>
#include <cmath>
#include <cstring>

namespace jpeg_plain {

// The compiler's vectors, which it builds from whatever the processor has.
using TFloats = float __attribute__((vector_size(16)));

inline TFloats Zero()
{
    return TFloats{0, 0, 0, 0};
}

inline TFloats Load(const float *four)
{
    TFloats value;
    std::memcpy(&value, four, sizeof value);
    return value;
}

inline TFloats AddProduct(TFloats sum, float a, TFloats b)
{
    const TFloats product = a * b;
    return sum + product;
}

inline int16_t RoundedShort(float value)
{
    // The negated test also catches NaN, which fails both comparisons. 40000 passes and is clamped
    // to 32767, while 3e9 gives -32768.
    if (!(value >= -2147483648.0f && value < 2147483648.0f))
        return INT16_MIN;
    return int16_t(std::clamp(std::nearbyint(value), -32768.0f, 32767.0f));
}

inline void StoreRounded(const TFloats *vectors, int count, int16_t *out)
{
    for (int i = 0; i < count; ++i)
        out[i] = RoundedShort(vectors[i / 4][i % 4]);
}

template <int ACROSS>
inline void PlaceRow(int32_t dcEighths, const int16_t *acEighths, uchar *line)
{
    for (int i = 0; i < ACROSS; ++i)
        line[i] = uchar(std::clamp((int32_t(acEighths[i]) + dcEighths) >> 3, 0, 255));
}

inline int StoreEightsOfLine(const uchar *, const uchar *, const uchar *, bool, int, quint32 *)
{
    return 0;
}

inline void Pause()
{
#if defined(__aarch64__) || (defined(__arm__) && __ARM_ARCH >= 7)
    asm volatile("yield");
#endif
}

} // namespace jpeg_plain
