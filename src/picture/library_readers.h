#pragma once

#include "direct_decoders.h"

#include <QImage>

// Pictures read through the libraries made for their formats, where Qt has no reader of its
// own: HEIF (HEIC from phones, AVIF from the web) through libheif, JPEG XL through libjxl. Each
// gives the picture turned upright as the file says, its first frame or its primary picture
// where it holds several, and throws TError: past the pixel limit before the pixels are
// decoded, kCutShortError for a file that ends early, kDamagedError for damaged data, and the
// library's reason where it cannot read the file at all.

bool IsHeif(const uchar *data, qsizetype size);
QImage DecodeHeif(const uchar *data, qsizetype size);

bool IsJpegXl(const uchar *data, qsizetype size);
QImage DecodeJpegXl(const uchar *data, qsizetype size, TImageAllocator allocate);
