#pragma once

#include <QIODevice>
#include <QImage>
#include <QString>

// Reads a picture file with every decoder Qt has, within the pixel limit of picture_limits.h.
// Throws TError whose message is the reason alone, a sentence such as "The picture file is cut
// short", for the caller to put after the picture's name.
QImage ReadPictureFile(const QString &fileName);

// The same for a picture held by a device (a file, or bytes in a buffer), read from its start.
QImage DecodePicture(QIODevice &device);

// Raises Qt's decoding allocation limit to what a conversion can hold. The readers above do it
// themselves; call it before Qt decodes a picture elsewhere, such as one from the clipboard.
void RaiseDecoderLimit();

