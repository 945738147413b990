#pragma once

#include <QImage>

// An image whose pixels lie in memory the kernel may back with huge pages. A large picture
// touches thousands of fresh 4 KiB pages while it is decoded, and on virtual machines the
// faults on them cost more than the decoding itself; 2 MiB pages take a few hundred faults.
// A null image when the picture is small, larger than `byteLimit`, or the memory cannot be had;
// the caller then allocates as usual.
QImage HugePageImage(QSize size, QImage::Format format, qint64 byteLimit);
