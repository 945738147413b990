#pragma once

#include <QByteArray>
#include <QIODevice>

// The eight bytes every PNG file starts with.
QByteArray PngSignature();

// Whether the PNG file has an animation control chunk before its image data: an animated PNG.
// Reads only the chunks' headers up to the image data, and needs none of Qt's drawing library, so
// that the converter can ask before it loads it.
bool IsAnimatedPng(QIODevice &device);
