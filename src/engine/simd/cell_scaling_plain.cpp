#include "cell_scaling_kernels.h"

#include <cstring>

namespace {

// A pixel's bytes in memory order (on the little-endian processors built for, its low byte
// first), as floats.
[[gnu::always_inline]] inline TLineScaler::TChannels ChannelsOf(const quint32 *pixel)
{
    const auto *bytes = reinterpret_cast<const uchar *>(pixel);
    return TLineScaler::TChannels{float(bytes[0]), float(bytes[1]), float(bytes[2]), float(bytes[3])};
}

// A pixel of summed lines: four 16-bit channels.
[[gnu::always_inline]] inline TLineScaler::TChannels ChannelsOf(const TLineScaler::TSummedPixel *pixel)
{
    const TLineScaler::TSummedPixel &p = *pixel;
    return TLineScaler::TChannels{float(p[0]), float(p[1]), float(p[2]), float(p[3])};
}

#include "cell_scaling_loops.inc"

// The sums are weighted averages of 0 to 255, off by no more than rounding; the pixels are
// opaque. Within 0 to 255, the conversion to a whole number drops the fraction, as the vector
// kernel's does.
void PackRow(TChannels *__restrict sums, quint32 *__restrict pixels, int width)
{
    for (int x = 0; x < width; ++x) {
        const TChannels rounded = RoundedOnScale(sums[x]);
        uchar bytes[4];
        for (int c = 0; c < 4; ++c)
            bytes[c] = uchar(int(rounded[c]));
        std::memcpy(pixels + x, bytes, sizeof bytes);
        sums[x] = TChannels{0, 0, 0, 0};
    }
}

} // namespace

const TCellScalingKernels kPlainCellScalingKernels = {ScaleAcross, ScaleSumsAcross, AddToSums, AddWeighted, PackRow};
