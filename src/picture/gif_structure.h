#pragma once

#include <QIODevice>
#include <QString>

// What a walk over a GIF file's blocks to its trailer finds, without decoding a pixel, a few
// bytes at a time: how many frames it has, and, where a frame is cut short or broken, the reason
// naming it, such as "Frame 3 of the animation is cut short", so that an animation never just
// ends early.
struct TGifBlocks {
    int Frames = 0;
    QString Damage;
};
TGifBlocks WalkGifBlocks(QIODevice &device);
