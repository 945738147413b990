#pragma once

#include <QIODevice>
#include <QString>

// Walks a GIF file's blocks to its trailer without decoding a pixel, a few bytes at a time.
// Qt's reader gives up quietly at a frame that is cut short or broken, and the animation would
// then just end early; this names the frame instead. Empty when the blocks are whole, else the
// reason, such as "Frame 3 of the animation is cut short".
QString GifDamage(QIODevice &device);
