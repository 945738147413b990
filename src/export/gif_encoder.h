#pragma once

#include "animation_picture.h"

#include <QRgb>
#include <vector>

struct GifFileType;

// At most 256 colours that stand for the picture's: the colours themselves where it has no more
// (text on a page mostly has few), else the mean colours of boxes split at the median of their
// widest channel until there are 256.
std::vector<QRgb> PaletteOf(const QImage &picture);

// An animated GIF written by giflib, each frame with a palette of its own.
class TGifEncoder : public TAnimationEncoder {
public:
    explicit TGifEncoder(int plays) : Plays(plays) {}
    ~TGifEncoder() override;
    TGifEncoder(const TGifEncoder &) = delete;
    TGifEncoder &operator=(const TGifEncoder &) = delete;
    void Add(const QImage &frame, int delayMs) override;
    QByteArray Finish() override;

private:
    void Open(QSize size);
    void PutLoops();
    void PutFrame(const QImage &part, QPoint at, int delayMs);
    [[noreturn]] void Fail(int error) const;

    int Plays;
    GifFileType *Gif = nullptr;
    QImage Last;
    QByteArray Bytes;
};
