#pragma once

#include <QIODevice>

inline constexpr const char *kCutShortError = "The picture file is cut short";

// Whether the device holds a Windows bitmap, judged by its first bytes.
bool IsBitmap(QIODevice &device);

// Checks a Windows bitmap's header against the pixel limit and against the device, before the
// decoder sees it. Throws TError naming the size when the declared picture is past the limit
// (the decoder does not even report the size of such a bitmap), and TError(kCutShortError) when
// the file declares more than the device holds: a header, pixel rows or a pixel offset past the
// end, or run-length data without its end marker. The decoder would otherwise leave the missing
// pixels as whatever memory held, and the same file would give different text from run to run.
// Headers it does not know, and devices that cannot seek, are left to the decoder. Reads from
// the start of the device and leaves it there.
void CheckBitmapFile(QIODevice &device);
