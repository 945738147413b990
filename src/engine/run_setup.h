#pragma once

#include "ansi_writer.h"
#include "cell_palette.h"
#include "picture_adjustments.h"
#include "pixel_curve.h"
#include "render_options.h"
#include "tone_map.h"

#include <memory>
#include <optional>

class TCharList;

// How runs turn a picture into cells, beside the glyph table and the picture: the colour mode,
// the rendering, the adjustments and the threads a run may take. The program and the converter
// make it alike from their settings and hand it to their engines. It holds what the adjustments
// make (the mirrored tone, the pixel curve), so it must outlive the runs it sets up.
class TRunSetup {
public:
    TRunSetup(bool color, const TRenderOptions &rendering, const TPictureAdjustments &adjustments, int threads);
    TRunSetup(const TRunSetup &) = delete;
    TRunSetup &operator=(const TRunSetup &) = delete;

    // The runs' output shows only `colors` (a terminal of 16 or 256 colours): shaped cells choose
    // their colours among those. By default a run's colours are any.
    void ShowIn(TAnsiColors colors) { Palette = TerminalPalette(colors); }
    // Sets the engine up for the runs that follow.
    void ApplyTo(TCharList &list) const;

    bool Color() const { return UseColor; }
    const TRenderOptions &Rendering() const { return Options; }
    // None: the glyph's ink follows the tile's darkness.
    const TToneMap *Tone() const { return Invert ? &Mirrored : nullptr; }
    // None: the run reads the picture's pixels as they are.
    const TPixelCurve *Curve() const { return PixelCurve ? &*PixelCurve : nullptr; }
    int Threads() const { return RunThreads; }

private:
    bool UseColor;
    TRenderOptions Options;
    bool Invert;
    TMirroredTone Mirrored;
    std::optional<TPixelCurve> PixelCurve;
    int RunThreads;
    std::unique_ptr<TCellPalette> Palette;
};
