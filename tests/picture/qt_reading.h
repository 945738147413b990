#pragma once

#include "picture_reader.h"

#include <QBuffer>
#include <QImageReader>

// The picture as Qt's own readers give it.
inline QImage ReadWithQt(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    return reader.read();
}

// The picture as the picture library gives it; a null image where it refuses the file.
inline QImage ReadWithPictureLibrary(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        return DecodePicture(buffer);
    } catch (...) {
        return {};
    }
}
