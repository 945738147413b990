#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <memory>

enum class TAnimationFormat { Gif, Apng };

// Pictures of the text, frame after frame, encoded as an animated GIF or PNG. Each frame after
// the first is stored as the rectangle where it differs from the one before, laid over it, so
// that a still page costs next to nothing. The frames must all be of the first one's size.
class TAnimationEncoder {
public:
    virtual ~TAnimationEncoder() = default;
    // Throws TError when the animation grows past what is held in memory.
    virtual void Add(const QImage &frame, int delayMs) = 0;
    // The whole file. Throws TError when no frame was added.
    virtual QByteArray Finish() = 0;
};

// `plays` is how many times the animation plays, 0 for ever.
std::unique_ptr<TAnimationEncoder> NewAnimationEncoder(TAnimationFormat format, int plays);

// Where two pictures of one size differ; empty where they do not.
QRect ChangedRect(const QImage &before, const QImage &after);
