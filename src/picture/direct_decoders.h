#pragma once

#include <QImage>
#include <QSize>

// Decoders that read the common kinds of PNG and JPEG straight through their libraries, faster
// than Qt's readers and to the same pixels in the same image format. Each hands back a null
// image for a file it leaves to Qt: a kind it does not decode (interlaced or 16-bit PNG, CMYK
// JPEG...) or a file with anything wrong in it, so that every damaged file is read, and its fault
// reported, exactly as before. A picture past the pixel limit throws TError, as Qt's path does.
// The image holds the pixels alone: the colour space, resolution and texts that Qt's readers take
// from a file are not attached, since the conversion reads pixels only and never manages colour.

// Makes the image a decoder fills; every pixel of it is written.
using TImageAllocator = QImage (*)(QSize size, QImage::Format format);

bool IsPng(const uchar *data, qsizetype size);
bool IsJpeg(const uchar *data, qsizetype size);

QImage DecodePngDirectly(const uchar *data, qsizetype size, TImageAllocator allocate);
QImage DecodeJpegDirectly(const uchar *data, qsizetype size, TImageAllocator allocate);
