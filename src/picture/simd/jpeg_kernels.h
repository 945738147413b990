#pragma once

// The vector kernels of jpeg_reduced.cpp, which work inside the loops that decode each block's
// codes and so are inlined there: headers of their own per instruction set, chosen when built.
// Each defines, in a namespace of its own, the same functions:
//
//   TFloats                 four floats
//   Zero(), Load(four)
//   AddProduct(sum, a, b)   sum + a x b, the product rounded before the sum
//   StoreRounded(vectors, count, out)
//                           the first `count` (at most 4 x count of vectors) floats of `vectors`
//                           rounded to the nearest whole number, halves to even, and kept within
//                           16 bits; a value past 32 bits gives -32768, as SSE2 gives it
//   PlaceRow<ACROSS>(dcEighths, acEighths, line)
//                           ACROSS samples: (acEighths[i] + dcEighths) / 8, rounded down and kept
//                           within 0 to 255
//   StoreEightsOfLine(a, b, c, rgb, width, pixels)
//                           pixels from the samples of three components, RGB or YCbCr, as
//                           RgbPixel converts one, for as many groups of eight pixels as it
//                           does; returns the pixels done
//   Pause()                 a pause in a loop that waits on another thread
//
// jpeg_plain.h is the plain C++ that every processor builds; simd/x86/jpeg_sse2.h is x86-64's.

#include <QtGlobal>
#include <algorithm>
#include <cstdint>

namespace jpeg_kernels {

// YCbCr to RGB as JFIF defines it, in 15-bit fixed point: red = Y + 1.402 Cr', green = Y -
// 0.34414 Cb' - 0.71414 Cr', blue = Y + 1.772 Cb', where Cb' and Cr' are Cb and Cr less 128.
constexpr int kCrRed = 45941, kCbGreen = 11277, kCrGreen = 23401, kCbBlue = 58065;

inline quint32 RgbPixel(int y, int cb, int cr)
{
    cb -= 128;
    cr -= 128;
    const int red = y + ((kCrRed * cr + 16384) >> 15);
    const int green = y - ((kCbGreen * cb + kCrGreen * cr + 16384) >> 15);
    const int blue = y + ((kCbBlue * cb + 16384) >> 15);
    return 0xff000000u | quint32(std::clamp(red, 0, 255)) << 16 | quint32(std::clamp(green, 0, 255)) << 8 |
           quint32(std::clamp(blue, 0, 255));
}

} // namespace jpeg_kernels
