#pragma once

#include "animation_picture.h"

// An animated PNG: the first frame as the file's own picture (IDAT), the rest as frame data
// (fdAT), each with a frame control chunk giving its rectangle and delay, in RGB at 8 bits.
class TApngEncoder : public TAnimationEncoder {
public:
    explicit TApngEncoder(int plays) : Plays(plays) {}
    void Add(const QImage &frame, int delayMs) override;
    QByteArray Finish() override;

private:
    void PutChunk(const char *type, const QByteArray &data);

    int Plays;
    QImage Last;
    // The frame control and data chunks, as file bytes.
    QByteArray Chunks;
    int Frames = 0;
    int Sequence = 0;
};
