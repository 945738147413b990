#pragma once

#include <QtGlobal>

// What a picture file that is not whole is refused with. A decoder would otherwise fill what is
// missing with grey or black and hand the picture on as if it were whole.
inline constexpr const char *kDamagedError = "The picture file is damaged";

// Whether the file's own structure shows it ends before its picture does: a JPEG without the
// marker that ends its last scan, a PNG whose last chunk runs past its end (the end chunk may be
// cut or missing: the image data says whether the pixels are all there), a WebP shorter than its
// header says, a TIFF whose directory or pixel data lie past its end, a GIF whose first frame's
// coded data runs past its end. Other kinds, and files of these kinds that are whole, say no.
// Reads no pixels.
bool PictureEndsEarly(const uchar *data, qsizetype size);

// Whether the bytes begin a file that Qt's readers read whose structure PictureEndsEarly knows:
// WebP, TIFF, GIF.
bool StructureIsChecked(const uchar *data, qsizetype size);
