#pragma once

#include <QImage>
#include <algorithm>

// A picture that goes from black at the top to white at the bottom, filled a line at a time so
// that photo-sized pictures are made quickly.
inline QImage GreyRamp(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const int grey = y * 256 / height;
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::fill(line, line + width, qRgb(grey, grey, grey));
    }
    return image;
}
