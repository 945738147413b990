/*
 * Keeps a run's settings and copies them into an engine's list; tone, curve and palette go as
 * pointers into this object, so ShowIn must come before ApplyTo.
 */
#include "run_setup.h"

#include "char_list.h"

#include <algorithm>

TRunSetup::TRunSetup(bool color, const TRenderOptions &rendering, const TPictureAdjustments &adjustments,
                     int threads)
    : UseColor(color), Options(rendering), Invert(adjustments.Invert), RunThreads(std::max(1, threads))
{
    // Without a curve, Curve gives null.
    if (adjustments.ChangesPixels())
        PixelCurve.emplace(adjustments);
}

void TRunSetup::ApplyTo(TCharList &list) const
{
    list.UseColor = UseColor;
    list.Rendering = Options;
    list.Tone = Tone();
    list.Curve = Curve();
    list.Threads = RunThreads;
    list.Palette = Palette.get();
}
