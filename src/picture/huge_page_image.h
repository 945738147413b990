#pragma once

#include <QImage>

// An image whose pixels lie in huge pages (THugePages). A null image when the picture is small, larger than `byteLimit`, or the memory cannot be had;
// the caller then allocates as usual.
QImage HugePageImage(QSize size, QImage::Format format, qint64 byteLimit);
