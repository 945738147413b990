#pragma once

#include <QImage>

// Qt converts and paints a large image on its thread pool and waits for its workers; where no
// thread can be started (an address-space limit already spent on the picture) it waits for ever.
// These do the same work a band at a time, each band too small for Qt to share out, so the work
// is done on the calling thread whatever the picture's size. A picture that cannot be held
// throws TError saying how much memory it needs.
QImage ConvertedByBands(const QImage &image, QImage::Format format);
// The image painted over white, as the picture window shows transparent parts, in 32-bit RGB.
QImage PaintedOnWhiteByBands(const QImage &image);

// An image of the size and format, or TError saying that memory ran short and how much the
// picture needs, for a picture whose pixels cannot be had.
QImage ImageOrThrow(QSize size, QImage::Format format);
