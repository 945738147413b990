#pragma once

#include <QSize>
#include <QtGlobal>

// How a picture is meant to be seen, as its Exif orientation tag says: 1 as stored, 2 mirrored,
// 3 turned half round, 4 flipped, 5 mirrored along the falling diagonal, 6 turned a quarter
// clockwise, 7 mirrored along the rising diagonal, 8 turned a quarter anticlockwise. A camera
// stores a portrait lying on its side and writes 6 or 8. Needs Qt's core library only, so that
// the line decoders can ask.
inline constexpr int kUpright = 1;

// The orientation an Exif block (from its "II*\0" or "MM\0*" header on) gives, or kUpright when
// it gives none that is valid.
int ExifOrientation(const uchar *tiff, qsizetype size);

// The orientation a JPEG's Exif block (in an APP1 segment before its pixels) or a PNG's eXIf
// chunk gives; kUpright for any other file, and for one with no such tag.
int StoredOrientation(const uchar *data, qsizetype size);

// The size of the picture once turned upright.
QSize OrientedSize(QSize stored, int orientation);

// Copies the stored lines top to top + count - 1 of a picture of `stored` size, `bytesPerPixel`
// each pixel, to where they lie in the upright picture: a band at a time, so that a picture is
// turned as it is decoded, into the one image it ends in.
void PlaceOrientedLines(const uchar *lines, qsizetype stride, int top, int count, QSize stored, int orientation,
                        int bytesPerPixel, uchar *upright, qsizetype uprightStride);
