#pragma once

#include <QIODevice>
#include <QImage>

// Decodes a 16-bit Windows bitmap (5-5-5, 5-6-5 or any bit-field masks) with each channel
// scaled to the full range, v * 255 / (2^bits - 1) rounded, where Qt's reader shifts the bits
// up and white 0x7FFF comes out #F8F8F8. Expects a file that CheckBitmapFile accepted. A null
// image for any other file, or a header it does not read, which is left to Qt. Leaves the device
// at its start.
QImage DecodeBitmap16(QIODevice &device);
